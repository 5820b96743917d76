// The compiler's own page compiler run on a source as tqc runs it on a
// source read whole, page by page, beside tqtool check's scan of the same
// pages: what the agreement test and the check's fuzz target compare.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "compiler/compile_driver.h"
#include "compiler/page_compiler.h"
#include "tqtool/check_scan.h"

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

// Calls each(const PageReadTwice&) for every page, up to the first one that
// does not complete or after which fewer than five bytes are left, as tqc
// goes. The source must fit the compiler's source buffer.
template <class Each>
void scan_beside_page_compiler(std::span<const std::uint8_t> source, Each each) {
  static std::vector<std::uint8_t> buffer(tqc::SOURCE_BUFFER_SIZE);
  static std::vector<std::uint8_t> page_buffer(tqc::PAGE_BUFFER_SIZE);
  if (!source.empty()) std::memcpy(buffer.data(), source.data(), source.size());
  tqc::PageCompiler<> compiler;
  compiler.source_buffer = buffer.data();
  compiler.page_buffer = page_buffer.data();
  compiler.loaded_length = static_cast<std::uint16_t>(source.size());
  char compiler_file_title[25] = {};
  char scan_file_title[25] = {};
  compiler.file_title_dest = compiler_file_title;
  std::size_t start = 0;
  for (int page_no = 0;; ++page_no) {
    compiler.read_index = static_cast<std::uint16_t>(start);
    PageEntry entry{};
    tqc::PageResult result = compiler.compile_page(&entry);
    tqtool::ScannedPage scanned = tqtool::scan_page(source, start, tqtool::NO_OFFSET, scan_file_title);
    bool same_file_title = std::memcmp(scan_file_title, compiler_file_title, sizeof scan_file_title) == 0;
    each(PageReadTwice{page_no, result, entry, std::span(page_buffer.data(), entry.length),
                       compiler.read_index, scanned, same_file_title});
    if (result != tqc::PAGE_COMPLETE) break;
    if (source.size() - compiler.read_index < tqc::END_SLACK) break;
    start = compiler.read_index;
  }
}

}  // namespace tqtool_test
