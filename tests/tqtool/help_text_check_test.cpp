// tqtool check on help text: every check of a help source, placed in the
// lines and columns (characters) of the help text, and the help text's own
// problems among them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;

struct Case {
  const char* what;
  std::string text;
  std::string err;
};

const Case CASES[] = {
    {"a clean text says nothing",
     "\\#Contents\n\u2554\u2550\u2557 \u263a [[Index]] {{Index}}\t**x** a  \\&  b\n\\page\n\\#Index\nEnd\n",
     ""},
    {"a link that leads nowhere, its column in characters", "\\#Contents\n\u00e9\u00e9 \u2500 [[Indexx]]\n",
     "t.tqt:2:6: error: link \"Indexx\" leads to no page [link-no-page]\n1 error, 0 warnings\n"},
    {"a line too wide, a tab counted as one character", "x\t" + std::string(60, 'y') + "\n",
     // page column 60 is the 52nd y, character 54
     "t.tqt:1:54: warning: line is 68 columns wide; the help window shows 59 [wide-line]\n0 errors, 1 "
     "warning\n"},
    {"help text errors among the checks", "\\#A\n[[B]] \u0142\n\\page\n\\#A\n**open\n",
     "t.tqt:2:1: error: link \"B\" leads to no page [link-no-page]\n"
     "t.tqt:2:7: error: '\u0142' (U+0142) has no glyph in the PC character set [no-glyph]\n"
     "t.tqt:4:1: warning: page 1 has the same title \"A\" as page 0 (line 1): links lead to page 0 only "
     "[duplicate-title]\n"
     "t.tqt:5:1: error: '**' is not closed on its line [unclosed-mark]\n"
     "3 errors, 1 warning\n"},
    {"an unclosed link is one error, not a cascade", "\\#A\nSee [[A now\nmore\n",
     "t.tqt:2:5: error: '[[' is not closed on its line [unclosed-mark]\n1 error, 0 warnings\n"},
    {"a title of three blanks in a row is not offered for the link itself",
     "\\#Foo   bar\nx [[Foo   bar]] y\n",
     "t.tqt:2:3: error: link \"Foo   bar\" leads to no page: three blanks or more in a row in a link are "
     "kept "
     "as a space run, which never matches the blanks of a title; write fewer than three in a row in the link "
     "and the title [link-no-page]\n1 error, 0 warnings\n"},
    {"a link inside emphasis, and the link at the emphasis end that is fine",
     "\\#A\n**see [[A]] now**\n**see [[A]]**\n",
     "t.tqt:2:7: warning: a link inside emphasis ends the emphasis: the text after the link shows plain; end "
     "the "
     "emphasis before the link and start it again after it [link-in-emphasis]\n0 errors, 1 warning\n"},
};

TEST(HelpTextCheck, ReportsInTheLinesAndColumnsOfTheHelpText) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file_bytes("t.tqt", c.text);
    auto run = run_tool({"check", "t.tqt"});
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status,
              c.err.find(": error:") != std::string::npos ? ExitStatus::found_errors : ExitStatus::success);
  }
}

}  // namespace
