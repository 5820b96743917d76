// tqtool check: each diagnostic at its line and column, the clean example,
// the summary line and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/compile_help_source.h"
#include "tests/tqtool/piece_recorder.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/check.h"
#include "tqtool/check_reading.h"
#include "tqtool/tqtool.h"

namespace {

using tqtool::CheckKind;
using tqtool::Severity;

// One diagnostic a case must give. Line and column count from 1. The text is compared only in
// part, so a row can name the words that matter to it and leave out the rest.
struct Expected {
  Severity severity;
  CheckKind kind;
  std::size_t line;
  std::size_t column;
  const char* says;  // a part of the text
};

// A source and the full list of what the check says about it, in the order it says it. An empty
// list means that the source must be clean, not that the findings do not matter. The name becomes
// part of the test's name.
struct Case {
  const char* name;
  std::string source;
  bool header_wanted;
  std::vector<Expected> expected;
};

// gtest finds this through the namespace of Case, so it has to stay beside it. Without it a
// failing case would be shown as a dump of the object's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A string literal with the zero bytes it holds.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  // N counts the terminator that the compiler adds, so N - 1 bytes are kept: "a\x00b" has N = 4
  // and gives 3 bytes. A string made from the pointer alone would end at the first zero byte and
  // lose what the case is about.
  return std::string(literal, N - 1);
}

constexpr Severity E = Severity::error;
constexpr Severity W = Severity::warning;

// No position_of is set, so the lines and columns are those that check_source works out itself.
// The span borrows the source, which the caller's reference keeps alive through the call.
std::vector<tqtool::Diagnostic> check(const std::string& source, bool header_wanted = false) {
  tqtool::CheckOptions options;
  options.header_wanted = header_wanted;
  return tqtool::check_source(std::span(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()),
                              options);
}

// One line for each diagnostic, for the failure messages only. When a count is wrong this shows
// which finding is extra or absent, which the count alone would not tell.
std::string listed(const std::vector<tqtool::Diagnostic>& diagnostics) {
  std::string text;
  for (const auto& d : diagnostics)
    text += std::to_string(d.position.line) + ":" + std::to_string(d.position.column) + ": " + d.text + "\n";
  return text;
}

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

const std::vector<Case>& cases() {
  // Many rows come in pairs on both sides of a limit, and their numbers follow from it. A hidden
  // stretch opened in column 3 with 41 bytes inside closes in column 3 + 42 = 45; with 42 inside,
  // the second C5h is in column 46 and is too far away to close it. A title keeps 31 characters
  // after the two of its mark, so the first one cut is in column 2 + 31 + 1 = 34; a file title
  // keeps 24, which gives column 27. A changed limit needs both rows of a pair changed.
  static const std::vector<Case> all = {
      {"CleanPagesWithLinksEmphasisAndEscapes",
       "\\$Help\n\\#Index\nSee \x94Keys\x95 and \x92"
       "Index\x93.\n\x9d"
       "Bold\x9c, a \xE1\x03\xE1 glyph, "
       "\xE1\xC4\xE1 a box.\n\x0c\\#Keys\nBack to \x94Index\x95.\n\x0c",
       false,
       {}},
      {"ZeroByteInPageText",
       bytes("\\#A\nab\ncd\x00z\n\x0c"),
       false,
       {{E, CheckKind::zero_byte, 3, 3, "(tqc: \"Problem: page 0   line 2 has unknown code.\")"}}},
      {"ZeroBytesOnceALine",
       bytes("\\#A\nab\x00\x00"
             "c\x00\nd\x00\n\x0c"),
       false,
       {{E, CheckKind::zero_byte, 2, 3,
         "(tqc: \"Problem: page 0   line 1 has unknown code.\"); 2 more on this line"},
        {E, CheckKind::zero_byte, 3, 2, "zero byte: the compile stops here"}}},
      {"Utf16",
       bytes("\xFF\xFE\\\x00#\x00"
             "A\x00\n\x00\x0c\x00"),
       false,
       {{W, CheckKind::high_byte, 1, 1, "FFh"},
        {W, CheckKind::high_byte, 1, 2, "FEh"},
        {E, CheckKind::zero_byte, 1, 4, "2 more on this line; the file looks like UTF-16"},
        {E, CheckKind::zero_byte, 2, 1, "the file looks like UTF-16"},
        {W, CheckKind::unread_tail, 2, 3, "the last byte after the last form feed"}}},
      {"ZeroByteInTitle",
       bytes("\x0c\\#Ti\0tle\n\x0c"),
       false,
       {{E, CheckKind::zero_byte, 1, 6, "Problem: page 1   line 1 has unknown code."}}},
      {"HiddenStretchNotClosed",
       "\\#A\nab\ncd \xC5 no end\n\x0c",
       false,
       {{E, CheckKind::hidden_stretch_unclosed, 3, 4, "(tqc: \"Problem: page 0   line 2\")"}}},
      {"HiddenStretchClosedAt42IsDroppedAndSwallowsText",
       "\\#A\nab\xC5" + repeated('x', 41) +
           "\xC5"
           "cd\n\x0c",
       false,
       {{W, CheckKind::hidden_stretch_text, 2, 3, "up to the next C5h (line 2, column 45) is dropped"}}},
      {"HiddenStretchOf43IsNotClosed",
       "\\#A\nab\xC5" + repeated('x', 42) +
           "\xC5"
           "cd\n\x0c",
       false,
       {{E, CheckKind::hidden_stretch_unclosed, 2, 3, "Problem: page 0   line 1"},
        // Read on without the first, the second opens a stretch of its own.
        {E, CheckKind::hidden_stretch_unclosed, 2, 46, "C5h"}}},
      {"FunctionCodeOfControlBytesIsQuiet",
       "\\#A\nab\xC5\x01\x02\xC5"
       "cd\n\x0c",
       false,
       {}},
      {"PageTextTooLong",
       repeated('x', 20000) + "\n\x0c",
       false,
       {{W, CheckKind::line_too_wide, 1, 60, "20000 columns wide"},
        {E, CheckKind::page_too_long, 1, 20001, "(tqc: \"Problem: page 0 is too long.\")"}}},
      {"PageOf19999BytesFits",
       [] {
         // The page text is 9999 * 2 + 1 = 19999 bytes, one below the 20000 that PageTextTooLong
         // shows to be too many. It is made of lines of one letter because a single long line
         // would bring a line_too_wide warning, and this case must find nothing.
         std::string s;
         for (int i = 0; i < 9999; ++i) s += "x\n";
         return s + "x\x0c";
       }(),
       false,
       {}},
      {"LinkToNoPage",
       "\\#A\nSee \x94Nowhere\x95.\n\x0c",
       false,
       {{E, CheckKind::link_no_page, 2, 5, "link \"Nowhere\" leads to no page"}}},
      {"LinkDiffersByCase",
       "\\#Index\nSee \x92index\x93.\n\x0c",
       false,
       {{E, CheckKind::link_no_page, 2, 5, "did you mean \"Index\"?"}}},
      {"LinkDiffersByTheCaseOfPcLetters",  // ü Ü, é É, ñ Ñ, å Å, σ Σ in code page 437
       "\\#\xE1\x9A\xE1"
       "ber \xE1\x90\xE1t\xE1\xA5\xE1 \xE1\x8F\xE1 \xE1\xE4\xE1\n"
       "See \x92\xE1\x81\xE1"
       "ber \xE1\x82\xE1t\xE1\xA4\xE1 \xE1\x86\xE1 \xE1\xE5\xE1\x93.\n\x0c",
       false,
       {{E, CheckKind::link_no_page, 2, 5, "did you mean \"\u00dcber \u00c9t\u00d1 \u00c5 \u03a3\"?"}}},
      {"LinkDiffersByBlanks",
       "\\#Main Index\nSee \x92MainIndex\x93 or \x92Main   Index\x93.\n\x0c",
       false,
       {{E, CheckKind::link_no_page, 2, 5, "did you mean \"Main Index\"?"},
        {E, CheckKind::link_no_page, 2, 20, "did you mean \"Main Index\"?"}}},
      {"LinkToTitleCutAt31",
       "\\#A very long title that goes past thirty-one\n\x0c\\#B\n\x94"
       "A very long title that goes past\x95\n\x0c",
       false,
       {{W, CheckKind::title_too_long, 1, 34, "cut to \"A very long title that goes pas\""},
        {E, CheckKind::link_no_page, 3, 1, "did you mean \"A very long title that goes pas\"?"}}},
      {"TitleOf31ThenMoreWordsSpillsIntoThePage",
       "\\#" + repeated('T', 31) + " rest\n\x0c",
       false,
       {{W, CheckKind::title_too_long, 1, 34, "the rest of the line goes into the page text"}}},
      {"TitleOf31Fits", "\\#" + repeated('T', 31) + "\nx\n\x0c", false, {}},
      {"TitleOf31WithBlanksAfterItFits", "\\#" + repeated('T', 31) + "   \nx\n\x0c", false, {}},
      {"FileTitleTooLong",
       "\\$" + repeated('F', 30) + "\n\x0c",
       false,
       {{W, CheckKind::file_title_too_long, 1, 27, "cut to \"FFFFFFFFFFFFFFFFFFFFFFFF\""}}},
      {"FileTitleDropsHighBytes",
       "\\$Caf\x82\n\x0c",
       false,
       {{W, CheckKind::high_byte, 1, 6, "dropped from the file title"}}},
      {"TitleLineEndedByFormFeed",
       "\\#A\x0c"
       "more\n\x0c",
       false,
       {{W, CheckKind::title_swallows_page_end, 1, 4, "the next page runs on in this one"}}},
      {"SecondTitleOnAPage",
       "\\#A\n\\#B\n\x0c",
       false,
       {{W, CheckKind::title_repeated, 2, 1, "\"B\" replaces \"A\""}}},
      {"SameTitleTwice",
       "\\#Index\n\x0c\\#Other\n\x0c\\#Index\n\x0c",
       false,
       {{W, CheckKind::duplicate_title, 3, 2, "page 2 has the same title \"Index\" as page 0 (line 1)"}}},
      {"LineWiderThanTheTextArea",
       "\\#A\n" + repeated('x', 56) + "   \xE1\x01\xE1y\n" + repeated('y', 59) + "\n\x0c",
       false,
       {{W, CheckKind::line_too_wide, 2, 60, "line is 61 columns wide"},
        {W, CheckKind::line_fills_width, 3, 60,
         "59 columns wide: the help window shows an empty row after it; "
         "make it 58 columns or fewer"}}},
      {"SpaceRunsCountTowardsALineOf59",
       "\\#A\nx" + repeated(' ', 50) + repeated('y', 8) + "\n" + repeated('z', 58) + "\n\x0c",
       false,
       {{W, CheckKind::line_fills_width, 2, 60, "59 columns wide"}}},
      {"SpaceRunCrossesTheEdge",
       "\\#A\n" + repeated('x', 50) + repeated(' ', 20) + "\n\x0c",
       false,
       {{W, CheckKind::line_too_wide, 2, 60, "line is 70 columns wide"}}},
      {"LinkAcrossALineEnd",
       "\\#Index\nSee \x94Ind\nex\x95 here.\n\x0c",
       false,
       {{E, CheckKind::link_no_page, 2, 5,
         "link \"Ind\" leads to no page; it is not closed on its line, and a line end, which no title holds, "
         "is "
         "part of its text: close it on its line"}}},
      {"LinkBelowALineOfTwoRows",
       "\\#Index\n" + repeated('x', 60) + "\nsee \x94Index\x95\n\x0c",
       false,
       {{W, CheckKind::line_too_wide, 2, 60, "60 columns wide"},
        {W, CheckKind::link_row_off, 3, 5,
         "link \"Index\" shows a row lower than a click looks for it while line 2 is on show: a line of 59 "
         "columns or more takes more than one row; make it 58 columns or fewer"}}},
      {"LinkBelowLinesOfExtraRowsCountsThemAll",
       "\\#Index\n" + repeated('x', 59) + "\n" + repeated('y', 118) + "\n\x94Index\x95\n\x0c",
       false,
       {{W, CheckKind::line_fills_width, 2, 60, "59 columns wide"},
        {W, CheckKind::line_too_wide, 3, 60, "118 columns wide"},
        {W, CheckKind::link_row_off, 4, 1,
         "shows 3 rows lower than a click looks for it while line 3 is on show"}}},
      {"LinkSixteenLinesBelowAWideLineIsNeverOnShowWithIt",
       "\\#Index\n" + repeated('x', 60) + repeated('\n', 16) + "\x94Index\x95\n\x0c",
       false,
       {{W, CheckKind::line_too_wide, 2, 60, "60 columns wide"}}},
      {"LinkBeginningPastTheReachOfAClick",
       "\\#I\n" + repeated('x', 57) + "\x94I\x95\n" + repeated('x', 56) + "\x94I\x95\n\x0c",
       false,
       {{W, CheckKind::link_not_clickable, 2, 58,
         "link \"I\" begins in column 58, where a click does not reach it (clicks reach column 57; Enter "
         "does); "
         "move it left or begin it on the next line"}}},
      {"LinkInsideEmphasis",
       "\\#A\n\x9dsee \x94"
       "A\x95 now\x9c\n\x9dsee \x94"
       "A\x95\x9c\n\x0c",
       false,
       {{W, CheckKind::link_in_emphasis, 2, 6, "a link inside emphasis ends the emphasis"}}},
      {"DidYouMeanSaysWhenBlanksBecameASpaceRun",
       "\\#Foo   bar\nx \x94"
       "foo   bar\x95\n\x0c",
       false,
       {{E, CheckKind::link_no_page, 2, 3,
         "did you mean \"Foo   bar\"? (3 of its blanks are a space run: three blanks or more"}}},
      {"EmphasisAcrossALineEndAndNeverClosed",
       "\\#A\n\x9dwide\nbold\n\x0c\\#B\n\x9dopen\x0c",
       false,
       {{W, CheckKind::style_not_closed, 2, 6, "emphasis is not closed on its line"},
        {W, CheckKind::style_not_closed, 5, 6, "emphasis is never closed on its page"}}},
      {"EmptyLink", "\\#A\nx\x94\x95y\n\x0c", false, {{W, CheckKind::link_empty, 2, 2, "nothing to click"}}},
      {"LinkPastColumn59",
       "\\#Index\n" + repeated('x', 59) + "\x94Index\x95\n\x0c",
       false,
       {{E, CheckKind::link_no_page, 2, 60, "begins past column 59"},
        {W, CheckKind::line_too_wide, 2, 61, "64 columns wide"}}},
      {"TabAndControlBytes",
       "\\#A\nTwo\twords\x1b"
       "x\x0by\n\x0c",
       false,
       {{W, CheckKind::tab, 2, 4, "tab"},
        {W, CheckKind::control_byte, 2, 10, "control byte 1Bh"},
        {W, CheckKind::control_byte, 2, 12, "control byte 0Bh ends a line"}}},
      {"Utf8Letter",
       "\\#A\ncaf\xC3\xA9 cr\xC3\xA8me\n\x0c",
       false,
       {{W, CheckKind::hidden_stretch_text, 2, 4, "everything up to the next C3h (line 2, column 9)"},
        {W, CheckKind::utf8_run, 2, 4,
         "look like UTF-8 for \"é\"; a help source is in code page 437, where it is 82h"},
        {W, CheckKind::utf8_run, 2, 9, "for \"è\""}}},
      {"Utf8LetterWithoutItsPair",
       "\\#A\ncaf\xC3\xA9\n\x0c",
       false,
       {{E, CheckKind::hidden_stretch_unclosed, 2, 4,
         "C3h closes within 42 bytes (tqc: \"Problem: page 0   line 1\"); it begins a UTF-8 character"},
        {W, CheckKind::utf8_run, 2, 4, "\"é\""}}},
      {"HighBytesOutsideTheMarks",
       "\\#A\nu\x81 h\xA9 k\xAB m\x8c q\xFA\n\x0c",
       false,
       {{W, CheckKind::high_byte, 2, 2, "81h (ü): the compiler drops it; write E1h 81h E1h"},
        {W, CheckKind::high_byte, 2, 5, "A9h (⌐) is a hyphen code: it becomes \"-\"; write"},
        {W, CheckKind::high_byte, 2, 8, "becomes \"-\" and a line end"},
        {W, CheckKind::high_byte, 2, 11, "ends a line"},
        {W, CheckKind::high_byte, 2, 14, "FAh"}}},
      {"EscapeNotClosedByE1h",
       "\\#A\nStra\xE1"
       "e ok\n\x0c",
       false,
       {{W, CheckKind::escape, 2, 5, "the next byte is taken as a character and 20h after it is dropped"}}},
      {"CrLfLineEnds",
       "\\#A\r\nline\r\nline\r\n\x0c",
       false,
       {{W, CheckKind::crlf_line_ends, 1, 4, "CR LF line ends (3)"}}},
      {"CarriageReturnAlone",
       "\\#A\nx\ry\n\x0c",
       false,
       {{W, CheckKind::lone_cr_line_ends, 2, 2, "carriage return"}}},
      {"TextAfterTheLastFormFeedIsNotCompiled",
       "\\#A\n\x0c"
       "abc",
       false,
       {{W, CheckKind::unread_tail, 2, 2, "last 3 bytes"}}},
      {"LineEndsAfterTheLastFormFeedAreQuiet",
       "\\#A\n\x0c\r\n",
       false,
       {{W, CheckKind::crlf_line_ends, 2, 2, "(1)"}}},
      {"MacroNamesWithHeader",
       "\\#Main Index\n\x0c\\#main index\n\x0c\\#what's new?\n\x0c\\#2nd page\n\x0c"
       "no title\n\x0c",
       true,
       {{W, CheckKind::macro_duplicate, 2, 2,
         "\"MAIN_INDEX\" of page 1 is also that of page 0 \"Main Index\""},
        {W, CheckKind::macro_not_identifier, 3, 2, "\"WHAT'S_NEW?\""},
        {W, CheckKind::macro_not_identifier, 4, 2, "\"2ND_PAGE\""},
        {W, CheckKind::macro_empty, 5, 2, "page 4 has no title"}}},
      {"MacroNamesNeedTheOption", "\\#Main Index\n\x0c\\#main index\n\x0c\\#what's new?\n\x0c", false, {}},
  };
  return all;
}

// The fixture keeps no state; each row of the table runs as a test of its own, so one failing row
// does not hide the others.
class CheckCase : public testing::TestWithParam<Case> {};

// The findings are compared by place in the list, so their order is tested as well as their
// content. A row has to list them in the order in which check_source returns them.
TEST_P(CheckCase, GivesEachDiagnosticAtItsLineAndColumn) {
  const Case& c = GetParam();
  auto found = check(c.source, c.header_wanted);
  // This has to be an ASSERT: the loop runs over found and indexes expected with the same number,
  // so a longer found would read past the end of expected.
  ASSERT_EQ(found.size(), c.expected.size()) << listed(found);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto& d = found[i];
    const Expected& e = c.expected[i];
    SCOPED_TRACE(listed(found));
    EXPECT_EQ(d.severity, e.severity) << i;
    EXPECT_EQ(d.kind, e.kind) << i;
    EXPECT_EQ(d.position.line, e.line) << i;
    EXPECT_EQ(d.position.column, e.column) << i;
    // The second half of a row: says is looked for anywhere in the text, and an empty one would
    // match every text.
    EXPECT_NE(d.text.find(e.says), std::string::npos) << i << ": " << d.text;
  }
}

// The cases are asked for when gtest registers its tests, before any of them runs; the static
// inside cases() is built by then, on the first call. The names are used as test names, so each
// must be unique in the table and hold only letters and digits. One row can then be run alone by
// filtering on its name.
INSTANTIATE_TEST_SUITE_P(Sources, CheckCase, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(Check, MoreThan1636PagesIsAnErrorAtTheFirstPageTooMany) {
  // The form feeds end pages 0 to 1635, and the text after them is page 1636, the first too many.
  // It is five letters long because up to four bytes after the last form feed are let pass.
  std::string source = repeated('\x0c', 1636) + "abcde\x0c";
  auto found = check(source);
  ASSERT_EQ(found.size(), 1u) << listed(found);
  EXPECT_EQ(found[0].kind, CheckKind::too_many_pages);
  EXPECT_EQ(found[0].position.column, 1637u);
  EXPECT_NE(found[0].text.find("Problem: page 1636 is one too many (1636 at most)."), std::string::npos);
  // 1636 pages fit, with up to four bytes after the last form feed.
  EXPECT_TRUE(check(repeated('\x0c', 1636) + "\r\n\r\n").size() == 1u);
}

TEST(Check, PageLongerThanOneLoadOfALongSource) {
  // A source of 65300 bytes or more is read in loads of 65100; dropped bytes
  // make a page whose source is longer than a load but whose text is short.
  std::string source = "\\#A\n" + std::string(65400, '\xAC') + "\x0c\\#B\nx\n\x0c";
  auto found = check(source);
  // All the dropped bytes are gathered in one warning with a count, so 65400 of them still make
  // one diagnostic. The second is the page that does not fit in a load; page B adds none.
  ASSERT_EQ(found.size(), 2u) << listed(found);
  EXPECT_EQ(found[0].kind, CheckKind::high_byte);
  EXPECT_NE(found[0].text.find("ACh (¼), 65400 times"), std::string::npos) << found[0].text;
  EXPECT_EQ(found[1].kind, CheckKind::page_too_long);
  // The first load takes the offsets 0 to 65099, so 65100 is the first byte that the page needs
  // and the load does not have. The page text is far too short to be the cause.
  EXPECT_EQ(found[1].offset, 65100u);
  EXPECT_NE(found[1].text.find("(tqc: \"Problem: page 0 is too long.\")"), std::string::npos);
  // Read whole when shorter.
  for (const auto& d : check("\\#A\n" + std::string(65000, '\xAC') + "\x0c\\#B\nx\n\x0c"))
    EXPECT_NE(d.kind, CheckKind::page_too_long) << d.text;
}

// A page far longer than tqc takes (a file that is no help source, a lost
// form feed in a large one) is read in full only so far; past that only its
// end is looked for, and the pages after it are checked as before.
TEST(Check, ThePageAfterAPageOfAnyLengthIsStillChecked) {
  // The sizes are all made from SCAN_REACH itself, so the test holds when that constant is
  // changed.
  constexpr std::size_t REACH = tqtool::SCAN_REACH;
  // The zero bytes run 100 past the reach, so the page cannot end within it. Each is an error to
  // tqc, but on one line they give one diagnostic with a count, which shows how far the check has
  // read.
  std::string huge = std::string(REACH + 100, '\0');
  huge[REACH + 50] = '\t';  // past the reach: not said
  std::string source = "\\#A\n" + huge + "\x0c\\#B\n\x92Nowhere\x93\n\x0c";
  auto found = check(source);
  // The tab past the reach would be a fifth diagnostic if the rest of the page were read.
  ASSERT_EQ(found.size(), 4u) << listed(found);
  EXPECT_EQ(found[0].kind, CheckKind::zero_byte);
  // The title line takes the offsets 0 to 3, so REACH - 4 zero bytes lie within the reach. The
  // first is the one reported, which leaves REACH - 5 more.
  EXPECT_NE(found[0].text.find(std::to_string(REACH - 5) + " more on this line"), std::string::npos)
      << found[0].text;
  EXPECT_EQ(found[1].kind, CheckKind::page_too_long);
  EXPECT_EQ(found[2].kind, CheckKind::page_not_checked);
  // The offset is that of the first byte left unread: the reach counts from offset 0, where this
  // page begins.
  EXPECT_EQ(found[2].offset, REACH);
  EXPECT_EQ(found[2].text, "page 0 goes on for more than " + std::to_string(REACH) +
                               " bytes: the rest of it is not checked");
  EXPECT_EQ(found[3].kind, CheckKind::link_no_page);
  EXPECT_EQ(found[3].page, 1);
  EXPECT_EQ(found[3].position.line, 3u);
  // Within the reach, every byte is read.
  for (const auto& d : check("\\#A\n" + std::string(REACH - 100, 'x') + "\t\n\x0c"))
    EXPECT_NE(d.kind, CheckKind::page_not_checked) << d.text;
}

// The caller's function takes the place of the check's own counting. It is given the offset in the
// source, and the diagnostic keeps that offset beside the position it got back. The tab is at
// offset 2, so its line is 100 + 2 = 102; column 7 is a fixed answer that the check would not
// reach by itself, as the tab is in column 3.
TEST(Check, PositionsComeFromTheCallerWhenGiven) {
  tqtool::CheckOptions options;
  options.position_of = [](std::size_t offset) { return tqtool::SourcePosition{100 + offset, 7}; };
  std::string source = "ab\tc\n\x0c";
  auto found = tqtool::check_source(
      std::span(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()), options);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, 2u);
  EXPECT_EQ(found[0].position.line, 102u);
  EXPECT_EQ(found[0].position.column, 7u);
}

// Nothing found gives an empty string, not a line of zeros. As soon as there is one finding both
// counts are given, and only a count of exactly 1 takes the singular.
TEST(Check, SummaryLine) {
  EXPECT_EQ(tqtool::summary_line(0, 0), "");
  EXPECT_EQ(tqtool::summary_line(1, 0), "1 error, 0 warnings");
  EXPECT_EQ(tqtool::summary_line(0, 1), "0 errors, 1 warning");
  EXPECT_EQ(tqtool::summary_line(3, 2), "3 errors, 2 warnings");
}

TEST(Check, BundledExampleIsClean) {
  std::vector<std::uint8_t> example = read_file_bytes(TQ_EXAMPLE_SOURCE);
  // An example that was read as empty would have nothing in it to find, and the test would prove
  // nothing.
  ASSERT_FALSE(example.empty());
  tqtool::CheckOptions options;
  // With the header wanted, the macro names of the example are checked too, so its titles have to
  // make distinct C identifiers. The command below is given -h for the same reason.
  options.header_wanted = true;
  auto found = tqtool::check_source(example, options);
  EXPECT_TRUE(found.empty()) << listed(found);
  // The same source goes through the command as well, which must stay silent on both streams and
  // add no summary line.
  auto run = tqtool_test::run_tool({"check", "-h", TQ_EXAMPLE_SOURCE});
  EXPECT_EQ(run.status, tqtool::ExitStatus::success);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
}

TEST(CheckCommand, PrintsFileLineColumnAndTheSummaryAndExitsByWhatItFound) {
  ScratchDir dir;
  // One file for each outcome: a warning only, an error, and nothing at all.
  write_file_bytes("warn.src", "\\#A\nx\ty\n\x0c");
  write_file_bytes("bad.src", "\\#A\n\x94Nowhere\x95\n\x0c");
  write_file_bytes("clean.src", "\\#A\nx\n\x0c");

  auto clean = tqtool_test::run_tool({"check", "clean.src"});
  EXPECT_EQ(clean.status, tqtool::ExitStatus::success);
  EXPECT_EQ(clean.err + clean.out, "");

  auto warn = tqtool_test::run_tool({"check", "warn.src"});
  EXPECT_EQ(warn.status, tqtool::ExitStatus::success);
  EXPECT_EQ(warn.err,
            "warn.src:2:2: warning: tab: the compiler drops it, and the words beside it join [tab]\n"
            "0 errors, 1 warning\n");
  // The option changes what the status says about a warning. Without it the same file, with the
  // same finding, exits with success.
  EXPECT_EQ(tqtool_test::run_tool({"check", "--werror", "warn.src"}).status,
            tqtool::ExitStatus::found_errors);

  // The files are reported in the order of the arguments, and one summary counts them all
  // together: the error of bad.src and the warning of warn.src. clean.src leaves no trace in the
  // output, and one file with an error decides the status of the whole run.
  auto both = tqtool_test::run_tool({"check", "clean.src", "bad.src", "warn.src"});
  EXPECT_EQ(both.status, tqtool::ExitStatus::found_errors);
  EXPECT_EQ(both.err,
            "bad.src:2:1: error: link \"Nowhere\" leads to no page [link-no-page]\n"
            "warn.src:2:2: warning: tab: the compiler drops it, and the words beside it join [tab]\n"
            "1 error, 1 warning\n");
  EXPECT_EQ(both.out, "");
}

// Checks run side by side (make -j) share one standard error: a line must
// not go out in parts that the other checks' lines can come between.
TEST(CheckCommand, EachWriteToStandardErrorIsWholeLines) {
  ScratchDir dir;
  std::string many = "\\#A\n";  // more findings than one write takes
  // Each line is a link to a page that does not exist, so this makes 3000 errors, one to a line.
  for (int i = 0; i < 3000; ++i) many += "\x94N\x95\n";
  write_file_bytes("many.src", many + "\x0c");
  write_file_bytes("bad.src", "\\#A\n\x94Nowhere\x95\n\x0c");
  std::vector<std::uint8_t> help = compile_help_source("\\#A\nx\n\x0c");
  write_file_bytes("help.hlp", std::string(help.begin(), help.end()));

  // The recorder keeps each write to the stream as a piece of its own, so the test can see where
  // the output was divided, which a string stream would not show.
  tqtool_test::PieceRecorder recorder;
  std::ostream err(&recorder);
  std::ostringstream out;
  // With --max-errors 0 all the findings of many.src are printed; a limit would cut the output
  // short and spoil the counts below. The files between bring the tool's own messages into the
  // same stream.
  std::vector<std::string_view> args = {"check",       "--max-errors", "0",       "bad.src",
                                        "missing.src", "help.hlp",     "many.src"};
  // A file that cannot be read, or is no help source, outranks the errors found in the others.
  EXPECT_EQ(tqtool::run(args, {out, err}), tqtool::ExitStatus::usage_error);
  EXPECT_EQ(recorder.parts_of_lines(), 0u) << "writes that end within a line, of " << recorder.pieces.size();
  std::string all = recorder.all();
  // The text must be what an ordinary run gives, so that dividing it into writes has neither lost
  // nor reordered a line.
  EXPECT_EQ(all, tqtool_test::run_tool(
                     {"check", "--max-errors", "0", "bad.src", "missing.src", "help.hlp", "many.src"})
                     .err);
  // One line each for bad.src, missing.src and help.hlp, 3000 for many.src and one for the
  // summary: 3004 in all.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3 + 3000 + 1);
  // Fewer than 300 writes for 3000 findings means that ten or more go out together on average.
  // Whole lines alone could also be had with a write for each, so this is tested apart.
  EXPECT_LT(recorder.pieces.size(), 3000u / 10) << "one write a finding, or more";
}

TEST(CheckCommand, UsageErrorsAndUnreadableFilesAreStatusTwo) {
  ScratchDir dir;
  write_file_bytes("bad.src", "\\#A\n\x94Nowhere\x95\n\x0c");
  // No file to check is a usage error, not a check that found nothing.
  EXPECT_EQ(tqtool_test::run_tool({"check"}).status, tqtool::ExitStatus::usage_error);
  EXPECT_EQ(tqtool_test::run_tool({"check", "--strict", "bad.src"}).status, tqtool::ExitStatus::usage_error);
  // The file that is not there comes first, so this also shows that the run goes on after it. The
  // status stays that of the unreadable file although bad.src has an error of its own.
  auto missing = tqtool_test::run_tool({"check", "missing.src", "bad.src"});
  EXPECT_EQ(missing.status, tqtool::ExitStatus::usage_error);
  EXPECT_NE(missing.err.find("tqtool: cannot read missing.src: No such file or directory\n"),
            std::string::npos);
  EXPECT_NE(missing.err.find("bad.src:2:1: error:"), std::string::npos)
      << "the other files are still checked";
  // A directory exists, so it is not reported as missing; the system's own words for the failure
  // are passed on.
  auto directory = tqtool_test::run_tool({"check", "."});
  EXPECT_EQ(directory.status, tqtool::ExitStatus::usage_error);
  EXPECT_NE(directory.err.find("Is a directory"), std::string::npos);
  // A help file where its source was meant.
  std::vector<std::uint8_t> help = compile_help_source("\\#A\nx\n\x0c");
  // The compiled bytes are copied by range because a help file holds zero bytes, which must reach
  // the disk too.
  write_file_bytes("help.hlp", std::string(help.begin(), help.end()));
  auto compiled = tqtool_test::run_tool({"check", "help.hlp"});
  EXPECT_EQ(compiled.status, tqtool::ExitStatus::usage_error);
  EXPECT_EQ(compiled.err, "tqtool: help.hlp is a help file, not a help source ('tqtool dump' shows it)\n");
  // A name that looks like an option, after "--".
  write_file_bytes("-h", "\\#A\nx\n\x0c");
  // Before "--" the same word is the option for the header, as in the test of the bundled example,
  // and no file would be left to check. Here it names the clean source just written, so the run
  // succeeds.
  EXPECT_EQ(tqtool_test::run_tool({"check", "--", "-h"}).status, tqtool::ExitStatus::success);
}

}  // namespace
