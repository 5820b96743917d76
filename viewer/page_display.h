// Everything the help window puts on the screen: frame, shadow, scroll
// arrows, page title, the page in its text area, the status line and the
// cursor. It writes the cells of help_screen_segment directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "format/help_format.h"
#include "platform/platform.h"
#include "viewer/colours.h"
#include "viewer/highlight.h"
#include "viewer/window_geometry.h"

namespace tqview {

extern const std::uint8_t scroll_arrows[4];  // up, page up, page down, down
extern const char help_status_text[];

// The position in a page text of the first byte of line n, or none when the
// page ends before it.
std::optional<std::size_t> line_start(std::span<const std::uint8_t> page_text, std::int16_t n);

// The help window's drawing: the screen memory it writes and the colours it
// writes in.
struct PageDisplay {
  // B000h in video mode 7, B800h otherwise.
  void select_help_screen();

  void save_whole_screen(std::uint8_t* buffer) const;
  void restore_whole_screen(const std::uint8_t* buffer) const;
  void draw_help_frame() const;
  void draw_page_title(const char* title) const;
  // The page text's lines from line `top` on, in the text area, the cells
  // of a match shown highlighted.
  void render_page(std::span<const std::uint8_t> page_text, std::int16_t top,
                   const FoundCells& found = {}) const;
  // The entry's title and its page text from its first line.
  void show_page(std::span<const std::uint8_t> page_text, const PageEntry* entry) const;
  void help_status_line() const;
  void place_help_cursor(std::uint8_t col, std::uint8_t row) const;
  std::uint8_t style_attr(std::uint8_t code, std::uint8_t attr) const;

  std::uint16_t help_screen_segment = platform::COLOUR_SEGMENT;  // screen memory the window draws into
  HelpColours colours;
};

}  // namespace tqview
