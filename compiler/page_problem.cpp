/*
 * Words the report of a page that failed to compile: problem_of sorts the result,
 * page_problem_line makes the text.
 */
#include "compiler/page_problem.h"

#include "format/help_format.h"

namespace tqc {

PageProblem problem_of(PageResult result) {
  // Any other result, not just PAGE_TOO_LONG, ends as too_long, so only failed results belong
  // here.
  return result == PAGE_NUL_BYTE   ? PageProblem::unknown_code
         : result == PAGE_UNCLOSED ? PageProblem::unclosed
                                   : PageProblem::too_long;
}

std::string page_problem_line(PageProblem problem, unsigned page, unsigned line) {
  std::string head = "Problem: page " + std::to_string(page);
  switch (problem) {
    case PageProblem::unknown_code:
      return head + "   line " + std::to_string(line) + " has unknown code.";
    case PageProblem::unclosed:
      return head + "   line " + std::to_string(line);
    case PageProblem::too_long:
      return head + " is too long.";
    case PageProblem::too_many_pages:
      // Pages count from 0, so the first one refused has the number MAX_HELP_PAGES itself.
      return head + " is one too many (" + std::to_string(MAX_HELP_PAGES) + " at most).";
  }
  return head;
}

}  // namespace tqc
