// The line that tells where a compile stopped, for tqc and for the tools
// that say what tqc would say.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/page_compiler.h"

namespace tqc {

enum class PageProblem : std::uint8_t {
  unknown_code,    // a zero byte (PAGE_NUL_BYTE)
  unclosed,        // a word-processor function code left open (PAGE_UNCLOSED)
  too_long,        // PAGE_TOO_LONG
  too_many_pages,  // the page after the help file's last
};

// The problem of a page whose compile did not complete.
PageProblem problem_of(PageResult result);

// "Problem: page N ..." for the page (from 0) and the page text line of the
// problem (from 1), without a line end.
std::string page_problem_line(PageProblem problem, unsigned page, unsigned line);

}  // namespace tqc
