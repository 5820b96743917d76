// The page compiler on its own: source bytes in, page text and record out.
#include "compiler/page_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds copies of what a compile left behind, so a result stays good after the next call of
// compile() has reused the static buffers.
struct Compiled {
  tqc::PageResult result = static_cast<tqc::PageResult>(99);  // none yet
  Bytes text;
  PageEntry entry{};
  std::string title;
  std::string file_title;
  unsigned consumed = 0;
};

// Compiles one page from the start of the given source bytes.
Compiled compile(const std::string& source, const std::string& old_title = "") {
  // The buffers live across calls and are not cleared, so past the new source stand bytes of
  // earlier, longer ones. A compiler that read beyond loaded_length would pick those up as markup
  // or text.
  static std::vector<std::uint8_t> source_space(tqc::SOURCE_BUFFER_SIZE);
  static std::vector<std::uint8_t> page_space(tqc::PAGE_BUFFER_SIZE);
  static char file_title[25];
  EXPECT_LE(source.size(), source_space.size());
  std::memcpy(source_space.data(), source.data(), source.size());
  tqc::PageCompiler<> compiler;
  compiler.source_buffer = source_space.data();
  // loaded_length has 16 bits, so a source must stay below 65536 bytes; a longer one would be
  // compiled only up to its size modulo 65536.
  compiler.loaded_length = static_cast<std::uint16_t>(source.size());
  compiler.read_index = 0;
  compiler.page_buffer = page_space.data();
  std::memset(file_title, 0, sizeof file_title);
  compiler.file_title_dest = file_title;

  Compiled c;
  // The entry starts zeroed and the copy stops one byte short of the field, so the last byte is
  // zero before the compiler runs. The zero byte check at the end therefore tests the compiler and
  // not this setup.
  std::strncpy(c.entry.title, old_title.c_str(), sizeof c.entry.title - 1);
  c.result = compiler.compile_page(&c.entry);
  // entry.length counts the page end, so the text taken here includes its closing 0Ch. A wrong
  // length shows up as a wrong text in the comparisons.
  c.text.assign(page_space.begin(), page_space.begin() + c.entry.length);
  c.title.assign(c.entry.title, strnlen(c.entry.title, sizeof c.entry.title));
  c.file_title.assign(file_title, strnlen(file_title, sizeof file_title));
  // read_index tells how far the source was used up: just after the form feed of a finished page,
  // or at loaded_length when the data ran out first.
  c.consumed = compiler.read_index;
  EXPECT_EQ(c.entry.title[31], 0) << "the title field keeps its zero byte";
  EXPECT_EQ(file_title[24], 0) << "the file title field keeps its zero byte";
  return c;
}

// A plain literal passed here becomes a string that ends at its first zero byte, so an expected
// text holding a zero byte would need the s suffix.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The title line gives no page text and its line end goes with it, which is why the count of lines
// stays 1. Three blanks become 09h 03h, the style bytes 92h and 93h become 10h and 11h, and the
// stretch between the two C5h bytes vanishes.
TEST(PageCompilerTest, WorkedExampleOfTheSourceMarkup) {
  const std::string source = "\\#Index\nSee   \x92Index\x93.\xC5\x01\x02\xC5\x0C";
  Compiled c = compile(source + "next page");
  EXPECT_EQ(c.result, tqc::PAGE_COMPLETE);
  EXPECT_EQ(c.text, bytes("See\x09\x03\x10Index\x11.\x0C"));
  // See is 3 bytes, the space run 2, the style codes 2, Index 5, the full stop 1 and the page end
  // 1, which makes 14.
  EXPECT_EQ(c.entry.length, 14);
  EXPECT_EQ(c.entry.lines, 1);
  EXPECT_EQ(c.title, "Index");
  EXPECT_EQ(c.consumed, source.size()) << "read_index is left after the form feed";
}

// The expected text is spelled out in hex so that the codes can be told from the characters. The
// length is 9 for the first line, 1 for its line end, 2 for the space run, 4 for the word with its
// single blank, 7 for the marked word, 1 for the full stop and 1 for the page end: 25.
TEST(PageCompilerTest, WorkedExampleOfThePageTextEncoding) {
  Compiled c = compile("Contents:\n   See \x92Index\x93.\x0C");
  EXPECT_EQ(c.result, tqc::PAGE_COMPLETE);
  EXPECT_EQ(
      c.text,
      bytes("\x43\x6F\x6E\x74\x65\x6E\x74\x73\x3A\x0A\x09\x03\x53\x65\x65\x20\x10\x49\x6E\x64\x65\x78\x11"
            "\x2E\x0C"));
  EXPECT_EQ(c.entry.length, 25);
  EXPECT_EQ(c.entry.lines, 2);
}

struct ByteCase {
  const char* what;
  std::string source;  // one page, without its form feed
  std::string text;    // the page text, without its page end
  // Counted from 1: the line ends in the page text plus one, so an empty page has 1 line and a
  // page ending in a line end has one more than it seems to show.
  unsigned lines;
};

// GoogleTest finds this by the type of the argument and prints the case's label in a failure
// message instead of a dump of its strings.
void PrintTo(const ByteCase& k, std::ostream* os) { *os << k.what; }

class SourceByteTest : public testing::TestWithParam<ByteCase> {};

// The form feed is added to the source and the page end to the text here, so both ends of a case
// stay out of the table. The consumed count has one more byte than the case for the same reason.
TEST_P(SourceByteTest, GivesThePageText) {
  const ByteCase& k = GetParam();
  Compiled c = compile(k.source + "\x0C");
  EXPECT_EQ(c.result, tqc::PAGE_COMPLETE);
  EXPECT_EQ(c.text, bytes(k.text + "\x0C"));
  EXPECT_EQ(c.entry.lines, k.lines);
  EXPECT_EQ(c.consumed, k.source.size() + 1);
}

// Builds a string from byte values. In a literal, a hex escape swallows the hex digits after it,
// so 8Ch followed by the letter b cannot be written in one piece; the table either splits the
// literal or uses this. Zero bytes are kept, since the string grows a character at a time.
std::string s(std::initializer_list<int> bs) {
  std::string out;
  for (int b : bs) out += static_cast<char>(b);
  return out;
}

// Blanks are counted in runs of at most 255, and a remainder below three stays plain: 257 gives
// 09h FFh and two blanks, 258 gives 09h FFh 09h 03h, 600 gives 255, 255 and 90 (5Ah). A tab writes
// nothing yet splits a run. After E1h the next byte is literal and the one after it is skipped; a
// literal control character gets 0Fh before it, others stand bare. A hidden stretch closes with
// the same byte that opened it, at the latest 42 bytes on: 41 bytes between the two still pass.
INSTANTIATE_TEST_SUITE_P(
    Rows, SourceByteTest,
    testing::Values(ByteCase{"empty page", "", "", 1}, ByteCase{"plain text", "a~}!", "a~}!", 1},
                    ByteCase{"controls dropped", "a" + s({1, 2, 7, 8, 9, 0x0E, 0x1B, 0x1F}) + "b", "ab", 1},
                    ByteCase{"tab joins words", "a\tb", "ab", 1},
                    ByteCase{"hard return, soft page, soft return",
                             "a\nb\x0B"
                             "c\rd",
                             "a\nb\nc\nd", 4},
                    ByteCase{"CR LF gives two line ends", "a\r\nb", "a\n\nb", 3},
                    ByteCase{"line end before page end", "a\n", "a\n", 2},
                    ByteCase{"7Fh-8Bh dropped", "a" + s({0x7F, 0x80, 0x85, 0x8B}) + "b", "ab", 1},
                    ByteCase{"8Ch line end",
                             "a\x8C"
                             "b",
                             "a\nb", 2},
                    ByteCase{"8Dh-91h dropped", "a" + s({0x8D, 0x8E, 0x8F, 0x90, 0x91}) + "b", "ab", 1},
                    ByteCase{"style table", s({0x92, 0x93, 0x94, 0x95, 0x9D, 0x9C}),
                             s({0x10, 0x11, 0x12, 0x13, 0x14, 0x15}), 1},
                    ByteCase{"96h-9Bh dropped", "a" + s({0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B}) + "b", "ab", 1},
                    ByteCase{"9Eh-A8h dropped", "a" + s({0x9E, 0xA0, 0xA8}) + "b", "ab", 1},
                    ByteCase{"A9h hyphen",
                             "a\xA9"
                             "b",
                             "a-b", 1},
                    ByteCase{"hyphen and line end", s({'a', 0xAA, 'b', 0xAB, 'c', 0xAD, 'd', 0xAE}),
                             "a-\nb-\nc-\nd-\n", 5},
                    ByteCase{"ACh dropped",
                             "a\xAC"
                             "b",
                             "ab", 1},
                    ByteCase{"AFh-BFh dropped", "a" + s({0xAF, 0xB3, 0xBF}) + "b", "ab", 1},
                    ByteCase{"F9h-FFh dropped", "a" + s({0xF9, 0xFC, 0xFF}) + "b", "ab", 1},
                    ByteCase{"one blank", "a b", "a b", 1}, ByteCase{"two blanks", "a  b", "a  b", 1},
                    ByteCase{"three blanks", "a   b",
                             "a\x09\x03"
                             "b",
                             1},
                    ByteCase{"ten blanks: a count, not a line end", "a" + std::string(10, ' ') + "b",
                             "a\x09\x0A"
                             "b",
                             1},
                    ByteCase{"twelve blanks", std::string(12, ' '), "\x09\x0C", 1},
                    ByteCase{"255 blanks", std::string(255, ' '), "\x09\xFF", 1},
                    ByteCase{"256 blanks", std::string(256, ' '), "\x09\xFF ", 1},
                    ByteCase{"257 blanks", std::string(257, ' '), "\x09\xFF  ", 1},
                    ByteCase{"258 blanks", std::string(258, ' '), "\x09\xFF\x09\x03", 1},
                    ByteCase{"600 blanks", std::string(600, ' '), "\x09\xFF\x09\xFF\x09\x5A", 1},
                    ByteCase{"blanks around a tab are two runs", "   \t   ", "\x09\x03\x09\x03", 1},
                    ByteCase{"double backslash", "a\\\\b", "a\\b", 1},
                    ByteCase{"backslash and another byte", "\\x", "\\x", 1},
                    ByteCase{"backslash at the end of a line", "a\\\nb", "a\\\nb", 2},
                    ByteCase{"escape of a control character", "\xE1\x03\xE1", "\x0F\x03\x0F", 1},
                    ByteCase{"escape of a line end and a form feed", "\xE1\x0A\xE1\xE1\x0C\xE1",
                             "\x0F\x0A\x0F\x0F\x0C\x0F", 1},
                    ByteCase{"escape of a box character", "\xE1\xB3\xE1", "\xB3", 1},
                    ByteCase{"escape of a backslash starts no directive", "\xE1\\\xE1#x", "\\#x", 1},
                    ByteCase{"escape of a markup byte", "\xE1\x92\xE1", "\x92", 1},
                    ByteCase{"escape skips its second byte whatever it is",
                             "\xE1"
                             "A\x0C"
                             "B",
                             "AB", 1},
                    ByteCase{"hidden stretch dropped whole",
                             "a\xC5xyz\xC5"
                             "b",
                             "ab", 1},
                    ByteCase{"form feed, line end and zero byte inside a hidden stretch",
                             "a" + s({0xD0, 0x0C, 0x0A, 0x00, 0x0D, 0xD0}) + "b", "ab", 1},
                    ByteCase{"closing byte 42nd after the opening one",
                             "a\xC0" + std::string(41, 'x') +
                                 "\xC0"
                                 "b",
                             "ab", 1},
                    ByteCase{"page title directive after text", "See \\#Index\nmore", "See more", 1},
                    ByteCase{"title ended by CR LF leaves one line end", "\\#Index\r\nmore", "\nmore", 2}),
    [](const testing::TestParamInfo<ByteCase>& info) {
      // Test names may hold only letters, digits and underscores, so the other characters of a
      // label become underscores: "A9h hyphen" turns into A9h_hyphen. Two labels that differ only
      // in such characters would give the same name, which GoogleTest refuses.
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// A mark is tried at 20 successive offsets, so that its place relative to the start of a block of
// text cannot decide whether it is noticed.
TEST(PageCompilerTest, MarkupAnywhereInsideALongRunOfText) {
  // Long runs of characters and single blanks go in whole; every byte that
  // needs a decision of its own must still get it, wherever it stands.
  struct Mark {
    std::string source;
    std::string text;
    unsigned lines;
  } marks[] = {
      {"  ", "  ", 1},   {"   ", "\x09\x03", 1}, {"\\\\", "\\", 1},
      {"\\#T\n", "", 1}, {"\x80", "", 1},        {"\x7F", "", 1},
      {"\n", "\n", 2},   {"\x92", "\x10", 1},    {"\xE1\x01\xE1", "\x0F\x01\x0F", 1},
      {" \n", " \n", 2},
  };
  for (const Mark& m : marks) {
    for (std::size_t at = 1; at <= 20; ++at) {
      SCOPED_TRACE(testing::PrintToString(m.source) + " after " + std::to_string(at) + " bytes");
      std::string before;
      for (std::size_t i = 0; i < at; ++i) before += (i % 5 == 4) ? ' ' : static_cast<char>('a' + i % 26);
      // A blank just before the mark would join the blanks of the mark itself: with 5 bytes before
      // it, two blanks would become a run of three and be written as 09h 03h, not as the two
      // blanks expected.
      if (before.back() == ' ') before.back() = 'z';
      // Starts with a letter, so that a mark made of blanks ends where the table says it does.
      const std::string after = "words and more words";
      Compiled c = compile(before + m.source + after + "\x0C");
      EXPECT_EQ(c.result, tqc::PAGE_COMPLETE);
      EXPECT_EQ(c.text, bytes(before + m.text + after + "\x0C"));
      EXPECT_EQ(c.entry.lines, m.lines);
    }
  }
}

// The counterpart of the table's 42nd byte case: 42 bytes between the two C0h bytes put the
// closing one 43rd, one too far. The text before the opening byte is kept and closed with a page
// end, so the page is still well formed when the result is an error.
TEST(PageCompilerTest, HiddenStretchClosedAtItsFortyThirdByteIsUnclosed) {
  Compiled c = compile("ab\n\xC0" + std::string(42, 'x') + "\xC0\x0C");
  EXPECT_EQ(c.result, tqc::PAGE_UNCLOSED);
  EXPECT_EQ(c.text, bytes("ab\n\x0C")) << "the page text ends before the opening byte";
  EXPECT_EQ(c.entry.lines, 2);
}

TEST(PageCompilerTest, ZeroByteStopsThePageOnItsLine) {
  // The s suffix keeps the zero byte and what follows it. Without it the string would end at "thr"
  // and the test would see the end of the data instead.
  Compiled c = compile("one\ntwo\nthr\0ee\x0C"s);
  EXPECT_EQ(c.result, tqc::PAGE_NUL_BYTE);
  EXPECT_EQ(c.text, bytes("one\ntwo\nthr\x0C"));
  EXPECT_EQ(c.entry.lines, 3) << "the line on which the compiler stopped";
}

// A zero byte stops the page inside directives too: while the title is being stored, and also
// while the part that did not fit is being skipped. In the second case 31 letters fill the field
// and the zero byte comes after two skipped ones.
TEST(PageCompilerTest, ZeroByteInsideATitle) {
  struct Case {
    std::string source;
    std::string title;
  } cases[] = {
      {"\\#Ind\0ex\n\x0C"s, "Ind"},
      // In the skipped rest of a title that did not fit.
      {"\\#" + std::string(31, 'T') + "ab\0c\n\x0C"s, std::string(31, 'T')},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.title);
    Compiled c = compile(k.source);
    EXPECT_EQ(c.result, tqc::PAGE_NUL_BYTE);
    EXPECT_EQ(c.title, k.title) << "a title cut short keeps what was read";
    EXPECT_EQ(c.text, bytes("\x0C"));
  }
  // The file title goes to its own destination instead of the page entry, but a zero byte stops it
  // in the same way and leaves the part already read.
  Compiled f = compile("\\$Fi\0le\n\x0C"s);
  EXPECT_EQ(f.result, tqc::PAGE_NUL_BYTE);
  EXPECT_EQ(f.file_title, "Fi");
}

// A title takes up to 31 characters. When more follow, the rest of the current word and the one
// byte that ends it are dropped, and what comes after is page text: the long example is cut inside
// "past", so "t" and its blank go and "thirty-one characters" lands on the page.
TEST(PageCompilerTest, PageTitleRules) {
  const std::string t31 = "A title of thirty-one letters!!";
  // The cases that use this string are about the exact limit. With one letter more or fewer they
  // would test something else, so a wrong length ends the test here.
  ASSERT_EQ(t31.size(), 31u);
  struct Case {
    const char* what;
    std::string source;
    std::string title;
    std::string text;
  } cases[] = {
      {"31 characters, nothing spills", "\\#" + t31 + "\nx", t31, "x"},
      {"longer title: rest of the word and its blank skipped",
       "\\#A very long title that goes past thirty-one characters\n", "A very long title that goes pas",
       "thirty-one characters\n"},
      {"rest of the word ended by a line end", "\\#" + t31 + "xyz\nnext", t31, "next"},
      {"literal escape brings any byte in", "\\#Tab\xE1\x09\xE1key\n", "Tab\x09key", ""},
      {"markup bytes stay as they are", "\\#\x92Link\\x\xC5\n", "\x92Link\\x\xC5", ""},
      {"last title of the page stands, shorter after longer", "\\#Longer title\n\\#Short\n", "Short", ""},
      {"a directive ended by a form feed runs on into the next page", "\\#Index\x0Cmore\x0C", "Index",
       "more"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // In the last case the form feed after the title only ends the directive, and the one after
    // "more" ends the page. The form feed added here is then left unread, which is why that case
    // makes no check of the consumed bytes.
    Compiled c = compile(k.source + "\x0C");
    EXPECT_EQ(c.result, tqc::PAGE_COMPLETE);
    EXPECT_EQ(c.title, k.title);
    EXPECT_EQ(c.text, bytes(k.text + "\x0C"));
  }
}

// With no title directive the compiler leaves the title as it was handed in, here the zeroed field
// of a new entry.
TEST(PageCompilerTest, PageWithoutTitleKeepsItsEmptyField) {
  Compiled c = compile("text\x0C");
  EXPECT_EQ(c.title, "");
}

// The field takes 24 characters and its zero byte. Bytes from 7Fh up are dropped before they are
// counted, so 30 of them followed by 24 letters still give the whole title. This is where the
// rules part from those of a page title, which stores 92h and C5h as they are and gives E1h its
// literal meaning.
TEST(PageCompilerTest, FileTitleRules) {
  const std::string t24 = "Twenty-four letters long";
  ASSERT_EQ(t24.size(), 24u);
  struct Case {
    const char* what;
    std::string source;
    std::string file_title;
    std::string text;
  } cases[] = {
      {"24 characters", "\\$" + t24 + "\nx", t24, "x"},
      {"longer: the rest of the word is skipped", "\\$" + t24 + "ish and more\n", t24, "and more\n"},
      {"7Fh-FFh vanish without counting", "\\$\x7FMy\x92 Help\xE1\xFF\n", "My Help", ""},
      {"E1h has no meaning: the next byte is read as usual",
       "\\$A\xE1"
       "B\n",
       "AB", ""},
      {"high bytes do not fill the field", "\\$" + std::string(30, '\xB0') + t24 + "\n", t24, ""},
      {"the last one stands", "\\$Long first title\n\\$Two\n", "Two", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Compiled c = compile(k.source + "\x0C");
    EXPECT_EQ(c.result, tqc::PAGE_COMPLETE);
    EXPECT_EQ(c.file_title, k.file_title);
    EXPECT_EQ(c.text, bytes(k.text + "\x0C"));
  }
}

// The form feed is tested against the text before it: with 19999 bytes it passes and the page is
// 20000 long with its page end; with 20000 the page is too long. Even then the page end is written
// and counted, so the length is 20001.
TEST(PageCompilerTest, LengthTestAtTheFormFeed) {
  Compiled fits = compile(std::string(19999, 'x') + "\x0C");
  EXPECT_EQ(fits.result, tqc::PAGE_COMPLETE);
  EXPECT_EQ(fits.entry.length, 20000);

  Compiled too_long = compile(std::string(20000, 'x') + "\x0C");
  EXPECT_EQ(too_long.result, tqc::PAGE_TOO_LONG);
  EXPECT_EQ(too_long.entry.length, 20001);
  EXPECT_EQ(too_long.text.back(), PT_PAGE_END);
}

// Line ends and style marks make the length test, wherever they stand in a
// stretch of plain text: taken as their codes below 20000 bytes of page
// text, the end of the page at 20000.
TEST(PageCompilerTest, LengthTestAtLineEndsAndStyleMarksInPlainText) {
  // These bytes become exactly one byte of page text, so the positions worked out below hold alike
  // for the line ends and the style marks.
  const struct {
    char byte;
    char code;
  } marks[] = {{'\n', '\n'},     {'\r', '\n'},     {'\x0B', '\n'},  {'\x92', '\x10'},
               {'\x95', '\x13'}, {'\x9D', '\x14'}, {'\x9C', '\x15'}};
  for (const auto& m : marks) {
    // Runs from well below the limit to just past it, so that the limit falls at many places
    // within a block of plain text.
    for (int d = 19960; d <= 20004; ++d) {
      SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(m.byte)) + " after " +
                   std::to_string(d));
      std::string plain;
      // The blanks stand alone, and single blanks are copied one for one, so d bytes of source are
      // also d bytes of page text.
      for (int i = 0; i < d; ++i) plain += i % 7 == 6 ? ' ' : 'x';
      Compiled c = compile(plain + m.byte + "y\x0C");
      bool line_end = m.code == '\n';
      // At 20000 bytes the mark itself fails the test: neither it nor the y after it reaches the
      // text, and a line end is not counted.
      if (d >= 20000) {
        EXPECT_EQ(c.result, tqc::PAGE_TOO_LONG);
        EXPECT_EQ(c.text, bytes(plain + "\x0C"));
        EXPECT_EQ(c.entry.lines, 1);
        continue;
      }
      // The mark and the y add two bytes before the form feed makes its own test. With d at 19997
      // it stands after 19999 bytes and passes; with 19998 it stands after 20000 and the page is
      // too long, though its text is whole.
      EXPECT_EQ(c.result, d + 2 < 20000 ? tqc::PAGE_COMPLETE : tqc::PAGE_TOO_LONG);
      EXPECT_EQ(c.text, bytes(plain + m.code + "y\x0C"));
      EXPECT_EQ(c.entry.lines, line_end ? 2 : 1);
    }
  }
}

TEST(PageCompilerTest, UntestedBytesLetThePageGrowUntilTheBufferEnds) {
  // Characters, blanks and the hyphen codes make no length test; the next
  // tested byte stops the page.
  Compiled c = compile(std::string(19998, 'x') + "\xA9\xAA" + "\x0C");
  EXPECT_EQ(c.result, tqc::PAGE_TOO_LONG);
  EXPECT_EQ(c.entry.length, 20002);

  // A line of 30000 characters would pass page_buffer's end: the page stops
  // at it, its page end in the buffer's last byte.
  Compiled full = compile(std::string(30000, 'x') + "\x0C");
  EXPECT_EQ(full.result, tqc::PAGE_TOO_LONG);
  EXPECT_EQ(full.entry.length, tqc::PAGE_BUFFER_SIZE);
  EXPECT_EQ(full.text.back(), PT_PAGE_END);
  // 20000 blanks would need 79 runs, but only 24 fit: 19990 and 48 bytes make 20038, and the page
  // end comes next. The length is checked only against the buffer's size; the exact text is
  // checked below.
  Compiled blanks = compile(std::string(19990, 'x') + std::string(20000, ' ') + "\x0C");
  EXPECT_EQ(blanks.result, tqc::PAGE_TOO_LONG);
  EXPECT_LE(blanks.entry.length, tqc::PAGE_BUFFER_SIZE);
  std::string runs;
  for (int n = 0; n < 24; ++n) runs += "\x09\xFF";
  EXPECT_EQ(blanks.text, bytes(std::string(19990, 'x') + runs + "\x0C"))
      << "a space run that does not fit whole is not begun";

  // The page end never stands where a run's count belongs.
  Compiled run_at_end = compile(std::string(20038, 'x') + "   \x0C");
  EXPECT_EQ(run_at_end.result, tqc::PAGE_TOO_LONG);
  EXPECT_EQ(run_at_end.text, bytes(std::string(20038, 'x') + "\x0C"));
}

// When the loaded bytes run out, the page ends as if a form feed stood there, and a title or
// escape that was under way keeps what it has. A hidden stretch is the exception: without its
// closing byte the result is PAGE_UNCLOSED.
TEST(PageCompilerTest, EndOfTheDataEndsThePage) {
  struct Case {
    const char* what;
    std::string source;
    tqc::PageResult result;
    std::string text;
    std::string title;
  } cases[] = {
      {"no data", "", tqc::PAGE_COMPLETE, "", ""},
      {"no final form feed", "last\nline", tqc::PAGE_COMPLETE, "last\nline", ""},
      {"inside a page title", "\\#Tit", tqc::PAGE_COMPLETE, "", "Tit"},
      {"inside the rest of a long title", "\\#" + std::string(35, 'T'), tqc::PAGE_COMPLETE, "",
       std::string(31, 'T')},
      {"after a backslash", "a\\", tqc::PAGE_COMPLETE, "a\\", ""},
      {"inside a space run", "a    ", tqc::PAGE_COMPLETE, "a\x09\x04", ""},
      {"after one blank", "a ", tqc::PAGE_COMPLETE, "a ", ""},
      {"after the literal escape", "a\xE1", tqc::PAGE_COMPLETE, "a", ""},
      {"before the closing byte of the escape",
       "a\xE1"
       "b",
       tqc::PAGE_COMPLETE, "ab", ""},
      {"inside a hidden stretch", "a\xC5xx", tqc::PAGE_UNCLOSED, "a", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // No form feed is added here, unlike in the other tables, since the missing one is the point
    // of these cases.
    Compiled c = compile(k.source);
    EXPECT_EQ(c.result, k.result);
    EXPECT_EQ(c.text, bytes(k.text + "\x0C"));
    EXPECT_EQ(c.title, k.title);
    EXPECT_EQ(c.consumed, k.source.size()) << "nothing past the loaded bytes is read";
  }
  Compiled f = compile("\\$Fil");
  EXPECT_EQ(f.result, tqc::PAGE_COMPLETE);
  EXPECT_EQ(f.file_title, "Fil");
}

}  // namespace

namespace {

// The page text of a run of n blanks: space runs of at most 255 while three
// or more are left, then the rest as blanks.
std::string space_run_text(std::size_t n) {
  // This is the expected encoding, worked out apart from the compiler: 258 gives a run of 255 and
  // a run of 3, while 257 leaves two plain blanks after the run of 255. The body and the step of
  // the loop work from the same n, so the count written is the count taken off.
  std::string text;
  for (; n >= 3; n -= std::min<std::size_t>(n, 255))
    text += "\x09"s + static_cast<char>(std::min<std::size_t>(n, 255));
  return text + std::string(n, ' ');
}

// Words of plain text, some with a single blank between them, n bytes long
// and ending in a character.
std::string words(std::size_t n) {
  std::string text;
  // The last byte is kept from being a blank, since a run placed after these words would otherwise
  // be one longer than its test says. For n = 6 the sixth byte is f, not a blank.
  for (std::size_t i = 0; i < n; ++i) text += i % 6 == 5 && i + 1 < n ? ' ' : static_cast<char>('a' + i % 26);
  return text;
}

TEST(PageCompilerTest, RunsOfBlanksAnywhereInsideALongRunOfText) {
  // Each run, of whatever length and wherever it begins, is one space run
  // (or two blanks), and the byte after it gets its own rule.
  const std::size_t lengths[] = {2, 3, 4, 15, 16, 17, 18, 31, 32, 33, 254, 255, 256, 257, 258, 511, 512, 513};
  const struct {
    std::string source;
    std::string text;
    unsigned lines;
  } afters[] = {
      {"word", "word", 1}, {"\n", "\n", 2},   {"\x92", "\x10", 1}, {"\\\\", "\\", 1},
      {"\xA9", "-", 1},    {"\x80x", "x", 1}, {"\t  x", "  x", 1},   {"\r\n", "\n\n", 3},
  };
  for (std::size_t n : lengths) {
    for (std::size_t at = 1; at <= 40; ++at) {
      for (const auto& after : afters) {
        SCOPED_TRACE(std::to_string(n) + " blanks after " + std::to_string(at) + " bytes, then " +
                     testing::PrintToString(after.source));
        const std::string before = words(at), rest = " and" + words(70);
        Compiled c = compile(before + std::string(n, ' ') + after.source + rest + "\x0C");
        // Fatal checks, because the loops make 5760 combinations and a single fault would
        // otherwise fill the log with repeats.
        ASSERT_EQ(c.result, tqc::PAGE_COMPLETE);
        ASSERT_EQ(c.text, bytes(before + space_run_text(n) + after.text + rest + "\x0C"));
        ASSERT_EQ(c.entry.lines, after.lines);
      }
    }
  }
  // Runs one after another, a character apart, and one that the end of the
  // loaded bytes ends.
  std::string source, text;
  // One letter parts the runs, so a run that took a byte too many or too few would spoil the one
  // after it.
  for (std::size_t n = 2; n < 40; ++n) {
    source += std::string(n, ' ') + static_cast<char>('a' + n % 26);
    text += space_run_text(n) + static_cast<char>('a' + n % 26);
  }
  // The last byte of the source so far is a letter, so the tail is a run of its own. Of 300 blanks
  // 255 go into the first run and 45 into the second, with nothing after them but the end of the
  // loaded bytes.
  for (std::size_t tail : {2u, 3u, 20u, 300u}) {
    SCOPED_TRACE(std::to_string(tail) + " blanks at the end of the loaded bytes");
    Compiled c = compile(source + std::string(tail, ' '));
    EXPECT_EQ(c.result, tqc::PAGE_COMPLETE);
    EXPECT_EQ(c.text, bytes(text + space_run_text(tail) + "\x0C"));
    EXPECT_EQ(c.consumed, source.size() + tail);
  }
}

// The length test of a line end counts the page text, which space runs make
// shorter than the source: a source with runs reaches 20000 bytes of page
// text later than its own 20000 bytes.
TEST(PageCompilerTest, LengthTestAfterSpaceRunsCountsThePageText) {
  std::string plain, text;
  // A round adds 32 bytes of source but 25 of page text, since nine blanks shrink to two bytes.
  // After 796 rounds the text has 19900 bytes and the source 25472.
  while (text.size() < 19900) {
    plain += words(23) + std::string(9, ' ');
    text += words(23) + space_run_text(9);
  }
  // Makes sure that the source is already well past 20000 bytes; otherwise a compiler that counted
  // source bytes could pass as well.
  ASSERT_GT(plain.size(), 20000u + 16);
  for (std::size_t d = 0; d < 110; ++d) {
    SCOPED_TRACE(std::to_string(text.size() + d) + " bytes of page text before the line end");
    Compiled c = compile(plain + words(d) + "\n" + "y\x0C");
    // The text before the line end grows from 19900 to 20009 bytes, so from d = 100 on the line
    // end itself is refused.
    if (text.size() + d >= 20000) {
      EXPECT_EQ(c.result, tqc::PAGE_TOO_LONG);
      EXPECT_EQ(c.text, bytes(text + words(d) + "\x0C"));
    } else {  // the form feed makes the test too, two bytes on
      EXPECT_EQ(c.result, text.size() + d + 2 < 20000 ? tqc::PAGE_COMPLETE : tqc::PAGE_TOO_LONG);
      EXPECT_EQ(c.text, bytes(text + words(d) + "\ny\x0C"));
      EXPECT_EQ(c.entry.lines, 2);
    }
  }
}

// What an observer is told covers every source byte once, in order, and
// every page text byte once, in order: each run of blanks as one change of
// its own, the text around it as copied one for one.
struct TilingObserver : tqc::PageObserver {
  std::size_t source_at = 0, text_at = 0;
  std::vector<std::size_t> runs;  // the source length of each run told
  bool in_order = true;
  // A report must begin where the one before it ended, in the source and in the page text alike. A
  // gap, an overlap or a report out of turn makes in_order false, and it stays false.
  void tell(std::size_t from, std::size_t source_n, std::size_t to, std::size_t text_n) {
    in_order = in_order && from == source_at && to == text_at;
    source_at = from + source_n;
    text_at = to + text_n;
  }
  void copied(std::size_t from, std::size_t to, std::size_t n) {
    in_order = in_order && n > 0;
    tell(from, n, to, n);
  }
  // Line ends reported on their own come through here too, so runs may hold lengths of 1 beside
  // the runs of blanks.
  void written(std::size_t from, std::size_t source_n, std::size_t to, std::size_t text_n) {
    runs.push_back(source_n);
    tell(from, source_n, to, text_n);
  }
  // A dropped stretch writes no text, so the place in the text is simply carried on and only the
  // place in the source is tested.
  void dropped(std::size_t from, std::size_t n) { tell(from, n, text_at, 0); }
};

// Blanks are expected as one report per run even where the text needs two codes: the longest run
// here, 296 blanks, is written as 09h FFh 09h 29h but told as a single change of 296 source bytes.
TEST(PageCompilerTest, TheObserverIsToldOfEachRunOfBlanks) {
  std::string source;
  std::vector<std::size_t> runs;
  for (std::size_t n = 2; n < 300; n += 7) {
    source += words(n % 37 + 1) + std::string(n, ' ') + (n % 3 == 0 ? "\n" : "");
    runs.push_back(n);
    if (n % 3 == 0) runs.push_back(1);  // the line end, written as its code
  }
  std::vector<std::uint8_t> space(source.begin(), source.end()), page(tqc::PAGE_BUFFER_SIZE);
  // The form feed goes into the compiler's copy only, so source.size() is the place where it
  // stands. It is not reported to the observer, and neither is the page end.
  space.push_back(SRC_FORM_FEED);
  char file_title[25] = {};
  tqc::PageCompiler<TilingObserver> compiler;
  compiler.source_buffer = space.data();
  compiler.loaded_length = static_cast<std::uint16_t>(space.size());
  compiler.page_buffer = page.data();
  compiler.file_title_dest = file_title;
  PageEntry entry{};
  ASSERT_EQ(compiler.compile_page(&entry), tqc::PAGE_COMPLETE);
  const TilingObserver& seen = compiler.observer;
  EXPECT_TRUE(seen.in_order);
  EXPECT_EQ(seen.source_at, source.size()) << "up to the form feed";
  // The length in the entry counts the page end, which the observer does not hear of, hence the
  // one added.
  EXPECT_EQ(seen.text_at + 1, entry.length) << "up to the page end";
  // A line end inside a block of plain text is copied as its code; one
  // that follows a run straight may be told of on its own.
  std::vector<std::size_t> blank_runs;
  for (std::size_t n : seen.runs)
    if (n > 1) blank_runs.push_back(n);
  // The same filter is applied to the expected list, so the test holds whether a line end was
  // reported alone or as part of a copied block.
  std::vector<std::size_t> expected;
  for (std::size_t n : runs)
    if (n > 1) expected.push_back(n);
  EXPECT_EQ(blank_runs, expected);
}

}  // namespace
