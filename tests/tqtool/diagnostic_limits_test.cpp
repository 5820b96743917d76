// Many findings give a bounded number of lines: ten warnings of a kind and
// a count of the rest, errors up to --max-errors and a line that says the
// check stopped; -W leaves a kind out or shows it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;

// Counts newline characters, so a last line without one is not counted; the totals below rely on
// each line of output ending in a newline.
std::size_t lines_of(const std::string& s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

std::size_t count_of(const std::string& s, const std::string& part) {
  std::size_t n = 0;
  // Each search starts one past the last match, not past its end, so overlapping matches would
  // count too. The markers passed in this file cannot overlap themselves.
  for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

std::string repeated(const std::string& line, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += line;
  return s;
}

// One run of `check`: the input, its options and the output wanted. The table fills the fields by
// position, so a new field or another order means changing each row.
struct Case {
  const char* what;
  const char* file;
  std::string bytes;
  std::vector<std::string_view> options;
  // How many lines carry ": error: " or ": warning: ", after the limits have cut them.
  std::size_t shown;      // diagnostic lines
  // Empty when nothing was cut, as with --max-errors=0 or when three errors stay below the limit.
  std::string summaries;  // the lines after them, before the count
  std::string count;
  ExitStatus status;
};

TEST(DiagnosticLimits, ManyFindingsGiveBoundedLinesAndASummary) {
  // One tab to a line gives 500 warnings: 10 are shown and 490 are left for the summary.
  const std::string tabs = "\\#A\n" + repeated("x\ty\n", 500) + "\x0c";
  // No page is titled N, so each of the 500 lines holds one link error.
  const std::string links = "\\#A\n" + repeated("\x94N\x95\n", 500) + "\x0c";
  const std::string nbsp_text = repeated("a\u00a0b\n", 228);
  const std::string bad_text = repeated("a\xff\n", 5000);
  // 12 tab warnings and 3 link errors. With both kinds on, 10 + 3 = 13 lines are shown, "2 more"
  // stands for the other tabs, and the count still says 12 warnings.
  const std::string mixed = "\\#A\n" + repeated("x\ty\n", 12) + repeated("\x94N\x95\n", 3) + "\x0c";
  const Case cases[] = {
      {"warnings of one kind",
       "tabs.src",
       tabs,
       {},
       10,
       "tabs.src: \u2026 and 490 more [tab]\n",
       "0 errors, 500 warnings\n",
       ExitStatus::success},
      {"errors past the most",
       "links.src",
       links,
       {},
       100,
       "links.src: stopped after 100 errors (--max-errors)\n",
       "100 errors, 0 warnings\n",
       ExitStatus::found_errors},
      {"a smaller most",
       "links.src",
       links,
       {"--max-errors", "3"},
       3,
       "links.src: stopped after 3 errors (--max-errors)\n",
       "3 errors, 0 warnings\n",
       ExitStatus::found_errors},
      {"no limit",
       "links.src",
       links,
       {"--max-errors=0"},
       500,
       "",
       "500 errors, 0 warnings\n",
       ExitStatus::found_errors},
      {"help text warnings",
       "nbsp.tqt",
       nbsp_text,
       {},
       10,
       "nbsp.tqt: \u2026 and 218 more [nbsp]\n",
       "0 errors, 228 warnings\n",
       ExitStatus::success},
      {"help text errors",
       "bad.tqt",
       bad_text,
       {},
       100,
       "bad.tqt: stopped after 100 errors (--max-errors)\n",
       "100 errors, 0 warnings\n",
       ExitStatus::found_errors},
      {"a kind left out",
       "mixed.src",
       mixed,
       {"-W", "no-tab"},
       3,
       "",
       "3 errors, 0 warnings\n",
       ExitStatus::found_errors},
      {"a kind left out and shown again",
       "mixed.src",
       mixed,
       {"-Wno-tab", "-W", "tab"},
       13,
       "mixed.src: \u2026 and 2 more [tab]\n",
       "3 errors, 12 warnings\n",
       ExitStatus::found_errors},
      {"every error kind left out",
       "mixed.src",
       mixed,
       {"-W", "no-link-no-page", "-W", "no-tab"},
       0,
       "",
       "",
       ExitStatus::success},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, since several cases write the same file name with their own
    // options.
    ScratchDir dir;
    write_file_bytes(c.file, c.bytes);
    std::vector<std::string_view> args = {"check"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.file);
    auto run = tqtool_test::run_tool_args(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string expected_tail = c.summaries + c.count;
    // Must stop the test here: with output shorter than the tail, the unsigned subtraction below
    // would wrap and substr would throw.
    ASSERT_GE(run.err.size(), expected_tail.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - expected_tail.size()), expected_tail) << run.err;
    // The tail alone would let extra lines before it pass. The first case must have 10 + 2 = 12
    // lines; the last has an empty tail, which matches anything, so only this sum proves that
    // nothing was printed.
    EXPECT_EQ(lines_of(run.err), c.shown + lines_of(expected_tail)) << run.err;
    // Summary and count lines hold neither marker, so this counts the findings alone.
    EXPECT_EQ(count_of(run.err, ": error: ") + count_of(run.err, ": warning: "), c.shown);
  }
}

// Links are checked as the pages are read, against the titles of every
// page: a link to a later page leads there, and the errors kept are the
// first of the source, whatever their kind.
TEST(DiagnosticLimits, TheErrorsKeptAreTheFirstOfTheSource) {
  ScratchDir dir;
  std::string source =
      "\\#A\n\x94"
      "B\x95\n\x94N\x95\n\x94M\x95\n\x0c\\#B\nx";
  source += '\0';
  source += "y\n\x0c";
  write_file_bytes("order.src", source);
  auto run =
      tqtool_test::run_tool_args(std::vector<std::string_view>{"check", "--max-errors", "2", "order.src"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_EQ(run.err,
            "order.src:3:1: error: link \"N\" leads to no page [link-no-page]\n"
            "order.src:4:1: error: link \"M\" leads to no page [link-no-page]\n"
            "order.src: stopped after 2 errors (--max-errors)\n"
            "2 errors, 0 warnings\n");
  // Without the limit the zero byte comes third, after N and M. It is of another kind and on a
  // later page, so a limit of 2 must drop it and keep the two links.
  run = tqtool_test::run_tool_args(std::vector<std::string_view>{"check", "order.src"});
  EXPECT_EQ(count_of(run.err, ": error: "), 3u) << run.err;
  EXPECT_EQ(count_of(run.err, "link \"B\""), 0u) << run.err;
  EXPECT_NE(run.err.find("order.src:6:2: error: zero byte"), std::string::npos) << run.err;
}

TEST(DiagnosticLimits, SrcIsBoundedToo) {
  ScratchDir dir;
  write_file_bytes("bad.tqt", repeated("a\xff\n", 5000));
  auto run = run_tool({"src", "bad.tqt", "-o", "-"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  // 100 errors and the line that says it stopped; unlike `check`, `src` adds no count of errors
  // and warnings.
  EXPECT_EQ(lines_of(run.err), 101u) << run.err;
  EXPECT_NE(run.err.find("bad.tqt: stopped after 100 errors (--max-errors)\n"), std::string::npos);
  // No part of the source may come out when the text has errors.
  EXPECT_EQ(run.out, "");
}

TEST(DiagnosticLimits, BadOptionsAreUsageErrors) {
  ScratchDir dir;
  write_file_bytes("a.src", "\\#A\nx\n\x0c");
  // An unknown kind, a limit that is no number, a limit with its value missing at the end, and an
  // unknown kind given to `src`.
  for (auto args : {std::vector<std::string_view>{"check", "-W", "no-such-kind", "a.src"},
                    std::vector<std::string_view>{"check", "--max-errors", "many", "a.src"},
                    std::vector<std::string_view>{"check", "a.src", "--max-errors"},
                    std::vector<std::string_view>{"src", "-W", "nope", "a.tqt"}}) {
    auto run = tqtool_test::run_tool_args(args);
    EXPECT_EQ(run.status, ExitStatus::usage_error) << args[1];
  }
  // The message names the kind without its "no-" prefix, so it says 'such-kind' and not the whole
  // argument.
  EXPECT_NE(
      run_tool({"check", "-W", "no-such-kind", "a.src"}).err.find("unknown diagnostic kind 'such-kind'"),
      std::string::npos);
}

// A line far longer than the check reads of a page is said to be more than
// what was counted of it.
TEST(DiagnosticLimits, ALineCountedInPartIsMoreThanItsCount) {
  ScratchDir dir;
  // Three million columns, to go past what is counted of one line. The test looks only for the
  // words "more than", so it does not depend on where counting ends.
  write_file_bytes("wide.src", "\\#A\n" + std::string(3'000'000, 'x') + "\n\x0c");
  auto run = run_tool({"check", "wide.src"});
  EXPECT_NE(run.err.find("warning: line is more than "), std::string::npos) << run.err;
  // A line counted to its end must give its exact width, here 100, without "more than".
  write_file_bytes("wide.src", "\\#A\n" + std::string(100, 'x') + "\n\x0c");
  EXPECT_NE(run_tool({"check", "wide.src"}).err.find("warning: line is 100 columns wide"), std::string::npos);
}

}  // namespace
