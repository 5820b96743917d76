// tqtool's own command line: the overview, each subcommand's help, the
// version and the usage errors.
#include <gtest/gtest.h>

#include <string>

#include "tests/tqtool/tool_test_support.h"
#include "tq_version.h"
#include "tqtool/subcommand_table.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;

// Passes argument lists to run_tool and checks the status and the text in out and err that come
// back. Two of the tests walk subcommand_table(), so a subcommand added there is covered without a
// change here. Requests for help or the version must succeed with their text in out, while usage
// errors must leave out empty and explain themselves in err.
TEST(CommandLine, OverviewListsEverySubcommandWithItsSummary) {
  auto result = run_tool({"--help"});
  EXPECT_EQ(result.status, ExitStatus::success);
  EXPECT_TRUE(result.err.empty());
  // rfind with position 0 can match only at the very start, so 0 means the output begins with this
  // text and npos that it does not.
  EXPECT_EQ(result.out.rfind("usage: tqtool SUBCOMMAND", 0), 0u) << result.out;
  for (const tqtool::Subcommand* subcommand : tqtool::subcommand_table()) {
    std::string line = "  " + std::string(subcommand->name);
    auto at = result.out.find(line);
    ASSERT_NE(at, std::string::npos) << subcommand->name;
    auto end = result.out.find('\n', at);
    // Searching only from the name to its line end keeps a summary printed beside another
    // subcommand from passing.
    EXPECT_NE(result.out.substr(at, end - at).find(subcommand->summary), std::string::npos)
        << subcommand->name;
  }
  EXPECT_EQ(run_tool({"help"}).out, result.out);
}

TEST(CommandLine, EachSubcommandHasItsHelpTwoWays) {
  for (const tqtool::Subcommand* subcommand : tqtool::subcommand_table()) {
    std::string name(subcommand->name);
    auto by_help = run_tool({"help", name});
    EXPECT_EQ(by_help.status, ExitStatus::success) << name;
    EXPECT_EQ(by_help.out.rfind("usage: tqtool " + name, 0), 0u) << by_help.out;
    // back() on an empty string is undefined, so this has to stop the test first.
    ASSERT_FALSE(by_help.out.empty());
    EXPECT_EQ(by_help.out.back(), '\n') << name;
    EXPECT_FALSE(subcommand->summary.empty()) << name;
    auto by_option = run_tool({name, "--help"});
    EXPECT_EQ(by_option.status, ExitStatus::success) << name;
    EXPECT_EQ(by_option.out, by_help.out) << name;
  }
}

TEST(CommandLine, VersionIsTheProjectsVersion) {
  auto result = run_tool({"--version"});
  EXPECT_EQ(result.status, ExitStatus::success);
  EXPECT_EQ(result.out, std::string("tqtool ") + tq_version + "\n");
  EXPECT_TRUE(result.err.empty());
}

TEST(CommandLine, UsageErrorsAreStatusTwoOnStandardError) {
  // The braces in cases initialize this aggregate directly, which keeps each list's backing array
  // alive as long as cases; args assigned from a temporary list later would dangle.
  struct Case {
    std::initializer_list<std::string_view> args;
    const char* said;
  };
  const Case cases[] = {
      {{}, "usage: tqtool"},
      {{"frobnicate"}, "tqtool: unknown subcommand 'frobnicate'"},
      {{"help", "frobnicate"}, "tqtool: unknown subcommand 'frobnicate'"},
      {{"help", "help", "help"}, "tqtool: help takes one subcommand"},
  };
  for (const Case& c : cases) {
    auto result = run_tool(c.args);
    EXPECT_EQ(result.status, ExitStatus::usage_error) << c.said;
    EXPECT_TRUE(result.out.empty()) << c.said;
    // The text may stand anywhere in err, so further lines around it do not fail the case.
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
  }
}

}  // namespace
