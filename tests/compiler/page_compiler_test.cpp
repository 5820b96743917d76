#include <gtest/gtest.h>

#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

TEST(CompilerSupportTest, SingleFormFeedGivesTheSmallestHelpFile) {
  std::vector<std::uint8_t> file = compile_help_source("\x0c");
  ASSERT_EQ(file.size(), 105u);
  EXPECT_TRUE(help_file_invariants_hold(file));
}
