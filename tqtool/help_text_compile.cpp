#include "tqtool/help_text_compile.h"

#include <cstring>
#include <span>
#include <vector>

#include "compiler/page_compiler.h"
#include "compiler/page_problem.h"
#include "compiler/page_walk.h"
#include "format/help_format.h"

namespace tqtool {

CompiledSource compile_source_in_memory(std::string_view text) {
  CompiledSource compiled;
  std::span<const std::uint8_t> source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::vector<std::uint8_t> load(tqc::SOURCE_BUFFER_SIZE);
  std::vector<std::uint8_t> page(tqc::PAGE_BUFFER_SIZE);
  char file_title[sizeof HelpHeader::file_title] = {};
  tqc::PageCompiler<> compiler;
  compiler.page_buffer = page.data();
  compiler.file_title_dest = file_title;

  tqc::PageResult result = tqc::PAGE_COMPLETE;
  unsigned lines = 0;
  auto each = [&](unsigned, std::size_t start, std::size_t* end) {
    PageEntry entry{};
    result = tqc::compile_page_in_memory(source, start, compiler, load.data(), &entry, end);
    HelpPageContent content;
    content.title.assign(entry.title, strnlen(entry.title, sizeof entry.title));
    content.text.assign(page.begin(), page.begin() + entry.length);
    compiled.content.pages.push_back(std::move(content));
    lines = entry.lines;
    return result == tqc::PAGE_COMPLETE;
  };
  unsigned page_no = 0;
  tqc::WalkEnd end = tqc::walk_pages(source.size(), each, &page_no);
  if (end == tqc::WalkEnd::too_many_pages) {
    compiled.result = SourceCompileResult::too_many_pages;
    compiled.problem_page = page_no;
  } else if (end == tqc::WalkEnd::stopped) {
    compiled.result = result == tqc::PAGE_NUL_BYTE   ? SourceCompileResult::nul_byte
                      : result == tqc::PAGE_UNCLOSED ? SourceCompileResult::unclosed
                                                     : SourceCompileResult::too_long;
    compiled.problem_page = page_no;
    compiled.problem_line = lines;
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
