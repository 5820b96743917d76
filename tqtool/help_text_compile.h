// A help source compiled in memory, page by page, exactly as tqc compiles
// it (the same page compiler, the same reading in whole or in loads, the
// same end), without any file: what `tqtool text` turns into help text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The same for a source that is made a piece at a time and never held
// whole: each page is compiled as soon as the bytes that tqc would load for
// it are at hand, so that only a load or two of the source is kept. Where a
// page ends, whether it is too long for its load and where the source ends
// come out as for the whole source, since a page is compiled only once as
// many bytes follow it as a load holds, or once the source has ended.
class SourceCompileStream {
 public:
  // With titles, each page's title (the failing page's too) is put there;
  // with ends, the offset after each page that completes.
  explicit SourceCompileStream(std::vector<std::string>* titles = nullptr,
                               std::vector<std::size_t>* ends = nullptr);
  ~SourceCompileStream();
  SourceCompileStream(const SourceCompileStream&) = delete;
  SourceCompileStream& operator=(const SourceCompileStream&) = delete;

  void add(std::string_view bytes);
  // The source ends here; result() is then the compile's.
  void finish();
  // A page did not compile: what is added after it is not looked at.
  bool refused() const { return ended_ && compiled_.result != SourceCompileResult::complete; }
  // Without its pages (content.pages stays empty).
  const CompiledSource& result() const { return compiled_; }

 private:
  void compile_pages(std::size_t length_known);
  void compile_page(std::size_t source_length);

  struct State;
  std::unique_ptr<State> state_;
  std::vector<std::string>* titles_;
  std::vector<std::size_t>* ends_;
  std::size_t base_ = 0;   // the source offset of the window's first byte
  std::size_t used_ = 0;   // bytes in the window
  std::size_t start_ = 0;  // the source offset of the next page
  std::size_t made_ = 0;   // bytes of source added
  unsigned page_no_ = 0;
  bool ended_ = false;
  CompiledSource compiled_;
};

// What tqc prints for a compile that stops, without its line end.
std::string compile_problem_text(const CompiledSource& compiled);

}  // namespace tqtool
