// All of the viewer's state, in one structure with its start values: the
// loaded help file and the page numbers, the help window's scroll and
// cursor state and its saved screen, the help cursor, the last link text and
// the colours. Each module reads its part by the names it declares (as
// references into viewer_state); viewer_reset assigns a fresh structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "format/help_format.h"
#include "format/page_links.h"
#include "platform/platform.h"
#include "platform/read_file.h"
#include "viewer/window_geometry.h"

namespace tqview {

struct ViewerState {
  // The loaded help file (help_file.h).
  platform::ReadFile help_file;  // open from the load until F10
  HelpHeader help_header{};
  std::unique_ptr<PageEntry[]> page_index;    // help_header.page_count records
  std::unique_ptr<std::uint8_t[]> page_text;  // max_page_length + 20 bytes
  std::size_t page_text_size = 0;
  std::uint16_t current_page = 0;
  std::uint16_t previous_page = 0;
  std::uint16_t last_page = 0;
  std::uint16_t help_screen_segment = platform::COLOUR_SEGMENT;

  // The help window (help_window.h).
  std::int16_t top_line = 0;
  std::int16_t cursor_line = 0;
  std::int16_t last_line = 0;
  std::unique_ptr<std::uint8_t[]> window_buffer;

  // The help cursor (page_display.h).
  std::uint8_t help_cursor_col = TEXT_LEFT_COL;
  std::uint8_t help_cursor_row = TEXT_TOP_ROW;

  // The last link text found (link_lookup.h).
  std::uint8_t link_text[MAX_LINK_TEXT + 1] = {};

  // The colours, set at start-up (colours.h).
  std::uint8_t text_attr = 0;
  std::uint8_t bold_attr = 0;
  std::uint8_t frame_attr = 0;
  std::uint8_t link_attr = 0;
  std::uint8_t link2_attr = 0;
};

extern ViewerState viewer_state;

}  // namespace tqview
