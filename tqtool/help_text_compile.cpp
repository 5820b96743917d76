#include "tqtool/help_text_compile.h"

#include <cstring>
#include <span>
#include <vector>

#include "compiler/page_compiler.h"
#include "compiler/page_problem.h"
#include "compiler/page_walk.h"
#include "format/help_format.h"

namespace tqtool {

CompiledSource compile_source_in_memory(std::string_view text, const CompiledPageUse& each_page) {
  CompiledSource compiled;
  compile_source_in_loads(
      text.size(),
      [text](std::size_t offset, std::size_t length, std::uint8_t* into) {
        std::memcpy(into, text.data() + offset, length);
        return true;
      },
      &compiled, each_page);
  return compiled;
}

bool compile_source_in_loads(std::size_t size, const SourceLoad& read, CompiledSource* into,
                             const CompiledPageUse& each_page) {
  CompiledSource& compiled = *into;
  compiled = CompiledSource{};
  std::vector<std::uint8_t> load(tqc::SOURCE_BUFFER_SIZE);
  std::vector<std::uint8_t> page(tqc::PAGE_BUFFER_SIZE);
  char file_title[sizeof HelpHeader::file_title] = {};
  tqc::PageCompiler<> compiler;
  compiler.page_buffer = page.data();
  compiler.file_title_dest = file_title;

  tqc::PageResult result = tqc::PAGE_COMPLETE;
  unsigned lines = 0;
  bool loaded = true;
  auto each = [&](unsigned n, std::size_t start, std::size_t* end) {
    // The bytes that the driver loads for the page.
    std::size_t length = tqc::page_load_length(size, start);
    if (length > 0 && !read(start, length, load.data())) {
      loaded = false;
      return false;
    }
    PageEntry entry{};
    result = tqc::compile_loaded_page(size, start, compiler, load.data(), &entry, end);
    HelpPageContent content;
    content.title.assign(entry.title, strnlen(entry.title, sizeof entry.title));
    content.text.assign(page.begin(), page.begin() + entry.length);
    if (each_page && result == tqc::PAGE_COMPLETE)
      each_page(n, content);
    else
      compiled.content.pages.push_back(std::move(content));
    lines = entry.lines;
    return result == tqc::PAGE_COMPLETE;
  };
  unsigned page_no = 0;
  tqc::WalkEnd end = tqc::walk_pages(size, each, &page_no);
  if (!loaded) return false;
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
  return true;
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
