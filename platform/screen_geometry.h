// Where things are on the PC text screen: its size, the status line, and
// the help window's frame, title, text area and scroll arrows. Every
// routine that draws or hit-tests a place takes it from here.
#pragma once

#include <cstddef>

namespace platform {

// The screen: 80 x 25 cells of 2 bytes (character, attribute), row 0 first.
inline constexpr int SCREEN_COLUMNS = 80;
inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_CELLS = SCREEN_COLUMNS * SCREEN_ROWS;
inline constexpr int CELL_BYTES = 2;
inline constexpr int ROW_BYTES = SCREEN_COLUMNS * CELL_BYTES;
inline constexpr int SCREEN_BYTES = SCREEN_CELLS * CELL_BYTES;
inline constexpr int LAST_COL = SCREEN_COLUMNS - 1;
inline constexpr int LAST_ROW = SCREEN_ROWS - 1;

// The status line of the host screen and of the help window.
inline constexpr int STATUS_ROW = LAST_ROW;

// The help window: a frame two cells wide at the sides and one high at top
// and bottom, from (6, 2) to (71, 21), with the page title in its top row
// and the scroll arrows in its right side; inside it the text area; a
// shadow one cell wide to its right and below.
inline constexpr int HELP_FRAME_LEFT_COL = 6;
inline constexpr int HELP_FRAME_RIGHT_COL = 71;
inline constexpr int HELP_FRAME_TOP_ROW = 2;
inline constexpr int HELP_FRAME_BOTTOM_ROW = 21;
inline constexpr int HELP_INSIDE_LEFT_COL = HELP_FRAME_LEFT_COL + 2;    // the blank margin left of the text
inline constexpr int HELP_INSIDE_RIGHT_COL = HELP_FRAME_RIGHT_COL - 2;  // the text's last column
inline constexpr int HELP_SHADOW_COL = HELP_FRAME_RIGHT_COL + 1;
inline constexpr int HELP_SHADOW_ROW = HELP_FRAME_BOTTOM_ROW + 1;

// The text area: 16 rows of 59 cells.
inline constexpr int TEXT_TOP_ROW = 4;
inline constexpr int TEXT_BOTTOM_ROW = 19;
inline constexpr int TEXT_LEFT_COL = 11;
inline constexpr int TEXT_RIGHT_COL = HELP_INSIDE_RIGHT_COL;
inline constexpr int TEXT_ROWS = TEXT_BOTTOM_ROW - TEXT_TOP_ROW + 1;
inline constexpr int TEXT_COLS = TEXT_RIGHT_COL - TEXT_LEFT_COL + 1;

inline constexpr int TITLE_ROW = HELP_FRAME_TOP_ROW;
inline constexpr int TITLE_COL = 10;
inline constexpr int TITLE_CELLS = 32;
inline constexpr int ARROW_COL = HELP_FRAME_RIGHT_COL - 1;
inline constexpr int ARROW_TOP_ROW = HELP_FRAME_TOP_ROW + 1;

// The whole-screen save: every cell, row 0 first.
inline constexpr std::size_t WHOLE_SCREEN_BYTES = SCREEN_BYTES;

}  // namespace platform
