// A help source compiled in memory, page by page, exactly as tqc compiles
// it (the same page compiler, the same reading in whole or in loads, the
// same end), without any file: what `tqtool text` turns into help text.
#pragma once

#include <functional>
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

// With each_page, every page that compiles whole is given to it as soon as
// it is compiled, with its number, instead of being kept in content.pages
// (which then holds only a failing page), so that the pages need not all
// be held at once.
using CompiledPageUse = std::function<void(unsigned page_no, const HelpPageContent& page)>;
CompiledSource compile_source_in_memory(std::string_view source, const CompiledPageUse& each_page = nullptr);

// The same for a source of `size` bytes that is not held whole: `read`
// puts the `length` bytes from `offset` at `into`, a load at a time, and
// returns false when it cannot, which ends the compile with false.
using SourceLoad = std::function<bool(std::size_t offset, std::size_t length, std::uint8_t* into)>;
bool compile_source_in_loads(std::size_t size, const SourceLoad& read, CompiledSource* compiled,
                             const CompiledPageUse& each_page = nullptr);

// What tqc prints for a compile that stops, without its line end.
std::string compile_problem_text(const CompiledSource& compiled);

}  // namespace tqtool
