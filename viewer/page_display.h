// Everything the help window puts on the screen: frame, shadow, scroll
// arrows, page title, the page in its text area, the status line and the
// cursor. It writes the cells of help_screen_segment directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "format/help_format.h"
#include "viewer/window_geometry.h"

namespace tqview {

extern const std::uint8_t scroll_arrows[4];  // up, page up, page down, down
extern const char help_status_text[];
extern std::uint8_t& help_cursor_col;
extern std::uint8_t& help_cursor_row;

void save_whole_screen(std::uint8_t* buffer);
void restore_whole_screen(const std::uint8_t* buffer);
void draw_help_frame();
void draw_page_title(const char* title);
void render_page(std::int16_t top);
void show_page(const PageEntry* entry);
void help_status_line();
void place_help_cursor();

// The position in page_text of the first byte of line n, or none when the
// page ends before it.
std::optional<std::size_t> line_start(std::int16_t n);
std::uint8_t style_attr(std::uint8_t code, std::uint8_t attr);

}  // namespace tqview
