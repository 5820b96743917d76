#include "tqtool/help_text_compile.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "compiler/page_compiler.h"
#include "compiler/page_problem.h"
#include "compiler/page_walk.h"
#include "format/help_format.h"

namespace tqtool {

namespace {

SourceCompileResult result_of(tqc::PageResult result) {
  return result == tqc::PAGE_NUL_BYTE   ? SourceCompileResult::nul_byte
         : result == tqc::PAGE_UNCLOSED ? SourceCompileResult::unclosed
                                        : SourceCompileResult::too_long;
}

// The window holds the load of the page being compiled and the buffer
// space that the compiler may look into past it, and room for the bytes
// that come while a page waits for its load to fill: the more room, the
// fewer times the bytes not yet compiled move to its start.
constexpr std::size_t WINDOW = 8 * tqc::SOURCE_BUFFER_SIZE;

}  // namespace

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
    compiled.result = result_of(result);
    compiled.problem_page = page_no;
    compiled.problem_line = lines;
  }
  compiled.content.file_title.assign(file_title, strnlen(file_title, sizeof file_title));
  return true;
}

struct SourceCompileStream::State {
  // Left unfilled, as tqc leaves its own: the compiler reads no byte past
  // what was put there, and a text converted in many small runs should not
  // pay half a megabyte of zeros each time.
  std::unique_ptr<std::uint8_t[]> window{new std::uint8_t[WINDOW]};
  std::unique_ptr<std::uint8_t[]> page{new std::uint8_t[tqc::PAGE_BUFFER_SIZE]};
  char file_title[sizeof HelpHeader::file_title] = {};
  tqc::PageCompiler<> compiler;
};

SourceCompileStream::SourceCompileStream(std::vector<std::string>* titles, std::vector<std::size_t>* ends)
    : state_(std::make_unique<State>()), titles_(titles), ends_(ends) {
  state_->compiler.page_buffer = state_->page.get();
  state_->compiler.file_title_dest = state_->file_title;
}

SourceCompileStream::~SourceCompileStream() = default;

void SourceCompileStream::add(std::string_view bytes) {
  while (!ended_ && !bytes.empty()) {
    if (used_ == WINDOW) {
      // What pages were compiled from is not needed again.
      std::size_t done = start_ - base_;
      std::memmove(state_->window.get(), state_->window.get() + done, used_ - done);
      used_ -= done;
      base_ = start_;
    }
    std::size_t n = std::min(bytes.size(), WINDOW - used_);
    std::memcpy(state_->window.get() + used_, bytes.data(), n);
    used_ += n;
    made_ += n;
    bytes.remove_prefix(n);
    compile_pages(made_);
  }
}

void SourceCompileStream::finish() {
  while (!ended_) compile_page(made_);
  compiled_.content.file_title.assign(state_->file_title,
                                      strnlen(state_->file_title, sizeof state_->file_title));
}

// Compiles the pages whose load is wholly known: the source is read in
// loads (it is at least that long), and a whole load and the bytes that
// tell whether the source ends after the page are at hand. Given the bytes
// known so far as its length, the page then compiles as it does in the
// whole source.
void SourceCompileStream::compile_pages(std::size_t length_known) {
  while (!ended_ && tqc::page_load_known(length_known, start_)) compile_page(length_known);
}

// The page at start_, as walk_pages takes it.
void SourceCompileStream::compile_page(std::size_t source_length) {
  if (page_no_ >= MAX_HELP_PAGES) {
    compiled_.result = SourceCompileResult::too_many_pages;
    compiled_.problem_page = page_no_;
    ended_ = true;
    return;
  }
  if (start_ - base_ + tqc::SOURCE_BUFFER_SIZE > WINDOW) {
    std::size_t done = start_ - base_;
    std::memmove(state_->window.get(), state_->window.get() + done, used_ - done);
    used_ -= done;
    base_ = start_;
  }
  PageEntry entry{};
  std::size_t end = start_;
  tqc::PageResult result = tqc::compile_loaded_page(source_length, start_, state_->compiler,
                                                    state_->window.get() + (start_ - base_), &entry, &end);
  if (titles_ != nullptr) titles_->emplace_back(entry.title, strnlen(entry.title, sizeof entry.title));
  if (result != tqc::PAGE_COMPLETE) {
    compiled_.result = result_of(result);
    compiled_.problem_page = page_no_;
    compiled_.problem_line = entry.lines;
    ended_ = true;
    return;
  }
  if (ends_ != nullptr) ends_->push_back(end);
  if (tqc::source_ends_at(source_length, end)) {
    ended_ = true;
    return;
  }
  start_ = end;
  ++page_no_;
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
