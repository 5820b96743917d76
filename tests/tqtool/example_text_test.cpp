// The bundled example is written as help text: the help source made from it
// is the one kept beside it, compiles to the same help file, and the text is
// in the canonical form with nothing for the check to say.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"

namespace {

const std::string TEXT = std::string(TQ_EXAMPLES_DIR) + "/tqview.tqt";
const std::string SOURCE = std::string(TQ_EXAMPLES_DIR) + "/tqview.src";

TEST(ExampleText, MakesTheSourceKeptBesideIt) {
  tqtool::SourceFromText made = tqtool::help_text_to_source(read_file_text(TEXT));
  EXPECT_TRUE(made.diagnostics.empty());
  std::vector<std::uint8_t> from_text = compile_help_source(made.source);
  ASSERT_FALSE(from_text.empty());
  EXPECT_TRUE(from_text == compile_help_source(read_file_text(SOURCE)))
      << "examples/tqview.src and examples/tqview.tqt give different help files";
  EXPECT_TRUE(made.source == read_file_text(SOURCE))
      << "examples/tqview.src is not what the help text makes: tqtool src examples/tqview.tqt";
  // And the build made the same.
  EXPECT_TRUE(read_file_text(TQ_EXAMPLE_SOURCE_BUILT) == made.source);
}

TEST(ExampleText, IsCanonicalAndChecksClean) {
  std::string text = read_file_text(TEXT);
  tqtool::CompiledSource compiled =
      tqtool::compile_source_in_memory(tqtool::help_text_to_source(text).source);
  ASSERT_EQ(compiled.result, tqtool::SourceCompileResult::complete);
  EXPECT_EQ(tqtool::help_text_from_content(compiled.content), text);

  auto run = tqtool_test::run_tool({"check", "-h", TEXT});
  EXPECT_EQ(run.status, tqtool::ExitStatus::success);
  EXPECT_EQ(run.err, "");
}

}  // namespace
