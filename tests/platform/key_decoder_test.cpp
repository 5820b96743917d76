#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

struct KeyCase {
  const char* form;
  std::string bytes;
  std::uint16_t word;
};

std::vector<DecodedInput> feed(KeyDecoder& d, const std::string& bytes) {
  std::vector<DecodedInput> out;
  key_decoder_feed(d, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
  return out;
}

// Only the key words, in order; a mouse report shows as FFFFh.
std::vector<std::uint16_t> words_of(const std::vector<DecodedInput>& in) {
  std::vector<std::uint16_t> words;
  for (const DecodedInput& i : in) words.push_back(i.is_mouse ? 0xFFFF : i.key_word);
  return words;
}

std::vector<std::uint16_t> decode(const std::string& bytes) {
  KeyDecoder d;
  key_decoder_reset(d);
  std::vector<DecodedInput> out = feed(d, bytes);
  EXPECT_FALSE(key_decoder_pending(d)) << "sequence left unfinished";
  return words_of(out);
}

const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> cases = {
      // Characters typed by themselves
      {"plain", "a", 0x1E61},
      {"plain", "A", 0x1E41},
      {"plain", "z", 0x2C7A},
      {"plain", "1", 0x0231},
      {"plain", "0", 0x0B30},
      {"plain", " ", 0x3920},
      {"plain", "~", 0x297E},
      {"plain", "?", 0x353F},
      {"plain", "\r", 0x1C0D},
      {"plain", "\t", 0x0F09},
      {"plain", "\x7f", 0x0E08},
      {"plain", "\x08", 0x0E08},
      {"plain", std::string(1, '\0'), 0x0300},
      {"ctrl", "\x01", 0x1E01},
      {"ctrl", "\x03", 0x2E03},
      {"ctrl", "\x1a", 0x2C1A},
      {"ctrl", "\x0a", 0x240A},
      {"ctrl", "\x1d", 0x1B1D},
      {"utf-8", "\xc3\xa4", 0x0084},      // ä
      {"utf-8", "\xc3\x9f", 0x00E1},      // ß
      {"utf-8", "\xe2\x96\x91", 0x00B0},  // ░
      // Alt as an Esc prefix (xterm's meta sends escape, rxvt, the Linux console, tmux)
      {"alt",
       "\x1b"
       "a",
       0x1E00},
      {"alt",
       "\x1b"
       "Q",
       0x1000},  // (Esc X, Esc P and the like begin terminal strings: see the wait below)
      {"alt",
       "\x1b"
       "1",
       0x7800},
      {"alt",
       "\x1b"
       "0",
       0x8100},
      {"alt",
       "\x1b"
       "=",
       0x8300},
      {"alt", "\x1b\x7f", 0x0E00},
      {"alt", "\x1b\r", 0x1C00},
      // xterm, VT220 and tmux: SS3 function keys
      {"xterm", "\x1bOP", 0x3B00},
      {"xterm", "\x1bOQ", 0x3C00},
      {"xterm", "\x1bOR", 0x3D00},
      {"xterm", "\x1bOS", 0x3E00},
      {"xterm", "\x1b[15~", 0x3F00},
      {"xterm", "\x1b[17~", 0x4000},
      {"xterm", "\x1b[18~", 0x4100},
      {"xterm", "\x1b[19~", 0x4200},
      {"xterm", "\x1b[20~", 0x4300},
      {"xterm", "\x1b[21~", 0x4400},
      {"xterm", "\x1b[23~", 0x8500},
      {"xterm", "\x1b[24~", 0x8600},
      // xterm normal cursor mode
      {"xterm", "\x1b[A", 0x4800},
      {"xterm", "\x1b[B", 0x5000},
      {"xterm", "\x1b[C", 0x4D00},
      {"xterm", "\x1b[D", 0x4B00},
      {"xterm", "\x1b[H", 0x4700},
      {"xterm", "\x1b[F", 0x4F00},
      // xterm application cursor mode
      {"xterm app", "\x1bOA", 0x4800},
      {"xterm app", "\x1bOB", 0x5000},
      {"xterm app", "\x1bOC", 0x4D00},
      {"xterm app", "\x1bOD", 0x4B00},
      {"xterm app", "\x1bOH", 0x4700},
      {"xterm app", "\x1bOF", 0x4F00},
      {"xterm app", "\x1bOM", 0x1C0D},
      // Editing keys (xterm, VT220, rxvt, Linux console, tmux)
      {"vt220", "\x1b[1~", 0x4700},
      {"vt220", "\x1b[4~", 0x4F00},
      {"vt220", "\x1b[2~", 0x5200},
      {"vt220", "\x1b[3~", 0x5300},
      {"vt220", "\x1b[5~", 0x4900},
      {"vt220", "\x1b[6~", 0x5100},
      {"shift", "\x1b[Z", 0x0F00},
      // xterm modifier parameters
      {"xterm mod", "\x1b[1;3P", 0x6800},   // Alt+F1
      {"xterm mod", "\x1b[1;2P", 0x5400},   // Shift+F1
      {"xterm mod", "\x1b[1;5P", 0x5E00},   // Ctrl+F1
      {"xterm mod", "\x1b[1;3S", 0x6B00},   // Alt+F4
      {"xterm mod", "\x1b[21;3~", 0x7100},  // Alt+F10
      {"xterm mod", "\x1b[5;5~", 0x8400},   // Ctrl+PgUp
      {"xterm mod", "\x1b[6;5~", 0x7600},   // Ctrl+PgDn
      {"xterm mod", "\x1b[1;5D", 0x7300},   // Ctrl+Left
      {"xterm mod", "\x1b[1;5C", 0x7400},   // Ctrl+Right
      {"xterm mod", "\x1b[1;5H", 0x7700},   // Ctrl+Home
      {"xterm mod", "\x1b[1;5F", 0x7500},   // Ctrl+End
      {"xterm mod", "\x1b[1;7D", 0x9B00},   // Ctrl+Alt+Left: Alt wins
      {"xterm mod", "\x1b[1;2A", 0x4800},   // Shift+Up
      {"xterm old", "\x1bO3P", 0x6800},     // Alt+F1 of older xterms
      // rxvt
      {"rxvt", "\x1b[11~", 0x3B00},
      {"rxvt", "\x1b[12~", 0x3C00},
      {"rxvt", "\x1b[13~", 0x3D00},
      {"rxvt", "\x1b[14~", 0x3E00},
      {"rxvt", "\x1b[7~", 0x4700},
      {"rxvt", "\x1b[8~", 0x4F00},
      {"rxvt", "\x1b[5^", 0x8400},
      {"rxvt", "\x1b[6^", 0x7600},
      {"rxvt", "\x1b[2$", 0x5200},
      {"rxvt", "\x1b\x1b[11~", 0x6800},  // Alt+F1
      {"rxvt", "\x1b\x1bOP", 0x6800},    // Alt+F1 through tmux
      // Linux console
      {"linux", "\x1b[[A", 0x3B00},
      {"linux", "\x1b[[B", 0x3C00},
      {"linux", "\x1b[[C", 0x3D00},
      {"linux", "\x1b[[D", 0x3E00},
      {"linux", "\x1b[[E", 0x3F00},
  };
  return cases;
}

TEST(KeyDecoder, EverySequenceGivesItsKeyWord) {
  for (const KeyCase& c : key_cases()) {
    SCOPED_TRACE(std::string(c.form) + " " + testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.bytes), std::vector<std::uint16_t>{c.word});
  }
}

TEST(KeyDecoder, SequencesSplitAtEveryByteGiveTheSameKey) {
  for (const KeyCase& c : key_cases()) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.form) + " " + testing::PrintToString(c.bytes) + " cut at " +
                   std::to_string(cut));
      KeyDecoder d;
      key_decoder_reset(d);
      std::vector<DecodedInput> first = feed(d, c.bytes.substr(0, cut));
      EXPECT_TRUE(first.empty());
      EXPECT_TRUE(key_decoder_pending(d));
      EXPECT_EQ(words_of(feed(d, c.bytes.substr(cut))), std::vector<std::uint16_t>{c.word});
      EXPECT_FALSE(key_decoder_pending(d));
    }
  }
}

TEST(KeyDecoder, KeysInOneReadComeInOrder) {
  EXPECT_EQ(decode("a\x1b[A\x1bOPb\r"), (std::vector<std::uint16_t>{0x1E61, 0x4800, 0x3B00, 0x3062, 0x1C0D}));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const char* unknown[] = {
      "\x1b[99~",                                            // no such tilde key
      "\x1b[?1;2c",                                          // a device attribute answer
      "\x1b[1;2;3;4X",                                       // too many parameters
      "\x1b[E",                                              // the keypad's middle key
      "\x1bOx",                                              // keypad in application mode
      "\x1b[[Z",                                             // not a console function key
      "\x1b[200~",                                           // bracketed paste start
      "\x1b[?1;2$y",                                         // a mode report
      "\x1b[I",                                              // focus in
      "\x1b[12;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17~",  // longer than any key
  };
  for (const char* seq : unknown) {
    SCOPED_TRACE(testing::PrintToString(std::string(seq)));
    // The key after it proves the decoder is back at the start.
    EXPECT_EQ(decode(std::string(seq) + "q"), std::vector<std::uint16_t>{0x1071});
  }
}

// OSC, DCS, SOS, PM and APC strings (a title report, a colour answer, a
// terminal's version), ended by BEL or Esc \, give nothing: neither their
// introducer as an Alt key nor their body as characters, a CR in it as Enter.
TEST(KeyDecoder, TerminalStringsAreDroppedWhole) {
  const std::string strings[] = {
      "\x1b]0;a title\r with a CR\x07",                // OSC ended by BEL
      "\x1b]11;rgb:0000/0000/0000\x1b\\",              // OSC ended by ST
      "\x1bP>|xterm(388)\x1b\\",                       // DCS
      "\x1bP1$r0;1m\x1b\\",                            // DCS with a CSI-like body
      "\x1bXsos\x07",                                  // SOS
      "\x1b^privacy message\x1b\\",                    // PM
      "\x1b_application\x1b[A",                        // APC whose body holds Esc [: ended there
      "\x1b]\x07",                                     // an empty string
      "\x1b]52;c;" + std::string(4000, 'A') + "\x07",  // long, yet within the limit
      "\x1b]0;\xc3\xa4\xe2\x96\x91 \x01\x1a\x7f\x07",  // any bytes in the body
  };
  for (const std::string& s : strings) {
    SCOPED_TRACE(testing::PrintToString(s.substr(0, 40)));
    std::vector<std::uint16_t> q{0x1071};
    if (s.find("\x1b[A") != std::string::npos) q = {0x4800, 0x1071};  // Up, then q
    EXPECT_EQ(decode(s + "q"), q);
    // Split at every byte, with no wait running out in between.
    KeyDecoder d;
    key_decoder_reset(d);
    std::vector<DecodedInput> out;
    for (char c : s + "q") {
      auto b = static_cast<std::uint8_t>(c);
      key_decoder_feed(d, &b, 1, out);
    }
    EXPECT_EQ(words_of(out), q);
  }
}

// A string whose body has begun waits for its end however long that takes;
// one that passes 4 KiB is dropped and the bytes after it are keys again.
TEST(KeyDecoder, AStringWithoutAnEnd) {
  KeyDecoder d;
  key_decoder_reset(d);
  EXPECT_TRUE(feed(d, "\x1b]0;").empty());
  EXPECT_FALSE(key_decoder_pending(d)) << "no wait ends a string";
  EXPECT_TRUE(feed(d, std::string(TERMINAL_STRING_MAX - 2, 'x')).empty());
  EXPECT_EQ(words_of(feed(d, "yz")), std::vector<std::uint16_t>{0x2C7A}) << "y passes the limit, z is typed";
  EXPECT_EQ(words_of(feed(d, "\x1b[B")), std::vector<std::uint16_t>{0x5000});
  // Esc inside a string, then a key's sequence: the string ends there.
  EXPECT_EQ(decode("\x1b]0;ab\x1b[Bq"), (std::vector<std::uint16_t>{0x5000, 0x1071}));
  EXPECT_EQ(decode("\x1bPab\x1bx"), std::vector<std::uint16_t>{0x2D00});  // Alt+x
}

TEST(KeyDecoder, EscTypedTwiceBeforeAKey) {
  EXPECT_EQ(decode("\x1b\x1bx"), (std::vector<std::uint16_t>{0x011B, 0x2D00}));
}

TEST(KeyDecoder, ABrokenSequenceIsDroppedAndTheBreakingByteCounts) {
  // An Esc in the middle starts a new sequence.
  EXPECT_EQ(decode("\x1b[1;\x1b[B"), std::vector<std::uint16_t>{0x5000});
  // A control character ends a sequence and is a key of its own.
  EXPECT_EQ(decode("\x1b[2\r"), std::vector<std::uint16_t>{0x1C0D});
  // Invalid UTF-8 gives nothing; the next byte still counts.
  EXPECT_EQ(decode("\xc3x"), std::vector<std::uint16_t>{0x2D78});
  EXPECT_EQ(decode("\x80\xff"
                   "y"),
            std::vector<std::uint16_t>{0x1579});
}

TEST(KeyDecoder, CharactersWithoutAPcKeyAreDropped) {
  EXPECT_TRUE(decode("\xe2\x82\xac").empty());  // the euro sign
  EXPECT_TRUE(decode("\xe2\x98\xba").empty());  // the smiley is a glyph, not Ctrl+A
  EXPECT_TRUE(decode("\xc1\xa1").empty());      // overlong 'a'
  EXPECT_TRUE(decode("\x1b\xc3\xa4").empty());  // Alt+ä
  EXPECT_TRUE(decode("\x1b\x01").empty());      // Ctrl+Alt+A
}

TEST(KeyDecoder, WhatAWaitResolves) {
  struct Case {
    std::string bytes;
    std::vector<std::uint16_t> before;  // given at once
    std::vector<std::uint16_t> after;   // given when the wait runs out
  };
  const Case cases[] = {
      {"\x1b", {}, {0x011B}},
      {"\x1b\x1b", {}, {0x011B, 0x011B}},
      {"\x1b[", {}, {0x1A00}},  // Alt+[
      {"\x1bO", {}, {0x1800}},  // Alt+O
      {"\x1b[1;", {}, {}},      // the start of something: dropped
      {"\x1b[<0;1", {}, {}},
      {"\xc3", {}, {}},
      {"a\x1b", {0x1E61}, {0x011B}},
      // The introducers of terminal strings by themselves are Alt keys.
      {"\x1b]", {}, {0x1B00}},
      {"\x1bP", {}, {0x1900}},
      {"\x1bX", {}, {0x2D00}},
      {"\x1b_", {}, {0x8200}},
      {"\x1b]0;title\x1b", {}, {}},  // an Esc inside a string ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder d;
    key_decoder_reset(d);
    EXPECT_EQ(words_of(feed(d, c.bytes)), c.before);
    EXPECT_EQ(key_decoder_pending(d), true);
    std::vector<DecodedInput> out;
    key_decoder_timeout(d, out);
    EXPECT_EQ(words_of(out), c.after);
    EXPECT_FALSE(key_decoder_pending(d));
    EXPECT_EQ(words_of(feed(d, "b")), std::vector<std::uint16_t>{0x3062});
  }
}

TEST(KeyDecoder, AWaitWithNothingHeldGivesNothing) {
  KeyDecoder d;
  key_decoder_reset(d);
  EXPECT_FALSE(key_decoder_pending(d));
  std::vector<DecodedInput> out;
  key_decoder_timeout(d, out);
  EXPECT_TRUE(out.empty());
}

TEST(KeyDecoder, MouseReportsComeOutAsReports) {
  KeyDecoder d;
  key_decoder_reset(d);
  std::vector<DecodedInput> out = feed(d,
                                       "\x1b[<0;12;5M\x1b[<2;80;25m"
                                       "\x1b[M !\""
                                       "k");
  ASSERT_EQ(out.size(), 4u);
  ASSERT_TRUE(out[0].is_mouse);
  EXPECT_EQ(out[0].mouse.code, 0);
  EXPECT_EQ(out[0].mouse.x, 12);
  EXPECT_EQ(out[0].mouse.y, 5);
  EXPECT_FALSE(out[0].mouse.release);
  ASSERT_TRUE(out[1].is_mouse);
  EXPECT_EQ(out[1].mouse.code, 2);
  EXPECT_TRUE(out[1].mouse.release);
  ASSERT_TRUE(out[2].is_mouse);  // legacy: button 0 at 1,2
  EXPECT_EQ(out[2].mouse.code, 0);
  EXPECT_EQ(out[2].mouse.x, 1);
  EXPECT_EQ(out[2].mouse.y, 2);
  EXPECT_FALSE(out[3].is_mouse);
  EXPECT_EQ(out[3].key_word, 0x256B);
  // A malformed SGR report is dropped like any unknown sequence.
  EXPECT_EQ(decode("\x1b[<0;5M"
                   "q"),
            std::vector<std::uint16_t>{0x1071});
}

}  // namespace

namespace {

// Every printable character is a key of the US keyboard: its ASCII code
// low, and the scan code of the key, shared by both of its characters.
TEST(KeyDecoder, EveryPrintableCharacterHasItsKey) {
  const char* pairs[] = {
      "1!", "2@", "5%", "0)", "-_", "=+", "[{", "]}", ";:", "'\"", "`~", "\\|", ",<", ".>", "/?", "qQ", "mM"};
  for (const char* pair : pairs) {
    SCOPED_TRACE(pair);
    std::uint16_t plain = key_word_of_byte(static_cast<std::uint8_t>(pair[0]));
    std::uint16_t shifted = key_word_of_byte(static_cast<std::uint8_t>(pair[1]));
    EXPECT_EQ(plain >> 8, shifted >> 8);
  }
  for (int ch = 0x20; ch < 0x7F; ++ch) {
    SCOPED_TRACE(ch);
    std::uint16_t w = key_word_of_byte(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(w & 0xFF, ch);
    EXPECT_NE(w >> 8, 0);
  }
  EXPECT_EQ(key_word_of_byte('\\'), 0x2B5C);
  EXPECT_EQ(key_word_of_byte('/'), 0x352F);
}

}  // namespace
