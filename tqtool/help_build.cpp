/*
 * Turns a help source or help text into the bytes of a help file, all in memory. The input is
 * checked, converted to a source if it is help text, compiled, then laid out. Each stage that
 * fails returns the build as far as it got, with help_file still empty, which is how built() tells
 * failure.
 */
#include "tqtool/help_build.h"

#include <algorithm>

#include "tqtool/help_file_image.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_check.h"
#include "tqtool/help_text_compile.h"

namespace tqtool {

namespace {

bool is_error(const Diagnostic& d) { return d.severity == Severity::error; }

}  // namespace

HelpBuild build_help(std::string_view name, std::span<const std::uint8_t> input,
                     const CheckOptions& options) {
  HelpBuild build;
  const bool help_text = is_help_text_name(name);
  build.diagnostics = help_text ? check_help_text(input, options) : check_source(input, options);
  // With a budget, it counts what is found, some of which is not kept.
  const bool errors = options.budget != nullptr
                          ? options.budget->errors() > 0
                          : std::any_of(build.diagnostics.begin(), build.diagnostics.end(), is_error);
  if (errors) return build;

  std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
  // Only the source is taken from the conversion; the diagnostics a caller sees are those of the
  // check above.
  build.source = help_text ? help_text_to_source(bytes, false).source : std::string(bytes);
  CompiledSource compiled = compile_source_in_memory(build.source);
  if (compiled.result != SourceCompileResult::complete) {
    build.compile_problem = compile_problem_text(compiled);
    return build;
  }
  build.help_file = help_file_image(compiled.content);
  return build;
}

std::string build_failure_line(std::string_view name, const HelpBuild& build) {
  if (build.built()) return {};
  // Diagnostics that are not errors are skipped, since they did not stop the build.
  auto first = std::find_if(build.diagnostics.begin(), build.diagnostics.end(), is_error);
  if (first != build.diagnostics.end())
    return std::string(name) + ':' + std::to_string(first->position.line) + ':' +
           std::to_string(first->position.column) + ": " + first->text;
  return std::string(name) + ": " + build.compile_problem;
}

}  // namespace tqtool
