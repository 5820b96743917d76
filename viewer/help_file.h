// The loaded help file: the open file, its header, the page index and the
// buffer that holds the text of the page on show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "format/help_format.h"
#include "format/title_table.h"
#include "system/read_file.h"

namespace tqview {

// The results of open_help_file, with the values the loader has always
// returned.
enum class LoadResult : int {
  LOAD_OK = 1,
  LOAD_CANNOT_OPEN = -1,
  LOAD_NOT_HELP_FILE = -2,
  LOAD_NO_BUFFERS = -3,
};
using enum LoadResult;

// The message box text for a failed load; none for LOAD_OK.
const char* load_error_message(LoadResult result);

// Room after the longest page text, all of it page ends.
inline constexpr std::size_t PAGE_TEXT_SLACK = 20;

// A help file from its load to its close. The file stays open in between,
// since the text of each page is read from it when the page is shown; a
// help file made in memory (a preview of a source) is kept whole instead
// and its pages read from there. It moves (into the help window that shows
// it) and is not copied.
struct HelpFile {
  // Loads and checks the help file; LOAD_OK, or a failure after which the
  // file is closed and nothing is left allocated.
  LoadResult open_help_file(const char* name);
  // The same checks and state for the bytes of a help file in memory,
  // which it keeps; a failure leaves nothing loaded.
  LoadResult open_help_image(std::vector<std::uint8_t> bytes);
  // Frees the page text buffer and the page index, then closes the file.
  void close_help_file();

  // Reads the text of one page into page_text: at most max_page_length
  // bytes and at most what the file still holds. Every byte after those
  // read is a page end, so no reader of the page can run past it.
  void read_page_text(const PageEntry& entry);
  // Reads the bytes of one page's record into a buffer of max_page_length
  // bytes: at most its length and that many, and at most what the file
  // still holds; the bytes read.
  std::size_t read_page_record(const PageEntry& entry, std::uint8_t* buffer);

  // All of page_text, for the page text reader.
  std::span<const std::uint8_t> page_text_bytes() const { return {page_text.get(), page_text_size}; }
  // The page index, page n at n; empty unless loaded.
  std::span<const PageEntry> pages() const {
    return page_index ? std::span<const PageEntry>{page_index.get(), help_header.page_count}
                      : std::span<const PageEntry>{};
  }

  tqsys::ReadFile help_file;             // open from the load until the close
  std::vector<std::uint8_t> help_image;  // or the whole help file, when made in memory
  HelpHeader help_header{};
  std::unique_ptr<PageEntry[]> page_index;    // help_header.page_count records
  TitleTable page_titles;                     // of page_index, for the links
  std::unique_ptr<std::uint8_t[]> page_text;  // max_page_length + 20 bytes
  std::size_t page_text_size = 0;
  std::uint16_t last_page = 0;  // page_count - 1

 private:
  // From a header read: the checks, the buffers and the index, which
  // read_index reads; on a failure nothing is kept.
  template <typename ReadIndex>
  LoadResult load_after_header(std::span<const std::uint8_t> head, ReadIndex read_index);
  void drop_source();
};

}  // namespace tqview
