/*
 * Applies one character to the caller's cells and cursor, working on local copies of column and
 * row so that wrapping and scrolling are settled before the cursor is stored back.
 */
#include "platform/terminal/teletype.h"

#include <cstring>

#include "platform/platform.h"

namespace platform {

void teletype_write(std::uint8_t* memory, std::uint8_t* cursor_col, std::uint8_t* cursor_row,
                    std::uint8_t ch) {
  int col = *cursor_col, row = *cursor_row;
  if (col >= SCREEN_COLUMNS || row >= SCREEN_ROWS) return;
  if (ch == 0x08) {
    if (col > 0) --col;
  } else if (ch == 0x0D) {
    col = 0;
  } else if (ch == 0x0A) {
    ++row;
  } else {
    memory[(row * SCREEN_COLUMNS + col) * 2] = ch;
    if (++col == SCREEN_COLUMNS) {
      col = 0;
      ++row;
    }
  }
  // A call adds at most one to row, so a single scroll always suffices.
  if (row == SCREEN_ROWS) {
    row = SCREEN_ROWS - 1;
    // After a wrap col is already 0, so the attribute comes from the bottom row's first cell, not
    // the one just written.
    std::uint8_t attribute = memory[(row * SCREEN_COLUMNS + col) * 2 + 1];
    // The two ranges overlap, which memcpy would not allow.
    std::memmove(memory, memory + ROW_BYTES, (SCREEN_ROWS - 1) * ROW_BYTES);
    for (int c = 0; c < SCREEN_COLUMNS; ++c) {
      memory[(row * SCREEN_COLUMNS + c) * 2] = ' ';
      memory[(row * SCREEN_COLUMNS + c) * 2 + 1] = attribute;
    }
  }
  *cursor_col = static_cast<std::uint8_t>(col);
  *cursor_row = static_cast<std::uint8_t>(row);
}

}  // namespace platform
