#include "tqtool/help_text_compile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compiler/compile_driver.h"
#include "compiler/page_compiler.h"
#include "compiler/page_problem.h"
#include "format/help_format.h"

namespace tqtool {

CompiledSource compile_source_in_memory(std::string_view source) {
  CompiledSource compiled;
  std::vector<std::uint8_t> load(tqc::SOURCE_BUFFER_SIZE);
  std::vector<std::uint8_t> page(tqc::PAGE_BUFFER_SIZE);
  char file_title[sizeof HelpHeader::file_title] = {};
  tqc::PageCompiler<> compiler;
  compiler.source_buffer = load.data();
  compiler.page_buffer = page.data();
  compiler.file_title_dest = file_title;

  // A source shorter than this is read whole; a longer one in loads, and a
  // page is always compiled from a load that starts at its first byte
  // (which is what the compiler's reloading comes to).
  const bool whole = source.size() < tqc::CHUNKED_SOURCE_LENGTH;
  std::size_t position = 0;
  if (whole) std::memcpy(load.data(), source.data(), source.size());
  for (unsigned page_no = 0;; ++page_no) {
    if (page_no >= MAX_HELP_PAGES) {
      compiled.result = SourceCompileResult::too_many_pages;
      compiled.problem_page = page_no;
      break;
    }
    std::size_t rest = source.size() - position;
    std::size_t window = whole ? rest : std::min<std::size_t>(rest, tqc::LOAD_LENGTH);
    if (whole) {
      compiler.loaded_length = static_cast<std::uint16_t>(source.size());
      compiler.read_index = static_cast<std::uint16_t>(position);
    } else {
      std::memcpy(load.data(), source.data() + position, window);
      compiler.loaded_length = static_cast<std::uint16_t>(window);
      compiler.read_index = 0;
    }
    compiler.load_end_reached = false;
    PageEntry entry{};
    tqc::PageResult result = compiler.compile_page(&entry);
    if (compiler.load_end_reached && rest > window) result = tqc::PAGE_TOO_LONG;  // longer than one load
    position = whole ? compiler.read_index : position + compiler.read_index;

    HelpPageContent content;
    content.title.assign(entry.title, strnlen(entry.title, sizeof entry.title));
    content.text.assign(page.begin(), page.begin() + entry.length);
    compiled.content.pages.push_back(std::move(content));
    if (result != tqc::PAGE_COMPLETE) {
      compiled.result = result == tqc::PAGE_NUL_BYTE   ? SourceCompileResult::nul_byte
                        : result == tqc::PAGE_UNCLOSED ? SourceCompileResult::unclosed
                                                       : SourceCompileResult::too_long;
      compiled.problem_page = page_no;
      compiled.problem_line = entry.lines;
      break;
    }
    if (source.size() - position < tqc::END_SLACK) break;  // too short to be a page
  }
  compiled.content.file_title.assign(file_title, strnlen(file_title, sizeof file_title));
  return compiled;
}

std::string compile_problem_text(const CompiledSource& compiled) {
  if (compiled.result == SourceCompileResult::complete) return {};
  tqc::PageProblem problem = compiled.result == SourceCompileResult::nul_byte ? tqc::PageProblem::unknown_code
                             : compiled.result == SourceCompileResult::unclosed ? tqc::PageProblem::unclosed
                             : compiled.result == SourceCompileResult::too_long
                                 ? tqc::PageProblem::too_long
                                 : tqc::PageProblem::too_many_pages;
  return tqc::page_problem_line(problem, compiled.problem_page, compiled.problem_line);
}

}  // namespace tqtool
