// A help source compiled in memory, page by page, exactly as tqc compiles
// it (the same page compiler, the same reading in whole or in loads, the
// same end), without any file: what `tqtool text` turns into help text.
#pragma once

#include <string_view>

#include "tqtool/help_text.h"

namespace tqtool {

enum class SourceCompileResult : std::uint8_t { complete, nul_byte, unclosed, too_long, too_many_pages };

struct CompiledSource {
  SourceCompileResult result = SourceCompileResult::complete;
  HelpContent content;        // the pages compiled, the failing page last
  unsigned problem_page = 0;  // where the compile stopped, when it did not complete
  unsigned problem_line = 0;  // the page text line, from 1
};

CompiledSource compile_source_in_memory(std::string_view source);

// What tqc prints for a compile that stops, without its line end.
std::string compile_problem_text(const CompiledSource& compiled);

}  // namespace tqtool
