// Help text's directives: filled paragraphs, verbatim lines, the generated
// contents, the language line, and composed accents. Each case is compared
// as the canonical help text of the pages it compiles to, which shows the
// page lines as the help window holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/help_format.h"
#include "format/page_links.h"
#include "format/title_table.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_check.h"
#include "tqtool/help_text_compile.h"

namespace {

using tqtool::help_text_from_content;
using tqtool::help_text_to_source;

// `compiled` is kept beside the text so that a test can also walk the raw page bytes, where links
// are marked by bytes and not by brackets.
struct Pages {
  std::string text;  // the canonical help text of the pages
  std::vector<std::string> diagnostics;
  tqtool::CompiledSource compiled;
};

// Goes the whole way round: help text to tqc source, source to compiled pages, and pages back to
// help text. The diagnostics are those of the first step, under the file name t.tqt. The compile
// is checked with EXPECT because gtest's ASSERT macros need a function that returns void, so a
// failed compile is reported and the text is still returned.
Pages pages_of(const std::string& text) {
  Pages p;
  tqtool::SourceFromText s = help_text_to_source(text);
  for (const auto& d : s.diagnostics) p.diagnostics.push_back(format_text_diagnostic("t.tqt", d));
  p.compiled = tqtool::compile_source_in_memory(s.source);
  EXPECT_EQ(p.compiled.result, tqtool::SourceCompileResult::complete);
  p.text = help_text_from_content(p.compiled.content);
  return p;
}

// A word of exactly n columns, so that a case can land on either side of the 58-column limit.
std::string x(std::size_t n, char c = 'x') { return std::string(n, c); }

// One row of a table: `what` names it in a failure, and `text` is the input. A row that leaves out
// `diagnostics` expects none at all, warnings included.
struct Case {
  const char* what;
  std::string text;
  std::string pages;
  std::vector<std::string> diagnostics = {};
};

// The widths sit at the limit: 29 + 1 + 28 is 58 and stays on one line, 29 + 1 + 29 is 59 and
// breaks. Widths count what is shown: two words of 27 and 28 take 56 columns though their marks
// add 8 characters, and \(41h) counts as the one letter A. A link does not break at its blank:
// after 50 columns "See" would fit, but "See also" needs 59, so all of it moves down. A tab indent
// of 8 and a word of 49 make 57.
const Case FILLING[] = {
    {"off by default", "one\ntwo\n", "one\ntwo\n"},
    {"a paragraph becomes one line", "\\fill\none\n two  three\n", "one two three\n"},
    {"58 columns fit", "\\fill\n" + x(29) + "\n" + x(28, 'y') + "\n", x(29) + " " + x(28, 'y') + "\n"},
    {"59 columns do not", "\\fill\n" + x(29) + "\n" + x(29, 'y') + "\n", x(29) + "\n" + x(29, 'y') + "\n"},
    {"a long paragraph is set in lines", "\\fill\n" + x(30) + " " + x(30) + " " + x(30) + "\n",
     x(30) + "\n" + x(30) + "\n" + x(30) + "\n"},
    {"a blank line parts paragraphs", "\\fill\na\nb\n\nc\nd\n", "a b\n\nc d\n"},
    {"the rest takes the second line's indent", "\\fill\n- item " + x(50) + "\n  more\n",
     "- item " + x(50) + "\n  more\n"},
    {"the first line keeps its indent", "\\#T\n\\fill\n    Indented " + x(45) + "\nrest\n",
     "\\#T\n    Indented " + x(45) + "\nrest\n"},
    {"a tab indent counts 8 columns", "\\fill\n\tx\n\ty " + x(49) + "\n",
     "        x y\n        " + x(49) + "\n"},
    {"an indented block after a blank line is kept", "\\fill\na\nb\n\n  code  one\n  code\ttwo\n\nc\nd\n",
     "a b\n\n  code  one\n  code  two\n\nc d\n"},
    {"box-drawing lines are kept and part paragraphs", "\\fill\na\nb\n\u250c\u2500\u2510\nc\nd\n",
     "a b\n\u250c\u2500\u2510\nc d\n"},
    {"verbatim lines are kept", "\\fill\na\n\\verbatim\nb\nc\n\\endverbatim\nd\ne\n", "a\nb\nc\nd e\n"},
    {"a link is moved whole", "\\fill\n" + x(50) + " [[See also]]\n", x(50) + "\n[[See also]]\n"},
    {"a link over a line end is joined", "\\fill\n[[See\nalso]] x\n", "[[See also]] x\n"},
    {"a link with text around is one word", "\\fill\n" + x(53) + " ([[See]]),\n", x(53) + "\n([[See]]),\n"},
    {"marks take no columns", "\\fill\n**" + x(27) + "** [[" + x(28) + "]]\n",
     "**" + x(27) + "** [[" + x(28) + "]]\n"},
    {"emphasis goes on over the line end", "\\fill\n" + x(52) + " **one two**\n",
     x(52) + " **one**\n**two**\n"},
    {"escapes take one column", "\\fill\n" + x(50) + " \\[\\]\\(41h)\\\\ab\n", x(50) + " []A\\ab\n"},
    {"a word wider than a line stands alone",
     "\\fill\na " + x(60) + " b\n",
     "a\n" + x(60) + "\nb\n",
     {"t.tqt:2:3: warning: this word is 60 columns wide and does not fit in the 58 columns of a filled line: "
      "it stands whole on a row of its own [long-word]"}},
    {"filling goes on over pages to the end", "\\fill\na\nb\n\\page\nc\nd", "a b\n\\page\nc d\n"},
    {"\\nofill ends it", "\\fill\na\nb\n\\nofill\nc\nd\n", "a b\nc\nd\n"},
    {"directive lines give no line", "a\n\\fill\n\\nofill\nb\n", "a\nb\n"},
    {"a title line is kept", "\\fill\n\\#Title\na\nb\n", "\\#Title\na b\n"},
    {"an emphasis mark left open stays an error",
     "\\fill\n**a\nb\n",
     "",
     {"t.tqt:2:1: error: '**' is not closed on its line [unclosed-mark]"}},
    {"a directive with a blank beside it is text",
     "\\fill \na\n",
     "\\\\fill \na\n",
     {"t.tqt:1:1: warning: this line is text: only a line that starts with '\\fill' in its first column is "
      "read "
      "as the directive [directive]"}},
    {"verbatim not ended",
     "\\verbatim\na\n",
     "a\n",
     {"t.tqt:1:1: error: '\\verbatim' is not ended by a line '\\endverbatim' [verbatim]"}},
    {"end of verbatim without a start",
     "a\n\\endverbatim\n",
     "a\n",
     {"t.tqt:2:1: error: '\\endverbatim' ends no '\\verbatim' [verbatim]"}},
};

// Converts the row's text here first, so that the diagnostics of a text with errors can be
// compared without compiling it. Only a text without errors goes on to pages_of, which converts it
// a second time.
TEST(HelpTextFill, SetsParagraphsInLinesOfAtMost58Columns) {
  for (const Case& c : FILLING) {
    SCOPED_TRACE(c.what);
    tqtool::SourceFromText s = help_text_to_source(c.text);
    std::vector<std::string> diagnostics;
    for (const auto& d : s.diagnostics) diagnostics.push_back(format_text_diagnostic("t.tqt", d));
    EXPECT_EQ(diagnostics, c.diagnostics);
    // A row whose text has an error ends here, so its `pages` is never compared, whatever it
    // holds.
    if (s.has_errors()) continue;
    EXPECT_EQ(pages_of(c.text).text, c.pages);
  }
}

// The text written from a filled source holds the lines as filled, and it
// gives the same source again, byte for byte.
TEST(HelpTextFill, TextOfAFilledSourceGivesTheSameSource) {
  // Brings together what filling treats differently: a paragraph long enough to break, emphasis
  // and a link inside it, a hanging indent, an indented block kept as written, and a verbatim
  // part. The title of the second page is the target of the link on the first.
  std::string text =
      "\\$Help\n\\#One\n\\fill\nA first paragraph of several words that go on for more "
      "than one line, with [[a link]] in it,\n**emphasis that runs over** the end of a "
      "line and\n  a hanging indent.\n\n  kept  as\n  written\n\\page\n\\#a link\n\\verbatim\n"
      "verbatim   line\n\\endverbatim\n\\fill\nline\n";
  tqtool::SourceFromText source = help_text_to_source(text);
  ASSERT_TRUE(source.diagnostics.empty());
  tqtool::CompiledSource compiled = tqtool::compile_source_in_memory(source.source);
  ASSERT_EQ(compiled.result, tqtool::SourceCompileResult::complete);
  std::string written = help_text_from_content(compiled.content);
  // The written text must stand without the directive. If it were still there, the next conversion
  // would fill the lines again, and equal sources would not show that the lines were written as
  // already set.
  EXPECT_EQ(written.find("\\fill"), std::string::npos);
  tqtool::SourceFromText again = help_text_to_source(written);
  EXPECT_TRUE(again.diagnostics.empty());
  // Comparing sources and not pages also catches a difference that compiling would hide, such as
  // another way to write the same character.
  EXPECT_EQ(again.source, source.source);
}

// A page line that reads as a directive is written with its backslash doubled.
TEST(HelpTextFill, PageLinesThatLookLikeDirectivesAreWrittenEscaped) {
  // The last two entries are no directives, because of the blank before or after, but they are
  // close enough to one that they are tried as well.
  for (const char* line : {"\\fill", "\\nofill", "\\verbatim", "\\endverbatim", "\\contents", "\\contents 2-",
                           "\\lang fr", " \\fill", "\\fill "}) {
    SCOPED_TRACE(line);
    // This is source for tqc and not help text: the page is ended by a form feed, not by a \page
    // line.
    std::string source = std::string(line) + "\nx\f";
    // The source's backslash is doubled, so that tqc shows one.
    source.replace(source.find('\\'), 1, "\\\\");
    // Starts from the source, so the page is known to hold the line as plain text before any help
    // text is written from it.
    tqtool::CompiledSource compiled = tqtool::compile_source_in_memory(source);
    ASSERT_EQ(compiled.result, tqtool::SourceCompileResult::complete);
    std::string text = help_text_from_content(compiled.content);
    tqtool::SourceFromText again = help_text_to_source(text);
    // If the written line were read as a directive, it would give no page line or an error, and
    // the source would lack it. The x after it keeps the page from being empty in that case.
    EXPECT_EQ(again.source, source) << text;
  }
}

// Four pages, of which the third has no title, so a list on page 0 can hold two links. The
// brackets and the asterisk in a title test that they do not end or mark the link made from it.
const std::string THREE_PAGES =
    "\\#Index\n\\contents\n\\page\n\\#First [x] *\nb\n\\page\nno title\n\\page\n\\#Last\nd\n";

// Pages are counted from 0, and the page that holds the list is left out of it. With pages A to D,
// "2-" gives C and D, "1-2" gives B and C, and "-1" gives A and B. The links stay one to a line
// even under \fill, where ordinary lines would be joined. A page with nothing but a title comes
// back with an empty line below it.
const Case CONTENTS[] = {
    {"every other page with a title, in file order", THREE_PAGES,
     "\\#Index\n[[First [x] *]]\n[[Last]]\n\\page\n\\#First [x] *\nb\n\\page\nno "
     "title\n\\page\n\\#Last\nd\n"},
    {"from a page on", "\\#A\na\n\\page\n\\#B\n\\contents 2-\nb\n\\page\n\\#C\n\\page\n\\#D\n",
     "\\#A\na\n\\page\n\\#B\n[[C]]\n[[D]]\nb\n\\page\n\\#C\n\n\\page\n\\#D\n\n"},
    {"a range and one page", "\\#A\n\\contents 1-2\n\\contents 3\n\\page\n\\#B\n\\page\n\\#C\n\\page\n\\#D\n",
     "\\#A\n[[B]]\n[[C]]\n[[D]]\n\\page\n\\#B\n\n\\page\n\\#C\n\n\\page\n\\#D\n\n"},
    {"up to a page", "\\#A\n\\page\n\\#B\n\\page\n\\#C\n\\contents -1\n",
     "\\#A\n\n\\page\n\\#B\n\n\\page\n\\#C\n[[A]]\n[[B]]\n"},
    {"not filled", "\\fill\n\\#A\n\\contents\n\\page\n\\#B\n\\page\n\\#C\n",
     "\\#A\n[[B]]\n[[C]]\n\\page\n\\#B\n\n\\page\n\\#C\n\n"},
    {"no page in the range",
     "\\#A\n\\contents 5-\nx\n",
     "\\#A\nx\n",
     {"t.tqt:2:1: warning: '\\contents' lists no page: no other page with a title is in its range "
      "[contents]"}},
    {"a range it cannot read",
     "\\#A\n\\contents 2-1\nx\n",
     "",
     {"t.tqt:2:1: error: '\\contents' takes no range or one such as 2, 2-, 2-5 or -5 (pages counted from "
      "0) [contents]"}},
    {"a range of something else",
     "\\#A\n\\contents two\nx\n",
     "",
     {"t.tqt:2:1: error: '\\contents' takes no range or one such as 2, 2-, 2-5 or -5 (pages counted from "
      "0) [contents]"}},
};

// Works through its table as the filling test does, diagnostics first and pages after.
TEST(HelpTextContents, ListsThePagesAsLinksToTheirTitles) {
  for (const Case& c : CONTENTS) {
    SCOPED_TRACE(c.what);
    tqtool::SourceFromText s = help_text_to_source(c.text);
    std::vector<std::string> diagnostics;
    for (const auto& d : s.diagnostics) diagnostics.push_back(format_text_diagnostic("t.tqt", d));
    EXPECT_EQ(diagnostics, c.diagnostics);
    // A range that lists no page is a warning, so that row goes on to have its pages compared with
    // the \contents line gone. The two ranges that cannot be read are errors and stop here.
    if (s.has_errors()) continue;
    EXPECT_EQ(pages_of(c.text).text, c.pages);
  }
}

// Each link of a generated contents leads to its page, whatever its title holds.
TEST(HelpTextContents, EveryLinkLeadsToItsPage) {
  std::string text = "\\#Contents\n\\contents\n";
  // Titles that would break a link if they were copied into it as they are: a backslash, both
  // kinds of link brackets, an emphasis mark, characters given by their hex code, and a run of
  // blanks.
  std::vector<std::string> titles = {"a\\b", "[[x]]", "{{y}} **", "\u00e9\u263a\\(FFh)", "a   b", "\\(41h)"};
  for (const std::string& t : titles) text += "\\page\n\\#" + t + "\nx\n";
  Pages p = pages_of(text);
  // Has to stop the test on failure, since page 0 is read below and the expected targets count on
  // one page for each title after it.
  ASSERT_EQ(p.compiled.content.pages.size(), titles.size() + 1);
  // The table of titles is built by hand from the compiled pages. string::copy writes no
  // terminating zero, so the copy stops one short of the array and leaves the last byte as the
  // vector made it.
  std::vector<PageEntry> index(p.compiled.content.pages.size());
  for (std::size_t n = 0; n < index.size(); ++n)
    p.compiled.content.pages[n].title.copy(index[n].title, sizeof index[n].title - 1);
  const std::vector<std::uint8_t>& contents = p.compiled.content.pages[0].text;
  std::vector<std::size_t> targets;
  for (std::size_t i = 0; i < contents.size(); ++i)
    if (is_link_start(contents[i])) {
      // The link's text begins after its start byte, hence i + 1. It is looked up by title, and
      // the result is a page number.
      auto target = TitleTable(index).link_target(page_link_text(contents, i + 1));
      ASSERT_TRUE(target.has_value()) << page_link_text(contents, i + 1);
      targets.push_back(*target);
    }
  // The six titles are on pages 1 to 6, and the list keeps their order. A link that is missing,
  // doubled or out of order changes the vector, so this checks the number of links as well.
  EXPECT_EQ(targets, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));
}

TEST(HelpTextContents, MakingItsPageTooLongIsAnErrorAtItsLine) {
  std::string filler;
  for (int n = 0; n < 332; ++n) filler += x(59) + "\n";  // 60 bytes a line
  std::string text = "\\#Index\n" + filler + "\\contents\n";
  for (int n = 0; n < 30; ++n) text += "\\page\n\\#Page " + std::to_string(n) + "\n";
  // First shows that the page compiles when the text is cut off before \contents, so the error
  // below can come only from the list.
  tqtool::SourceFromText without = help_text_to_source(text.substr(0, text.find("\\contents")));
  ASSERT_EQ(tqtool::compile_source_in_memory(without.source).result, tqtool::SourceCompileResult::complete);
  tqtool::SourceFromText s = help_text_to_source(text);
  ASSERT_EQ(s.diagnostics.size(), 1u);
  EXPECT_EQ(format_text_diagnostic("t.tqt", s.diagnostics[0]),
            "t.tqt:334:1: error: the contents make page 0 too long: tqc compiles a page of up to 20000 bytes "
            "[page-too-long]");
  EXPECT_EQ(s.contents_too_long_page, 0);
  // The check says so once, at the same line.
  std::vector<tqtool::Diagnostic> checked = tqtool::check_help_text(
      {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, tqtool::CheckOptions{});
  // Warnings are left out, as the check may have other remarks on such a text. Here the error must
  // appear exactly once.
  std::vector<std::string> errors;
  for (const tqtool::Diagnostic& d : checked)
    if (d.severity == tqtool::Severity::error)
      errors.push_back(std::to_string(d.position.line) + ": " + d.text);
  EXPECT_EQ(errors, std::vector<std::string>{
                        "334: the contents make page 0 too long: tqc compiles a page of up to 20000 bytes"});
}

// Many pages that each list all others: the lists stop at the first that
// does not fit its page, instead of growing with the square of the pages.
TEST(HelpTextContents, AListPastTheLongestPageIsNotMade) {
  // Counting from 1000 gives every number four digits, so each title is 32 bytes. A list of the
  // 1499 other pages takes at least 33 bytes a line, over 49000 in all, and so the first page is
  // already too long.
  std::string text;
  for (int n = 0; n < 1500; ++n)
    text += "\\#" + std::string(28, 'p') + std::to_string(1000 + n) + "\n\\contents\n\\page\n";
  tqtool::SourceFromText s = help_text_to_source(text);
  // Every page has a list that would not fit, yet one diagnostic is expected, for page 0.
  ASSERT_EQ(s.diagnostics.size(), 1u);
  EXPECT_EQ(format_text_diagnostic("t.tqt", s.diagnostics[0]),
            "t.tqt:2:1: error: the contents make page 0 too long: tqc compiles a page of up to 20000 bytes "
            "[page-too-long]");
  // Allows 40 bytes a page for its title and end, and one longest page for a list, 80000 in all.
  // Complete lists on all 1500 pages would take more than 74 million bytes.
  EXPECT_LT(s.source.size(), 1500u * 40 + 20000u);
}

// The line may stand below other text, gives no page line, and leaves `lang` empty when there is
// none.
TEST(HelpTextLanguage, IsReadFromItsLine) {
  EXPECT_EQ(help_text_to_source("\\lang fr\nx\n").lang, "fr");
  EXPECT_EQ(help_text_to_source("x\n\\lang pt-BR\n").lang, "pt-BR");
  EXPECT_EQ(help_text_to_source("x\n").lang, "");
  EXPECT_EQ(pages_of("\\lang de\nx\n").text, "x\n");
  // In turn: no code at all, a digit at the start, an underscore in place of the hyphen, too many
  // letters, and a hyphen with nothing after it.
  for (const char* bad : {"\\lang", "\\lang 1x", "\\lang fr_FR", "\\lang toolonglanguage", "\\lang fr-"}) {
    SCOPED_TRACE(bad);
    tqtool::SourceFromText s = help_text_to_source(std::string(bad) + "\nx\n");
    ASSERT_EQ(s.diagnostics.size(), 1u);
    EXPECT_EQ(s.diagnostics[0].message, "'\\lang' takes a language code such as en, fr or pt-BR");
  }
  tqtool::SourceFromText twice = help_text_to_source("\\lang fr\n\\lang de\n");
  ASSERT_EQ(twice.diagnostics.size(), 1u);
  EXPECT_EQ(format_text_diagnostic("t.tqt", twice.diagnostics[0]),
            "t.tqt:2:1: error: a second '\\lang' line: the language is named on line 1 [lang]");
  // The second line is refused and does not replace the language already read.
  EXPECT_EQ(twice.lang, "fr");
}

// A letter and a combining mark after it are the composed letter; a mark
// that composes with nothing there stays an error.
TEST(HelpTextComposition, CombiningMarksComposeBeforeTheGlyphLookUp) {
  // In the expected sources an accented character is one byte between two E1h bytes, plain letters
  // stand as they are, and a form feed ends the page. Composing comes before the glyph look-up, so
  // o with U+030B is reported as the composed U+0151, at the column of the letter. Columns count
  // the characters as typed: in e, U+0301, U+2603 the last is at column 3, although the first two
  // become one.
  const struct {
    const char* what;
    std::string text;
    std::string source;
    std::vector<std::string> diagnostics;
  } cases[] = {
      {"e and acute", "e\u0301t\u00e9", "\xE1\x82\xE1t\xE1\x82\xE1\f", {}},
      {"capitals, ring, tilde, cedilla",
       "E\u0301A\u030AN\u0303C\u0327",
       "\xE1\x90\xE1\xE1\x8F\xE1\xE1\xA5\xE1\xE1\x80\xE1\f",
       {}},
      {"the angstrom and ohm signs", "\u212B\u2126", "\xE1\x8F\xE1\xE1\xEA\xE1\f", {}},
      {"composes in a title", "\\#Caf\u0065\u0301\n", "\\#Caf\xE1\x82\xE1\n\f", {}},
      {"a mark after a blank",
       "a \u0301",
       "a \f",
       {"t.tqt:1:3: error: '\u0301' (U+0301) has no glyph in the PC character set [no-glyph]"}},
      {"a letter without a glyph",
       "o\u030B",
       "\f",
       {"t.tqt:1:1: error: '\u0151' (U+0151) has no glyph in the PC character set [no-glyph]"}},
      {"columns count the mark",
       "e\u0301\u2603",
       "\xE1\x82\xE1\f",
       {"t.tqt:1:3: error: '\u2603' (U+2603) has no glyph in the PC character set [no-glyph]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tqtool::SourceFromText s = help_text_to_source(c.text);
    // Compared for rows with errors too: a character without a glyph is left out and the rest is
    // kept, so "a", a blank and a lone mark give "a", the blank and the form feed.
    EXPECT_EQ(s.source, c.source);
    std::vector<std::string> diagnostics;
    for (const auto& d : s.diagnostics) diagnostics.push_back(format_text_diagnostic("t.tqt", d));
    EXPECT_EQ(diagnostics, c.diagnostics);
  }
}

}  // namespace
