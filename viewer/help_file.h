// The loaded help file: header, page index, the page text buffer and the
// page numbers that the help window works with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "format/help_format.h"
#include "platform/read_file.h"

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

extern platform::ReadFile& help_file;  // open from the load until F10
extern HelpHeader& help_header;
extern std::unique_ptr<PageEntry[]>& page_index;    // help_header.page_count records
extern std::unique_ptr<std::uint8_t[]>& page_text;  // max_page_length + 20 bytes
extern std::size_t& page_text_size;
extern std::uint16_t& current_page;
extern std::uint16_t& previous_page;
extern std::uint16_t& last_page;
extern std::uint16_t& help_screen_segment;  // screen memory the help window draws into

// Loads and checks the help file; LOAD_OK, or a failure after which the
// file is closed and nothing is left allocated.
LoadResult open_help_file(const char* name);
// Frees the page text buffer and the page index, then closes the file.
void close_help_file();
// B000h in video mode 7, B800h otherwise.
void select_help_screen();

// Reads the text of one page into page_text: at most max_page_length bytes
// and at most what the file still holds. Every byte after those read is a
// page end, so no reader of the page can run past it.
void read_page_text(const PageEntry& entry);

// All of page_text, for the page text reader.
inline std::span<const std::uint8_t> page_text_bytes() { return {page_text.get(), page_text_size}; }

}  // namespace tqview
