/*
 * Keeps windows as a stack in windows_state: opening saves the cells that the frame and shadow
 * will cover and then draws, and closing puts them back, last opened first. An open whose
 * allocation fails still takes a stack entry, marked by null saved_cells, so opens and closes stay
 * paired. The whole-screen save uses one separate slot outside the stack. Cursor positions are
 * picked up from video_state, which the drawing and clearing routines refresh just before they
 * return.
 */
#include "screen/windows.h"

#include <new>

#include "platform/platform.h"
#include "screen/input.h"

namespace screen {

using namespace platform;

// Windows beyond the 30th are not opened; their closes are counted off in
// windows_state.window_overflow so that each still pairs with its own open.
WindowsState windows_state;

namespace {

constexpr std::uint8_t FRAME_TOP_LEFT = 0xC9;
constexpr std::uint8_t FRAME_TOP_RIGHT = 0xBB;
constexpr std::uint8_t FRAME_BOTTOM_LEFT = 0xC8;
constexpr std::uint8_t FRAME_BOTTOM_RIGHT = 0xBC;
constexpr std::uint8_t FRAME_HORIZONTAL = 0xCD;
constexpr std::uint8_t FRAME_VERTICAL = 0xBA;

// A shadow cell keeps its character and only darkens.
void shade(std::uint16_t col, std::uint16_t row) { screen_cell_address(col, row)[1] = SHADOW_ATTR; }

}  // namespace

// Coordinates are inclusive. With shadow 1 the column right + 1 and the row bottom + 1 are written
// too, so they must also lie on the screen.
void frame_draw(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                std::uint8_t attribute, std::uint16_t shadow, const char* title) {
  hide_pointer();
  const int width = right - left + 1;

  std::uint16_t col = left;
  screen_put_cell(col++, top, FRAME_TOP_LEFT, attribute);
  screen_put_cell(col++, top, FRAME_HORIZONTAL, attribute);
  if (title[0] != '\0') {
    screen_put_cell(col++, top, ' ', attribute);
    // The two corners, the first bar and the blank before the title take 4 columns: a width of 20
    // leaves 16, from left + 3 to right - 1.
    const int room = width - 4;
    int shown = 0;
    const char* p = title;
    while (*p != '\0' && shown < room) {
      // A '~' is dropped and does not count towards the room.
      if (*p != '~') {
        screen_put_cell(col++, top, static_cast<std::uint8_t>(*p), attribute);
        ++shown;
      }
      ++p;
    }
    // A title that fills the room runs right up to the corner, with no blank after it.
    if (shown < room) screen_put_cell(col++, top, ' ', attribute);
  }
  while (col < right) screen_put_cell(col++, top, FRAME_HORIZONTAL, attribute);
  screen_put_cell(right, top, FRAME_TOP_RIGHT, attribute);

  for (std::uint16_t row = top + 1; row < bottom; ++row) {
    screen_put_cell(left, row, FRAME_VERTICAL, attribute);
    for (std::uint16_t c = left + 1; c < right; ++c) screen_put_cell(c, row, ' ', attribute);
    screen_put_cell(right, row, FRAME_VERTICAL, attribute);
    // The shadow starts one row below the top and, under the frame, one column in from the left.
    if (shadow == 1) shade(right + 1, row);
  }

  screen_put_cell(left, bottom, FRAME_BOTTOM_LEFT, attribute);
  for (std::uint16_t c = left + 1; c < right; ++c) screen_put_cell(c, bottom, FRAME_HORIZONTAL, attribute);
  screen_put_cell(right, bottom, FRAME_BOTTOM_RIGHT, attribute);
  if (shadow == 1) {
    shade(right + 1, bottom);
    for (std::uint16_t c = left + 1; c <= right + 1; ++c) shade(c, bottom + 1);
  }

  // Drawing does not move the cursor; window_open records the position read here.
  cursor_get();
  show_pointer();
}

void window_open(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                 std::uint8_t attribute, std::uint16_t shadow, const char* title) {
  if (windows_state.window_count >= MAX_WINDOWS) {
    ++windows_state.window_overflow;
    return;
  }
  WindowRecord& w = windows_state.window_stack[windows_state.window_count];
  w.left_col = left;
  w.top_row = top;
  // The saved rectangle takes in the shadow: columns 10 to 20 and rows 5 to 8 become 12 by 5, or
  // 60 cells.
  w.right_col = shadow == 1 ? right + 1 : right;
  w.bottom_row = shadow == 1 ? bottom + 1 : bottom;
  const std::size_t cells =
      static_cast<std::size_t>(w.bottom_row - w.top_row + 1) * (w.right_col - w.left_col + 1);
  w.saved_cells.reset(new (std::nothrow) Cell[cells]);
  // Without the saved cells the window could not be taken away again: it is
  // not drawn, and the close that pairs with it does nothing.
  if (w.saved_cells != nullptr) {
    // Must come before frame_draw, which overwrites these cells.
    screen_save_rect(w.left_col, w.top_row, w.right_col, w.bottom_row, w.saved_cells.get());
    frame_draw(left, top, right, bottom, attribute, shadow, title);
    w.saved_col = video_state.cursor_col;
    w.saved_row = video_state.cursor_row;
  }
  // Counted even when nothing was drawn, so that the matching close finds this entry and not the
  // window below.
  ++windows_state.window_count;
}

void window_close() {
  // Overflowed opens are the latest, so their closes come first: after 32 opens, two closes only
  // count down and the third removes the 30th window.
  if (windows_state.window_overflow > 0) {
    --windows_state.window_overflow;
    return;
  }
  if (windows_state.window_count == 0) return;
  --windows_state.window_count;
  WindowRecord& w = windows_state.window_stack[windows_state.window_count];
  if (w.saved_cells == nullptr) return;
  screen_restore_rect(w.left_col, w.top_row, w.right_col, w.bottom_row, w.saved_cells.get());
  cursor_set(w.saved_col, w.saved_row);
  // Frees the cells now; the entry itself stays for the next open at this depth.
  w.saved_cells.reset();
}

void screen_save_all(std::uint8_t attribute) {
  windows_state.saved_screen.cells.reset();  // a second save without a restore replaces the first
  windows_state.saved_screen.cells.reset(new (std::nothrow) Cell[SCREEN_CELLS]);
  // Without memory the screen cannot be given back, but the program still
  // gets its cleared screen.
  if (windows_state.saved_screen.cells != nullptr)
    screen_save_rect(0, 0, LAST_COL, LAST_ROW, windows_state.saved_screen.cells.get());
  // Also reads the cursor, which clearing has not moved, so the next lines store its position from
  // before the save.
  screen_clear(attribute);
  windows_state.saved_screen.col = video_state.cursor_col;
  windows_state.saved_screen.row = video_state.cursor_row;
}

void screen_restore_all() {
  if (windows_state.saved_screen.cells != nullptr)
    screen_restore_rect(0, 0, LAST_COL, LAST_ROW, windows_state.saved_screen.cells.get());
  // Done even without saved cells, so the cursor still goes back when the allocation failed.
  cursor_set(windows_state.saved_screen.col, windows_state.saved_screen.row);
  windows_state.saved_screen.cells.reset();
}

}  // namespace screen
