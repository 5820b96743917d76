/*
 * Checks how an output charset is chosen and which bytes each PC character becomes in it. A
 * codeset name, or the locale named by the environment, gives an OutputCharset; glyph_in_charset
 * then gives the bytes, which shown wraps as a string for the tables and loops. The last test
 * sends whole screens through the presenter into a terminal model, to prove that one-byte glyphs
 * keep the columns aligned. The locale test changes LC_ALL for the whole process, so it has to put
 * the old value back at its end.
 */
#include "platform/terminal/output_charset.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <stdlib.h>

#include <clocale>
#include <string>

#include "platform/terminal/presenter.h"
#include "tests/support/terminal_emulator.h"

using namespace platform;

namespace {

TEST(OutputCharset, FromTheCodesetName) {
  struct Case {
    const char* name;
    OutputCharset charset;
  };
  // Spelling varies by system, so letter case and hyphens must not matter for the known sets. Any
  // other name, an empty one and null included, falls back to ASCII.
  const Case cases[] = {
      {"UTF-8", OutputCharset::UTF8},           {"utf8", OutputCharset::UTF8},
      {"ISO-8859-1", OutputCharset::LATIN1},    {"ISO8859-1", OutputCharset::LATIN1},
      {"iso88591", OutputCharset::LATIN1},      {"ISO-8859-15", OutputCharset::LATIN9},
      {"ANSI_X3.4-1968", OutputCharset::ASCII}, {"KOI8-R", OutputCharset::ASCII},
      {"ISO-8859-2", OutputCharset::ASCII},     {"", OutputCharset::ASCII},
      {nullptr, OutputCharset::ASCII},
  };
  // The message replaces a null name, since streaming a null char pointer is undefined.
  for (const Case& c : cases)
    EXPECT_EQ(output_charset_named(c.name), c.charset) << (c.name ? c.name : "null");
}

// The locale decides; a locale the system refuses is ASCII; the program's
// own locale stays as it was.
TEST(OutputCharset, FromTheLocale) {
  // The value is copied because setenv below may invalidate the pointer getenv returned. The
  // pointer itself is kept only to tell an unset variable from an empty one at the end.
  const char* saved_all = std::getenv("LC_ALL");
  std::string saved = saved_all ? saved_all : "";
  struct Case {
    const char* locale;
    OutputCharset charset;
  };
  const Case cases[] = {
      {"C", OutputCharset::ASCII},
      {"POSIX", OutputCharset::ASCII},
      {"xx_NOWHERE.NOSUCHSET", OutputCharset::ASCII},
      {"C.UTF-8", OutputCharset::UTF8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // This call is a probe that changes the locale when it succeeds, which is why LC_CTYPE goes
    // back to "C" on both paths.
    if (c.charset == OutputCharset::UTF8 && std::setlocale(LC_CTYPE, c.locale) == nullptr) {
      std::setlocale(LC_CTYPE, "C");
      continue;  // not installed here
    }
    std::setlocale(LC_CTYPE, "C");
    setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(output_charset_of_locale(), c.charset);
    // A null locale only queries, so this proves that the lookup left the "C" set above in place.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  }
  if (saved_all)
    setenv("LC_ALL", saved.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

std::string shown(std::uint8_t ch, OutputCharset charset) {
  // The glyph carries its own length, so the string is built without relying on a terminator.
  const Utf8Glyph& g = glyph_in_charset(ch, charset);
  return std::string(g.bytes, g.length);
}

TEST(OutputCharset, GlyphsAndStandIns) {
  struct Case {
    std::uint8_t ch;
    const char* utf8;
    const char* latin1;
    const char* latin9;
    const char* ascii;
  };
  const Case cases[] = {
      {'A', "A", "A", "A", "A"},
      {0x82, "é", "\xE9", "\xE9", "e"},       // é
      {0x9A, "Ü", "\xDC", "\xDC", "U"},       // Ü
      {0xE1, "ß", "\xDF", "\xDF", "s"},       // ß, also beta
      {0xAB, "½", "\xBD", "?", "?"},          // ½: not in ISO-8859-15
      {0xFF, "\u00A0", "\xA0", "\xA0", " "},  // no-break space
      {0xCD, "═", "-", "-", "-"},             // box drawing
      {0xBA, "║", "|", "|", "|"},
      {0xC9, "╔", "+", "+", "+"},
      {0xC5, "┼", "+", "+", "+"},
      {0x18, "↑", "^", "^", "^"},  // the arrows of the help window
      {0x19, "↓", "v", "v", "v"},
      {0x1E, "▲", "^", "^", "^"},
      {0x1F, "▼", "v", "v", "v"},
      {0x1A, "→", ">", ">", ">"},
      {0x1B, "←", "<", "<", "<"},
      {0xB1, "▒", "#", "#", "#"},
      {0x00, " ", " ", " ", " "},
      {0x7F, "⌂", "^", "^", "^"},
      {0xE3, "π", "p", "p", "p"},
      {0x9C, "£", "\xA3", "\xA3", "L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.ch));
    EXPECT_EQ(shown(c.ch, OutputCharset::UTF8), c.utf8);
    EXPECT_EQ(shown(c.ch, OutputCharset::LATIN1), c.latin1);
    EXPECT_EQ(shown(c.ch, OutputCharset::LATIN9), c.latin9);
    EXPECT_EQ(shown(c.ch, OutputCharset::ASCII), c.ascii);
  }
}

// Every PC character is one byte in the 8-bit sets, never a C1 control or
// another control byte; ASCII stays below 80h; printable ASCII is itself.
TEST(OutputCharset, EveryCharacterIsOneColumnAndNoControl) {
  // UTF-8 is left out because its glyphs may take several bytes.
  for (OutputCharset charset : {OutputCharset::LATIN1, OutputCharset::LATIN9, OutputCharset::ASCII}) {
    // The counter is an int because an 8-bit one would wrap at 255 and never end the loop.
    for (int ch = 0; ch < 256; ++ch) {
      SCOPED_TRACE(testing::Message() << "set " << int(charset) << " character " << std::hex << ch);
      std::string s = shown(static_cast<std::uint8_t>(ch), charset);
      ASSERT_EQ(s.size(), 1u);
      // Plain char may be signed, which would make a byte such as E9h negative in the comparisons
      // below.
      auto b = static_cast<unsigned char>(s[0]);
      EXPECT_TRUE(b >= 0x20 && b != 0x7F && !(b >= 0x80 && b < 0xA0));
      if (charset == OutputCharset::ASCII) {
        EXPECT_LT(b, 0x80);
      }
      if (ch >= 0x20 && ch < 0x7F) {
        EXPECT_EQ(b, ch);
      }
    }
  }
}

// A whole screen of every character in an 8-bit terminal: each row keeps
// its 80 columns, so what follows a row is where it belongs.
TEST(OutputCharset, AScreenOfEveryCharacterKeepsItsColumns) {
  for (OutputCharset charset : {OutputCharset::LATIN1, OutputCharset::ASCII}) {
    SCOPED_TRACE(int(charset));
    Presenter p;
    PresenterOptions options;
    options.charset = charset;
    presenter_init(p, options);
    std::uint8_t cells[SCREEN_BYTES];
    for (int i = 0; i < SCREEN_CELLS; ++i) {
      // The 2000 cells run through the 256 codes more than seven times, so a code displaced by the
      // mark in column 79 still shows elsewhere: 79 gives way in row 0 but returns at cell 335,
      // row 4, column 15.
      cells[i * 2] = static_cast<std::uint8_t>(i % 80 == 79 ? '|' : i);
      cells[i * 2 + 1] = 0x1F;
    }
    std::string out;
    present_screen(p, cells, {0, 0, 0x2607}, out);
    TerminalRules rules;
    rules.eight_bit = true;
    TerminalEmulator t(rules);
    t.run(out);
    for (int row = 0; row < SCREEN_ROWS; ++row) {
      ASSERT_EQ(t.cell(79, row).cp, U'|') << row;
      for (int col = 0; col < 79; ++col) {
        std::string expected = shown(cells[(row * 80 + col) * 2], charset);
        ASSERT_EQ(t.cell(col, row).cp, static_cast<unsigned char>(expected[0])) << col << "," << row;
      }
    }
  }
}

}  // namespace
