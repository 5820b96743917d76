// The compiler's own page compiler run on a source as tqc runs it on a
// source read whole, page by page, beside tqtool check's scan of the same
// pages: what the agreement test and the check's fuzz target compare.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "compiler/page_compiler.h"
#include "compiler/page_walk.h"
#include "tqtool/check_reading.h"

namespace tqtool_test {

// One page as both read it.
struct PageReadTwice {
  int page_no;
  tqc::PageResult result;              // the page compiler's result,
  const PageEntry& entry;              // the record it filled,
  std::span<const std::uint8_t> text;  // the page text it wrote (entry.length bytes)
  std::uint16_t read_index;            // and where it left the reading
  const tqtool::ScannedPage& scanned;  // the scan of the page from the same start
  bool same_file_title;                // the file titles so far are equal
};

// Calls each(const PageReadTwice&) for every page, as tqc pages the source
// (up to the first page that does not complete, or the end). The source
// must fit the compiler's source buffer.
template <class Each>
void scan_beside_page_compiler(std::span<const std::uint8_t> source, Each each) {
  static std::vector<std::uint8_t> load(tqc::SOURCE_BUFFER_SIZE);
  static std::vector<std::uint8_t> page_buffer(tqc::PAGE_BUFFER_SIZE);
  tqc::PageCompiler<> compiler;
  compiler.page_buffer = page_buffer.data();
  char compiler_file_title[25] = {};
  char scan_file_title[25] = {};
  compiler.file_title_dest = compiler_file_title;
  unsigned last = 0;
  tqc::walk_pages(
      source.size(),
      [&](unsigned page_no, std::size_t start, std::size_t* end) {
        PageEntry entry{};
        tqc::PageResult result =
            tqc::compile_page_in_memory(source, start, compiler, load.data(), &entry, end);
        tqtool::ScannedPage scanned = tqtool::read_page(source, start, scan_file_title);
        bool same_file_title = std::memcmp(scan_file_title, compiler_file_title, sizeof scan_file_title) == 0;
        each(PageReadTwice{static_cast<int>(page_no), result, entry,
                           std::span(page_buffer.data(), entry.length), static_cast<std::uint16_t>(*end),
                           scanned, same_file_title});
        return result == tqc::PAGE_COMPLETE;
      },
      &last);
}

}  // namespace tqtool_test
