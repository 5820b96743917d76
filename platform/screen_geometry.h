// The PC text screen: its size, its rows and the status line on its last
// row. Every routine that draws or hit-tests a place of the screen as a
// whole takes it from here.
#pragma once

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

}  // namespace platform
