// Help text: what it becomes in the help source, what the writer makes of
// pages, the diagnostics with their places, and both round trips.
#include "tqtool/help_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "format/help_file_reader.h"
#include "format/help_format.h"
#include "format/page_text_reader.h"
#include "tests/support/compile_help_source.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/help_text_glyphs.h"

namespace {

using namespace std::string_literals;
using tqtool::help_text_from_content;
using tqtool::help_text_to_source;
using tqtool::HelpContent;
using tqtool::HelpPageContent;

// Runs the conversion for its diagnostics alone and formats each under the fixed file name t.tqt,
// so the tables can hold whole messages, place and tag included.
std::vector<std::string> diagnostics_of(const std::string& text) {
  std::vector<std::string> lines;
  // The loop reads a data member of the returned temporary, which keeps the whole result alive
  // until the loop ends. An accessor returning a reference would not.
  for (const auto& d : help_text_to_source(text).diagnostics)
    lines.push_back(format_text_diagnostic("t.tqt", d));
  return lines;
}

// Given a bare string literal, the view ends at the first 00h. Page bytes that hold a zero need
// the s suffix, as in the row "glyphs, 00h and FFh".
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A row of the conversion table: the help text as the author writes it and the exact help source
// it must become, with the closing form feed that any text but the empty one gets.
struct Conversion {
  // Also becomes the name of the test, so two rows must differ in more than punctuation.
  const char* what;
  std::string text;
  std::string source;
};

// The last page of a source that has more than one is at least five bytes
// long, or the compiler would not read it: short ones are lengthened with
// tabs, which it drops.
const Conversion CONVERSIONS[] = {
    {"plain line", "Plain text\n", "Plain text\f"},
    {"no line end at the end", "Plain text", "Plain text\f"},
    {"empty line at the end", "A\n\n", "A\n\f"},
    {"CR LF is one line end", "A\r\nB\r\n", "A\nB\f"},
    {"lone CR ends a line", "A\rB", "A\nB\f"},
    {"page line", "One\n\\page\nTwo two\n", "One\fTwo two\f"},
    {"page line at the end makes no page", "One\n\\page\n", "One\f"},
    {"empty page between", "One\n\\page\n\n\\page\nThree\n", "One\f\fThree\f"},
    {"short last page lengthened", "One\n\\page\nTwo\n", "One\fTwo\t\f"},
    {"form feed character", "One\fTwo two", "One\fTwo two\f"},
    {"page line after empty line keeps it", "One\n\n\\page\nTwo two\n", "One\n\fTwo two\f"},
    {"tab to column 8", "a\tb", "a       b\f"},
    {"tab at a tab stop moves 8", "12345678\tx", "12345678        x\f"},
    {"tab counts page columns, not marks", "[[ab]]\tc",
     "\x92"
     "ab\x93      c\f"},
    {"page title", "\\#Index\nText\n", "\\#Index\nText\f"},
    {"title mid-line joins the next line", "See \\#T\nthis\n", "See \\#T\nthis\f"},
    {"file title", "\\$My Help\n\\#Contents\nHi\n", "\\$My Help\n\\#Contents\nHi\f"},
    {"title with glyphs", "\\#Caf\u00e9 \u263a\n", "\\#Caf\xE1\x82\xE1 \xE1\x01\xE1\n\f"},
    {"title keeps marks and backslashes", "\\#[[a]]\\\\b\n", "\\#[[a]]\\\\b\n\f"},
    {"title with FFh by number", "\\#a\\(FFh)\n", "\\#a\xE1\xFF\xE1\n\f"},
    {"title tab", "\\#a\tb\n", "\\#a       b\n\f"},
    {"link, second link, emphasis", "**bold** [[l1]] {{l2}}",
     "\x9D"
     "bold\x9C \x92l1\x93 \x94l2\x95\f"},
    {"marks of different kinds may nest", "**[[Index]]**", "\x9D\x92Index\x93\x9C\f"},
    {"triple star", "***x***", "\x9D*x\x9C*\f"},
    {"lone marks are characters", "a [ b ] * c { d }", "a [ b ] * c { d }\f"},
    {"escaped marks", "\\[\\[x\\]\\] \\*\\* \\{ \\}", "[[x]] ** { }\f"},
    {"backslash escapes", "\\\\ \\x C:\\DOS", "\\\\ \\\\x C:\\\\DOS\f"},
    {"backslash at the end of a line", "a\\\nb", "a\\\\\nb\f"},
    {"escaped page line is text", "\\\\page\n", "\\\\page\f"},
    {"run break", "a  \\&   b", "a  \t   b\f"},
    {"named style codes", "\\(link1)\\(/link1)\\(link2)\\(/link2)\\(em)\\(/em)",
     "\x92\x93\x94\x95\x9D\x9C\f"},
    {"numbered characters", "\\(41h)\\(00h)\\(ffh)\\(20h)\\(5Ch)\\(0Ah)",
     "A\xE1\x00\xE1\xE1\xFF\xE1 \\\\\xE1\x0A\xE1\f"s},
    {"accented letters and box drawing", "\u00e9\u00fc\u2500\u2502\u250c",
     "\xE1\x82\xE1\xE1\x81\xE1\xE1\xC4\xE1\xE1\xB3\xE1\xE1\xDA\xE1\f"},
    {"glyphs of the control codes and 7Fh", "\u263a\u2665\u266a\u25ba\u2302",
     "\xE1\x01\xE1\xE1\x03\xE1\xE1\x0D\xE1\xE1\x10\xE1\xE1\x7F\xE1\f"},
    {"byte order mark skipped", "\xEF\xBB\xBFHi", "Hi\f"},
    {"typographic characters as ASCII", "\u201cq\u201d \u2018s\u2019 a\u2013b\u2014c\u2026\u00a0.",
     "\"q\" 's' a-b--c... .\f"},
    {"empty text", "", ""},
};

class HelpTextConversion : public testing::TestWithParam<Conversion> {};

// Runs once per table row. Comparing the bytes as printed lists of numbers makes a difference in a
// control code readable in the failure message.
TEST_P(HelpTextConversion, GivesTheSourceBytes) {
  const Conversion& c = GetParam();
  tqtool::SourceFromText s = help_text_to_source(c.text);
  EXPECT_EQ(testing::PrintToString(bytes(s.source)), testing::PrintToString(bytes(c.source)));
  // Each source byte has its own place, even those with no character of their own in the text,
  // such as the page end added at the end.
  EXPECT_EQ(s.origin.size(), s.source.size());
  // Asks only for the absence of errors: the row of typographic characters converts as expected
  // but still gives warnings.
  EXPECT_FALSE(s.has_errors());
}

// Test names may hold letters, digits and underscores only, so every other character is replaced:
// "page line" becomes page_line. The replacement looks at single chars, so the row names have to
// stay plain ASCII.
INSTANTIATE_TEST_SUITE_P(Table, HelpTextConversion, testing::ValuesIn(CONVERSIONS),
                         [](const testing::TestParamInfo<Conversion>& info) {
                           std::string name;
                           for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

// A text and all the messages it must give, in order. An empty list says that the text gives none,
// not even a warning.
struct Diagnosis {
  std::string text;
  std::vector<std::string> expected;
};

const Diagnosis DIAGNOSES[] = {
    {"Gda\u0144sk", {"t.tqt:1:4: error: '\u0144' (U+0144) has no glyph in the PC character set [no-glyph]"}},
    {"x\n\tz\u0142", {"t.tqt:2:3: error: '\u0142' (U+0142) has no glyph in the PC character set [no-glyph]"}},
    {"a\r\nb\r\n\u0142",
     {"t.tqt:3:1: error: '\u0142' (U+0142) has no glyph in the PC character set [no-glyph]"}},
    {"\x01", {"t.tqt:1:1: error: U+0001 has no glyph in the PC character set [no-glyph]"}},
    {"\u00e9\xFF", {"t.tqt:1:2: error: byte FFh is not UTF-8 [not-utf8]"}},
    {"\xC0\x80",
     {"t.tqt:1:1: error: byte C0h is not UTF-8 [not-utf8]",
      "t.tqt:1:2: error: byte 80h is not UTF-8 [not-utf8]"}},
    {"a \u201cb\u201d",
     {"t.tqt:1:3: warning: '\u201c' (U+201C) is written as '\"' [typography]",
      "t.tqt:1:5: warning: '\u201d' (U+201D) is written as '\"' [typography]"}},
    {"1\u00a02", {"t.tqt:1:2: warning: '\u00a0' (U+00A0) is written as ' ' [nbsp]"}},
    {"ok\nsee [[Index", {"t.tqt:2:5: error: '[[' is not closed on its line [unclosed-mark]"}},
    {"{{a\nb}}",
     {"t.tqt:1:1: error: '{{' is not closed on its line [unclosed-mark]",
      "t.tqt:2:2: error: '}}' closes no link [misplaced-mark]"}},
    {"**a\n", {"t.tqt:1:1: error: '**' is not closed on its line [unclosed-mark]"}},
    {"a ]] b", {"t.tqt:1:3: error: ']]' closes no link [misplaced-mark]"}},
    {"[[a [[b]]", {"t.tqt:1:5: error: '[[' inside a link [misplaced-mark]"}},
    {"[[a\fb]]",
     {"t.tqt:1:1: error: '[[' is not closed on its line [unclosed-mark]",
      "t.tqt:1:6: error: ']]' closes no link [misplaced-mark]"}},
    {"[[Index \\#T\n]]",
     {"t.tqt:1:1: error: '[[' is not closed on its line [unclosed-mark]",
      "t.tqt:2:1: error: ']]' closes no link [misplaced-mark]"}},
    {"x \\(bold)", {"t.tqt:1:3: error: unknown escape '\\(bold)' [bad-escape]"}},
    {"x \\(41h", {"t.tqt:1:3: error: '\\(' is not closed with ')' [bad-escape]"}},
    {"\\$Caf\u00e9",
     {"t.tqt:1:6: error: '\u00e9' (U+00E9) cannot stand in the file title, which holds ASCII only "
      "[title-character]"}},
    {"\\#Gda\u0144sk",
     {"t.tqt:1:6: error: '\u0144' (U+0144) has no glyph in the PC character set [no-glyph]"}},
    {"\\#a\\(00h)b", {"t.tqt:1:4: error: '\\(00h)' cannot stand in a page title [title-character]"}},
    {"one\n\\page \ntwo\n\t\\page\n",
     {"t.tqt:2:1: warning: this line is text: only a line that holds '\\page' and nothing else ends the page "
      "[page-line]",
      "t.tqt:4:1: warning: this line is text: only a line that holds '\\page' and nothing else ends the "
      "page [page-line]"}},
    {"\\pages\n\\page x\n", {}},
    {"[[Index]] **fine** {{Two}}\n\\page\n", {}},
};

TEST(HelpTextDiagnostics, NameTheirPlaceInCharacters) {
  for (const Diagnosis& d : DIAGNOSES) {
    SCOPED_TRACE(d.text);
    // The lists are compared whole, so a message too many or one out of order fails as well as a
    // wrong one.
    EXPECT_EQ(diagnostics_of(d.text), d.expected);
  }
}

// A line longer than any page holds is read only so far: what stands past
// that is not said, and the lines after it are read as before.
TEST(HelpTextDiagnostics, ALineOfAnyLengthIsReadOnlySoFar) {
  constexpr std::size_t LONGEST = tqtool::LONGEST_TEXT_LINE;
  std::string text = "ok\n" + std::string(LONGEST, 'a') + "\u0142\u0142\nnext \u0142\n";
  EXPECT_EQ(diagnostics_of(text),
            (std::vector<std::string>{
                "t.tqt:2:" + std::to_string(LONGEST + 1) + ": error: the line is longer than " +
                    std::to_string(LONGEST) +
                    " characters, more than any page holds: the rest of it is not read [long-line]",
                "t.tqt:3:6: error: '\u0142' (U+0142) has no glyph in the PC character set [no-glyph]"}));
  // As long as that, a line is read whole.
  EXPECT_EQ(
      diagnostics_of("ok\n" + std::string(LONGEST - 1, 'a') + "\u0142\n"),
      std::vector<std::string>{"t.tqt:2:" + std::to_string(LONGEST) +
                               ": error: '\u0142' (U+0142) has no glyph in the PC character set [no-glyph]"});
}

TEST(HelpTextDiagnostics, CharacterInErrorIsLeftOutAndTheRestConverted) {
  tqtool::SourceFromText s = help_text_to_source("a\u0142b [[c");
  EXPECT_TRUE(s.has_errors());
  EXPECT_EQ(s.source,
            "ab \x92"
            "c\f");
}

TEST(HelpTextOrigin, EachSourceByteKnowsItsLineAndColumn) {
  // Line 1: a title; line 2: "é[[x]]" and its line end; line 3: the page break.
  tqtool::SourceFromText s = help_text_to_source("\\#T\n\u00e9[[x]]\n\\page\nyy\n");
  using P = tqtool::TextPosition;
  std::vector<P> expected = {
      {1, 1}, {1, 1}, {1, 3}, {1, 4},                  // \#T and the title's line end
      {2, 1}, {2, 1}, {2, 1}, {2, 2}, {2, 4}, {2, 5},  // E1h 82h E1h, [[, x, ]]
      {3, 1},                                          // the page end of \page
      {4, 1}, {4, 2}, {4, 3}, {4, 3}, {4, 3},          // yy, the lengthening tabs and the page end at the end
  };
  // The expected places are listed byte by byte against this source, so they mean nothing if it
  // differs, and the test stops here. The last page has yy, two tabs and the page end to reach
  // five bytes.
  ASSERT_EQ(s.source, "\\#T\n\xE1\x82\xE1\x92x\x93\fyy\t\t\f");
  EXPECT_EQ(s.origin.size(), expected.size());
  // The size check above does not stop the test, so the loop is bounded by both lists.
  for (std::size_t i = 0; i < expected.size() && i < s.origin.size(); ++i) {
    EXPECT_EQ(s.origin[i].line, expected[i].line) << "byte " << i;
    EXPECT_EQ(s.origin[i].column, expected[i].column) << "byte " << i;
  }
}

// Every glyph of the PC character set, a row of 16 at a time, as an author
// writes it, reaches the page text as that character.
// The places are kept as runs; any order of places must read back as pushed:
// repeats, columns one after another, jumps back and forward, new lines.
TEST(HelpTextOrigin, RunsGiveBackEveryPlaceAsPushed) {
  // The seed is fixed and the generator's output is set by the C++ standard, so a failing sequence
  // comes back on every run.
  std::mt19937 random(7);
  // The plain list is the reference that the run-keeping SourceOrigin is compared with, by index.
  std::vector<tqtool::TextPosition> pushed;
  tqtool::SourceOrigin origin;
  tqtool::TextPosition at{1, 1};
  for (int i = 0; i < 20000; ++i) {
    // The place carries over from one turn to the next. Three of the six cases step one column,
    // which builds runs of some length, and the other three repeat or break them.
    switch (random() % 6) {
      case 0:  // the same place again
        break;
      case 1:
      case 2:
      case 3:  // the next column
        ++at.column;
        break;
      case 4:  // some columns on, or back
        at.column = 1 + static_cast<std::uint32_t>(random() % 80);
        break;
      default:  // a new line
        ++at.line;
        at.column = 1;
        break;
    }
    pushed.push_back(at);
    origin.push_back(at);
  }
  ASSERT_EQ(origin.size(), pushed.size());
  // Stops at the first difference, since one wrong run could otherwise report thousands of bytes.
  for (std::size_t i = 0; i < pushed.size(); ++i) ASSERT_EQ(origin[i], pushed[i]) << "byte " << i;
  EXPECT_EQ(origin.back(), pushed.back());
}

// Takes each row the whole way: text to source, source to compiled page, page through
// PageTextReader. The | after each character keeps neighbours from joining into a double mark or a
// run of blanks, and shows that each character gives exactly one item.
TEST(HelpTextGlyphs, EveryRowOfThePcCharacterSetReachesThePageText) {
  for (int row = 0; row < 16; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::string text;
    for (int ch = row * 16; ch < row * 16 + 16; ++ch) {
      // 00h and FFh go in by number, the form the writer gives them as well. The mark characters
      // and the backslash get a backslash in front, and all others are written as their own glyph.
      if (ch == 0x00)
        text += "\\(00h)";  // its glyph is the blank's
      else if (ch == 0xFF)
        text += "\\(FFh)";
      else if (ch == '\\' || ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == '*')
        text += std::string("\\") + static_cast<char>(ch);
      else
        text += tqtool::glyph_utf8(static_cast<std::uint8_t>(ch));
      text += '|';
    }
    tqtool::SourceFromText s = help_text_to_source(text);
    // Warnings count here too: one would mean that a glyph was taken for a typographic character
    // and replaced by ASCII.
    ASSERT_TRUE(s.diagnostics.empty());
    tqtool::CompiledSource compiled = tqtool::compile_source_in_memory(s.source);
    ASSERT_EQ(compiled.result, tqtool::SourceCompileResult::complete);
    ASSERT_EQ(compiled.content.pages.size(), 1u);
    PageTextReader reader(compiled.content.pages[0].text);
    for (int ch = row * 16; ch < row * 16 + 16; ++ch) {
      PageItem item = reader.next();
      // Values below 20h are codes in page text, so their glyphs are stored between two 0Fh bytes
      // and read back as glyph tokens. From 20h on the byte stands for itself.
      EXPECT_EQ(item.token, ch < 0x20 ? PageToken::glyph : PageToken::character) << ch;
      EXPECT_EQ(item.value, ch);
      EXPECT_EQ(reader.next().value, '|');
    }
    // Nothing may be left over between the last | and the end of the page.
    EXPECT_EQ(reader.next().token, PageToken::page_end);
  }
}

// A row for the writer: the compiled content and the one help text it must be written as.
struct Writing {
  const char* what;
  HelpContent content;
  std::string text;
};

// Content of a single page with no file title. The page text is taken as given, so the caller
// writes the closing 0Ch where it wants one.
HelpContent one_page(std::string_view page_text, std::string title = "") {
  return {"", {{std::move(title), bytes(page_text)}}};
}

// The text must tell apart pages that look alike. "A", two blanks and 09h 03h show five blanks,
// but five typed blanks would compile to 09h 05h, so \\& goes between the two groups. Style codes
// become [[ ]], {{ }} or ** only where they pair on one line, else their names are used. In the
// title row, \\(41h) stored as plain characters would read back as A, so its backslash is written
// \\(5Ch), while \\(x) needs no help.
const Writing WRITINGS[] = {
    {"title, run and link", one_page("See\x09\x03\x10Index\x11.\x0C", "Index"),
     "\\#Index\nSee   [[Index]].\n"},
    {"file title and pages",
     {"My help", {{"A", bytes("a\x0C")}, {"", bytes("\x0C")}, {"", bytes("c\x0A\x0C")}}},
     "\\$My help\n\\#A\na\n\\page\n\n\\page\nc\n\n"},
    {"blanks that stood apart in the source",
     one_page("A  \x09\x03"
              "B\x0C"),
     "A  \\&   B\n"},
    {"three single blanks", one_page("   \x0C"), "  \\& \n"},
    {"long runs", one_page("\x09\xFF  |\x09\xFF\x09\xFF|\x09\xFF\x09\x05\x0C"),
     std::string(257, ' ') + "|" + std::string(510, ' ') + "|" + std::string(260, ' ') + "\n"},
    {"marks that do not pair on their line",
     one_page("\x10"
              "A\x0A"
              "B\x11\x14x\x0Ay\x15\x0C"),
     "\\(link1)A\nB\\(/link1)\\(em)x\ny\\(/em)\n"},
    {"an opening mark before another of its kind",
     one_page("\x12"
              "a\x12"
              "b\x13\x13\x0C"),
     "\\(link2)a{{b}}\\(/link2)\n"},
    {"characters that would make marks", one_page("a[[b x]] ** {{ }} [\x10x\x11 *\x14y\x15\x0C"),
     "a\\[[b x\\]] \\** \\{{ \\}} \\[[[x]] \\***y**\n"},
    {"backslashes", one_page("\\ \\# \\\\ \\[ \\x\x0C"), "\\ \\\\# \\\\\\ \\\\[ \\x\n"},
    {"backslash before a mark and before a named code",
     one_page("\\\x14"
              "a\x15\\\x10\x0C"),
     "\\\\**a**\\\\\\(link1)\n"},
    {"page line as text", one_page("\\page\x0Ax\x0C"), "\\\\page\nx\n"},
    {"page line with blanks as text", one_page("  \\page \x0Ax\x0C"), "  \\\\page \nx\n"},
    {"glyphs, 00h and FFh", one_page("\x0F\x01\x0F\x0F\x00\x0F\x82\xFF\xC4\x0C"s),
     "\u263a\\(00h)\u00e9\\(FFh)\u2500\n"},
    {"title with FFh and a backslash before a number", one_page("\x0C", "a\xFF\\(41h)\\(x)"),
     "\\#a\\(FFh)\\(5Ch)(41h)\\(x)\n\n"},
};

TEST(HelpTextWriter, WritesTheCanonicalForm) {
  for (const Writing& w : WRITINGS) {
    SCOPED_TRACE(w.what);
    EXPECT_EQ(help_text_from_content(w.content), w.text);
    // And the text gives the same pages back.
    tqtool::SourceFromText s = help_text_to_source(w.text);
    // The writer's own output must not even give a warning, such as one for a text line that
    // resembles \\page.
    EXPECT_TRUE(s.diagnostics.empty());
    tqtool::CompiledSource compiled = tqtool::compile_source_in_memory(s.source);
    ASSERT_EQ(compiled.result, tqtool::SourceCompileResult::complete);
    ASSERT_EQ(compiled.content.pages.size(), w.content.pages.size());
    EXPECT_EQ(compiled.content.file_title, w.content.file_title);
    for (std::size_t n = 0; n < w.content.pages.size(); ++n) {
      EXPECT_EQ(compiled.content.pages[n].title, w.content.pages[n].title) << "page " << n;
      EXPECT_EQ(compiled.content.pages[n].text, w.content.pages[n].text) << "page " << n;
    }
  }
}

// This content cannot come back unchanged, so only the text and the report are checked. Codes 16h
// and 01h vanish, while the glyphs of [ and FFh are written as those characters: four codes in
// all.
TEST(HelpTextWriter, CodesTheCompilerNeverWritesAreLeftOutOrWrittenAsShownAndNamed) {
  std::vector<std::string> left_out;
  // A reserved style code, a code never written, a glyph of 5Bh ("[") before
  // a "[", a glyph of FFh and a glyph cut off at the end.
  EXPECT_EQ(help_text_from_content(one_page("a\x16"
                                            "b\x01\x0F[\x0F[\x0F\xFF\x0F\x0C"),
                                   &left_out),
            "ab\\[[\\(FFh)\n");
  // This page has neither the closing 0Fh nor a page end, yet the glyph and the line end are
  // written. The same list is passed again and gains a second message.
  EXPECT_EQ(help_text_from_content(one_page("x\x0F\x01"), &left_out), "x\u263a\n");
  ASSERT_EQ(left_out.size(), 2u);
  EXPECT_EQ(
      left_out[0],
      "page 0: 4 code(s) that the compiler never writes: left out where they show nothing, else written as "
      "the compiler writes what they show");
}

// Random pages of everything the compiler can write: the help text written
// for them gives them back exactly.
TEST(HelpTextRoundTrip, RandomPagesComeBackExactly) {
  // A fixed seed, so each run tries the same 60 contents.
  std::mt19937 random(20261222);
  // Gives 0 to n - 1, so n must not be 0.
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  for (int round = 0; round < 60; ++round) {
    HelpContent content;
    // Up to 24 characters from 20h to 7Eh, as the file title holds ASCII only.
    for (unsigned i = 0, n = pick(25); i < n; ++i) content.file_title += static_cast<char>(0x20 + pick(0x5F));
    for (unsigned p = 0, pages = 1 + pick(4); p < pages; ++p) {
      HelpPageContent page;
      for (unsigned i = 0, n = pick(32); i < n; ++i) {
        // Starts at 1 because 00h cannot stand in a page title.
        unsigned ch = 1 + pick(255);
        page.title += static_cast<char>(ch);
      }
      for (unsigned i = 0, n = pick(300); i < n; ++i) {
        unsigned kind = pick(10);
        if (kind < 4) {
          // Gives 21h to FFh. The blank is left to the last branch, which must store it as the
          // compiler does.
          page.text.push_back(static_cast<std::uint8_t>(0x21 + pick(0xDF)));
        } else if (kind == 4) {
          page.text.insert(page.text.end(), {PT_GLYPH, static_cast<std::uint8_t>(pick(0x20)), PT_GLYPH});
        } else if (kind == 5) {
          // Picks any of the six style codes without regard to pairing, so the writer also meets
          // closing codes with no opening one and pairs split over lines.
          page.text.push_back(static_cast<std::uint8_t>(PT_LINK1_ON + pick(6)));
        } else if (kind == 6) {
          page.text.push_back(PT_LINE_END);
        } else {
          // blanks as the compiler stores a run of them
          unsigned blanks = 1 + (pick(8) == 0 ? pick(700) : pick(5));
          // Takes off runs of at most 255 until fewer than three blanks are left, and those are
          // stored singly. So 257 becomes 09h FFh and two blanks, and 300 becomes runs of 255 and
          // 45. Two such groups in a row stay separate in the page, which makes the writer use
          // \\&.
          for (; blanks >= 3; blanks -= std::min(blanks, 255u))
            page.text.insert(page.text.end(),
                             {PT_SPACE_RUN, static_cast<std::uint8_t>(std::min(blanks, 255u))});
          page.text.insert(page.text.end(), blanks, ' ');
        }
      }
      page.text.push_back(PT_PAGE_END);
      content.pages.push_back(std::move(page));
    }
    std::string text = help_text_from_content(content);
    SCOPED_TRACE(text);
    tqtool::SourceFromText s = help_text_to_source(text);
    // The message is built only when the check fails, so diagnostics[0] exists whenever it is
    // read.
    ASSERT_TRUE(s.diagnostics.empty()) << format_text_diagnostic("t", s.diagnostics[0]);
    tqtool::CompiledSource compiled = tqtool::compile_source_in_memory(s.source);
    ASSERT_EQ(compiled.result, tqtool::SourceCompileResult::complete);
    ASSERT_EQ(compiled.content.pages.size(), content.pages.size());
    EXPECT_EQ(compiled.content.file_title, content.file_title);
    for (std::size_t n = 0; n < content.pages.size(); ++n) {
      EXPECT_EQ(compiled.content.pages[n].title, content.pages[n].title) << "page " << n;
      EXPECT_EQ(compiled.content.pages[n].text, content.pages[n].text) << "page " << n;
    }
    // Writing the compiled pages again must give the same text, so the written form is stable.
    EXPECT_EQ(help_text_from_content(compiled.content), text);
  }
}

// The sources of the tests: the example and the compiler's fuzz seeds
// (after their two layout bytes).
std::vector<std::pair<std::string, std::string>> test_sources() {
  std::vector<std::pair<std::string, std::string>> sources;
  sources.emplace_back("example", read_file_text(TQ_EXAMPLE_SOURCE));
  for (const auto& entry : std::filesystem::directory_iterator(TQ_COMPILER_SEEDS)) {
    std::string seed = read_file_text(entry.path().string());
    // A seed shorter than two bytes stands for an empty source, since substr(2) would throw on it.
    sources.emplace_back(entry.path().filename().string(), seed.size() >= 2 ? seed.substr(2) : "");
  }
  return sources;
}

std::string help_file_text(const std::vector<std::uint8_t>& file) { return {file.begin(), file.end()}; }

// tqc's help file for a source, or empty when it does not compile.
std::vector<std::uint8_t> tqc_help_file(const std::string& source, std::string* out) {
  // Has to exist before the source is written and last until the help file is read, as all three
  // steps use bare file names.
  ScratchDir dir;
  write_file_bytes("s.src", source);
  TqcRun run = run_tqc({"s.src", "s.hlp"});
  *out = run.out;
  // Callers take an empty result to mean that tqc refused the source. Its output is handed over in
  // both cases, so out must not be null.
  return run.status == 0 ? read_file_bytes("s.hlp") : std::vector<std::uint8_t>{};
}

// Compiles each source with tqc and in memory, compares the pages, then sends them through help
// text and back into tqc.
TEST(HelpTextRoundTrip, SourceToTextToSourceCompilesToTheSameHelpFile) {
  for (const auto& [name, source] : test_sources()) {
    SCOPED_TRACE(name);
    std::string tqc_out;
    std::vector<std::uint8_t> help = tqc_help_file(source, &tqc_out);
    tqtool::CompiledSource compiled = tqtool::compile_source_in_memory(source);
    // Sources that do not compile are tested as well: both compilers must refuse them for the same
    // reason. There are no pages to convert, so the rest is skipped.
    if (help.empty()) {
      // The compile in memory stops where tqc stops, with its words.
      ASSERT_NE(compiled.result, tqtool::SourceCompileResult::complete);
      EXPECT_NE(tqc_out.find(tqtool::compile_problem_text(compiled)), std::string::npos) << tqc_out;
      continue;
    }
    ASSERT_EQ(compiled.result, tqtool::SourceCompileResult::complete);
    // The compile in memory reads the same pages as tqc.
    HelpFileLayout layout = read_help_layout(help);
    ASSERT_EQ(compiled.content.pages.size(), layout.index.size());
    EXPECT_EQ(compiled.content.file_title, field_text(layout.header.file_title));
    for (std::size_t n = 0; n < layout.index.size(); ++n) {
      auto text = page_text_in_file(help, layout.index[n]);
      EXPECT_EQ(compiled.content.pages[n].text, std::vector<std::uint8_t>(text.begin(), text.end()));
      EXPECT_EQ(compiled.content.pages[n].title, field_text(layout.index[n].title));
    }

    std::string text = help_text_from_content(compiled.content);
    tqtool::SourceFromText again = help_text_to_source(text);
    EXPECT_TRUE(again.diagnostics.empty());
    std::string ignored;
    // Whole help files are compared, so a change in any byte of the output fails, not just one in
    // titles or page texts.
    EXPECT_EQ(help_file_text(tqc_help_file(again.source, &ignored)), help_file_text(help));
    // The text written is canonical: it comes back unchanged.
    EXPECT_EQ(help_text_from_content(tqtool::compile_source_in_memory(again.source).content), text);
  }
}

TEST(HelpTextCompile, ReadsALongSourceInLoadsAsTqcDoes) {
  // Pages around the marks of the reading in loads, and a page longer than
  // a load, which tqc calls too long.
  std::string source;
  // The pages hold 3000 to 3273 x characters, 125,460 in all besides the titles. Each is longer
  // than the one before, so page starts do not fall at even distances.
  for (int n = 0; n < 40; ++n)
    source += "\\#P" + std::to_string(n) + "\n" + std::string(3000 + n * 7, 'x') + "\f";
  std::string tqc_out;
  std::vector<std::uint8_t> help = tqc_help_file(source, &tqc_out);
  ASSERT_FALSE(help.empty()) << tqc_out;
  tqtool::CompiledSource compiled = tqtool::compile_source_in_memory(source);
  ASSERT_EQ(compiled.result, tqtool::SourceCompileResult::complete);
  ASSERT_EQ(compiled.content.pages.size(), 40u);
  HelpFileLayout layout = read_help_layout(help);
  for (std::size_t n = 0; n < 40; ++n) {
    auto text = page_text_in_file(help, layout.index[n]);
    EXPECT_EQ(compiled.content.pages[n].text, std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  // 70,000 characters with no page end before the last byte. Both compilers must refuse it, and
  // tqc's output must hold the in-memory compiler's wording.
  std::string too_long = std::string(70000, '\x7F') + "\f";
  compiled = tqtool::compile_source_in_memory(too_long);
  EXPECT_EQ(compiled.result, tqtool::SourceCompileResult::too_long);
  EXPECT_TRUE(tqc_help_file(too_long, &tqc_out).empty());
  EXPECT_NE(tqc_out.find(tqtool::compile_problem_text(compiled)), std::string::npos) << tqc_out;
}

}  // namespace
