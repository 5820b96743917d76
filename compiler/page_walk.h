// The compile driver's paging of a source, for a source held in memory:
// which bytes are loaded when a page is compiled, when a page is too long
// for its load, and where the pages end. tqtool compiles and checks sources
// through it, so that it pages them as tqc does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "compiler/compile_driver.h"
#include "compiler/page_compiler.h"
#include "format/help_format.h"

namespace tqc {

// The bytes from start on that are loaded when the page that starts there
// is compiled: all the rest of a source read whole; in loads, at most a load
// (a page is always compiled again from a load that starts at its first
// byte when it runs past the end of an earlier one).
inline std::size_t page_load_length(std::size_t source_length, std::size_t start) {
  std::size_t rest = source_length - start;
  return source_length < CHUNKED_SOURCE_LENGTH ? rest : std::min<std::size_t>(rest, LOAD_LENGTH);
}

// Whether a page that ran into the end of its load is too long: more source
// follows that the load did not hold.
inline bool too_long_for_load(bool load_end_reached, std::size_t source_length, std::size_t start) {
  return load_end_reached && source_length - start > page_load_length(source_length, start);
}

// Whether the source ends after a page that ends at `end`: what is left is
// too short to be a page.
inline bool source_ends_at(std::size_t source_length, std::size_t end) {
  return source_length - end < END_SLACK;
}

// Whether the page from start compiles as it does in the whole source when
// only the first `known` bytes of the source are at hand (a source given a
// piece at a time): the source is long enough to be read in loads, and the
// page's load and the bytes that tell whether the source ends after it are
// known.
inline bool page_load_known(std::size_t known, std::size_t start) {
  return known >= CHUNKED_SOURCE_LENGTH && known - start >= std::size_t{LOAD_LENGTH} + END_SLACK;
}

// How a walk over the pages ended.
enum class WalkEnd : std::uint8_t {
  complete,        // fewer than END_SLACK bytes were left after the last page
  stopped,         // a page did not complete
  too_many_pages,  // the page after the help file's last
};

// Calls page(page_no, start) for each page from the first as the compile
// driver takes them; page returns whether the page completed and sets *end
// to the offset after its last byte read. *page_no is then the last page
// (or the one too many).
template <class Page>
WalkEnd walk_pages(std::size_t source_length, Page page, unsigned* page_no) {
  std::size_t start = 0;
  for (*page_no = 0;; ++*page_no) {
    if (*page_no >= MAX_HELP_PAGES) return WalkEnd::too_many_pages;
    std::size_t end = start;
    if (!page(*page_no, start, &end)) return WalkEnd::stopped;
    if (source_ends_at(source_length, end)) return WalkEnd::complete;
    start = end;
  }
}

// Compiles the page that starts at start of a source of source_length
// bytes, whose load (page_load_length bytes from start) is in load, into
// compiler's page_buffer, as the driver compiles it; *end is set after its
// last byte read.
template <class Observer>
PageResult compile_loaded_page(std::size_t source_length, std::size_t start, PageCompiler<Observer>& compiler,
                               std::uint8_t* load, PageEntry* entry, std::size_t* end) {
  compiler.source_buffer = load;
  compiler.loaded_length = static_cast<std::uint16_t>(page_load_length(source_length, start));
  compiler.read_index = 0;
  compiler.load_end_reached = false;
  PageResult result = compiler.compile_page(entry);
  if (too_long_for_load(compiler.load_end_reached, source_length, start)) result = PAGE_TOO_LONG;
  *end = start + compiler.read_index;
  return result;
}

// The same for a source held whole: the page's load is copied into load
// (SOURCE_BUFFER_SIZE bytes) first.
template <class Observer>
PageResult compile_page_in_memory(std::span<const std::uint8_t> source, std::size_t start,
                                  PageCompiler<Observer>& compiler, std::uint8_t* load, PageEntry* entry,
                                  std::size_t* end) {
  std::size_t length = page_load_length(source.size(), start);
  if (length > 0) std::memcpy(load, source.data() + start, length);
  return compile_loaded_page(source.size(), start, compiler, load, entry, end);
}

}  // namespace tqc
