#include "tqtool/help_text_compile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compiler/compile_driver.h"
#include "compiler/page_compiler.h"
#include "format/help_format.h"

namespace tqtool {

namespace {

// Points the page compiler at the buffers of one compile and takes it back
// from them at the end.
class PageCompilerUse {
 public:
  PageCompilerUse(std::uint8_t* source, std::uint8_t* page, char* file_title) {
    tqc::source_buffer = source;
    tqc::page_buffer = page;
    tqc::set_file_title_dest(file_title);
  }
  ~PageCompilerUse() {
    tqc::source_buffer = tqc::page_buffer = nullptr;
    tqc::loaded_length = tqc::read_index = 0;
    tqc::load_end_reached = false;
    tqc::set_file_title_dest(nullptr);
  }
  PageCompilerUse(const PageCompilerUse&) = delete;
  PageCompilerUse& operator=(const PageCompilerUse&) = delete;
};

}  // namespace

CompiledSource compile_source_in_memory(std::string_view source) {
  CompiledSource compiled;
  std::vector<std::uint8_t> load(tqc::SOURCE_BUFFER_SIZE);
  std::vector<std::uint8_t> page(tqc::PAGE_BUFFER_SIZE);
  char file_title[sizeof HelpHeader::file_title] = {};
  PageCompilerUse use(load.data(), page.data(), file_title);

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
      tqc::loaded_length = static_cast<std::uint16_t>(source.size());
      tqc::read_index = static_cast<std::uint16_t>(position);
    } else {
      std::memcpy(load.data(), source.data() + position, window);
      tqc::loaded_length = static_cast<std::uint16_t>(window);
      tqc::read_index = 0;
    }
    tqc::load_end_reached = false;
    PageEntry entry{};
    tqc::PageResult result = tqc::compile_page(&entry);
    if (tqc::load_end_reached && rest > window) result = tqc::PAGE_TOO_LONG;  // longer than one load
    position = whole ? tqc::read_index : position + tqc::read_index;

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
  std::string page = "page " + std::to_string(compiled.problem_page);
  std::string line = "line " + std::to_string(compiled.problem_line);
  switch (compiled.result) {
    case SourceCompileResult::complete:
      return {};
    case SourceCompileResult::nul_byte:
      return "Problem: " + page + "   " + line + " has unknown code.";
    case SourceCompileResult::unclosed:
      return "Problem: " + page + "   " + line;
    case SourceCompileResult::too_long:
      return "Problem: " + page + " is too long.";
    case SourceCompileResult::too_many_pages:
      return "Problem: " + page + " is one too many (" + std::to_string(MAX_HELP_PAGES) + " at most).";
  }
  return {};
}

}  // namespace tqtool
