// Compiles in one directory at once share the name "TQC_.TMP": real pairs
// of compiles started side by side, many times over, must each give the help
// file of their serial compile, whatever the timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/compile_help_source.h"

namespace {

// A source read in loads, so that two compiles overlap for a while, whose
// every page names the source it comes from.
std::string source_named(const std::string& name) {
  std::string source = "\\$" + name + "\n";
  for (int page = 0; page < 12; ++page) {
    source += "\\#" + name + " page " + std::to_string(page) + "\n";
    for (int line = 0; line < 120; ++line)
      source += "Line " + std::to_string(line) + " of " + name +
                ", \x94"
                "a link\x95 and some more text.\n";
    source += "\f";
  }
  return source;
}

TEST(TemporaryFileRace, ParallelPairsOfCompilesGiveTheirSerialHelpFiles) {
  const std::string first = source_named("First"), second = source_named("Second");
  const std::vector<std::uint8_t> first_help = compile_help_source(first);
  const std::vector<std::uint8_t> second_help = compile_help_source(second);
  ASSERT_FALSE(first_help.empty());
  ASSERT_GE(first.size(), 65300u);
  const std::string wait_line = "Waiting for TQC_.TMP, which another compile is using\n";

  ScratchDir dir;
  write_file_bytes("first.src", first);
  write_file_bytes("second.src", second);
  int waits = 0;
  for (int pair = 0; pair < 50; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    std::remove("first.hlp");
    std::remove("second.hlp");
    Child a({TQC_PATH, "first.src"});
    Child b({TQC_PATH, "second.src"});
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    EXPECT_EQ(a.exit_status(), 0) << a.err();
    EXPECT_EQ(b.exit_status(), 0) << b.err();
    for (const Child* c : {&a, &b}) {
      EXPECT_TRUE(c->err().empty() || c->err() == wait_line) << c->err();
      waits += c->err() == wait_line;
    }
    ASSERT_EQ(read_file_bytes("first.hlp"), first_help);
    ASSERT_EQ(read_file_bytes("second.hlp"), second_help);
    ASSERT_FALSE(file_is_there("TQC_.TMP"));
  }
  RecordProperty("waits", waits);
}

}  // namespace
