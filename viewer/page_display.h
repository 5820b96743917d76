// Everything the help window puts on the screen: frame, shadow, scroll
// arrows, page title, the page in its text area, the status line and the
// cursor. It writes the cells of help_screen_segment directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "format/help_format.h"

namespace tqview {

// The text area: 16 rows of 59 cells.
inline constexpr int TEXT_TOP_ROW = 4;
inline constexpr int TEXT_BOTTOM_ROW = 19;
inline constexpr int TEXT_LEFT_COL = 11;
inline constexpr int TEXT_RIGHT_COL = 69;
inline constexpr int TEXT_ROWS = TEXT_BOTTOM_ROW - TEXT_TOP_ROW + 1;
inline constexpr int TEXT_COLS = TEXT_RIGHT_COL - TEXT_LEFT_COL + 1;

inline constexpr int TITLE_ROW = 2;
inline constexpr int TITLE_COL = 10;
inline constexpr int TITLE_CELLS = 32;
inline constexpr int ARROW_COL = 70;
inline constexpr int ARROW_TOP_ROW = 3;
inline constexpr int STATUS_ROW = 24;

// The whole-screen save: 2000 cells, row 0 first.
inline constexpr std::size_t WHOLE_SCREEN_BYTES = 4000;

extern const std::uint8_t scroll_arrows[4];  // up, page up, page down, down
extern const char help_status_text[];
extern std::uint8_t help_cursor_col;
extern std::uint8_t help_cursor_row;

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
