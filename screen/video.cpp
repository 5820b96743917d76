/*
 * Text-mode screen access: each cell is a character byte followed by an attribute byte, in the
 * memory that video_state.screen_segment selects. Single cells and rectangle rows are addressed
 * through screen_cell_address, while clearing runs over the memory in one pass. The operations on
 * whole areas take the mouse pointer off the screen first and show it again afterwards. Cursor
 * position and shape pass through video_state, so cursor_save_shape has to run before cursor_hide
 * and cursor_show have a real shape to work from.
 */
#include "screen/video.h"

#include <cassert>
#include <cstring>

#include "platform/platform.h"
#include "screen/input.h"

namespace screen {

using namespace platform;

const std::uint16_t row_offset[SCREEN_ROWS] = {0,    160,  320,  480,  640,  800,  960,  1120, 1280,
                                               1440, 1600, 1760, 1920, 2080, 2240, 2400, 2560, 2720,
                                               2880, 3040, 3200, 3360, 3520, 3680, 3840};
VideoState video_state;

std::uint8_t* screen_cell_address(std::uint16_t col, std::uint16_t row) {
  assert(col < SCREEN_COLUMNS && row < SCREEN_ROWS);
  // Two bytes a cell: column 5 of row 2 is at 320 + 10 = 330.
  return screen_memory(video_state.screen_segment) + row_offset[row] + col * 2;
}

void screen_put_cell(std::uint16_t col, std::uint16_t row, std::uint8_t character, std::uint8_t attribute) {
  std::uint8_t* p = screen_cell_address(col, row);
  p[0] = character;
  p[1] = attribute;
}

// Changes the segment only for the mono mode; otherwise it stays as it was.
void video_detect() {
  if (video_get_mode() == VIDEO_MODE_MONO) video_state.screen_segment = MONO_SEGMENT;
}

namespace {

// The rectangle's bounds are the caller's to keep; a debug build checks them.
void check_rect([[maybe_unused]] std::uint16_t left, [[maybe_unused]] std::uint16_t top,
                [[maybe_unused]] std::uint16_t right, [[maybe_unused]] std::uint16_t bottom) {
  assert(left <= right && right < SCREEN_COLUMNS);
  assert(top <= bottom && bottom < SCREEN_ROWS);
}

}  // namespace

void screen_save_rect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                      Cell* buffer) {
  check_rect(left, top, right, bottom);
  // The pointer is drawn by altering cells, so a visible one would be copied into the buffer.
  hide_pointer();
  const std::size_t row_bytes = (right - left + 1) * sizeof(Cell);
  for (std::uint16_t y = top; y <= bottom; ++y) {
    std::memcpy(buffer, screen_cell_address(left, y), row_bytes);
    // Rows are packed without gaps: columns 2 to 4 take 3 cells a row, and the buffer must hold
    // width times height cells.
    buffer += right - left + 1;
  }
  show_pointer();
}

void screen_restore_rect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                         const Cell* buffer) {
  check_rect(left, top, right, bottom);
  hide_pointer();
  const std::size_t row_bytes = (right - left + 1) * sizeof(Cell);
  for (std::uint16_t y = top; y <= bottom; ++y) {
    std::memcpy(screen_cell_address(left, y), buffer, row_bytes);
    buffer += right - left + 1;
  }
  show_pointer();
}

void screen_clear(std::uint8_t attribute) {
  hide_pointer();
  std::uint8_t* p = screen_memory(video_state.screen_segment);
  for (int i = 0; i < SCREEN_CELLS; ++i) {
    p[i * 2] = ' ';
    p[i * 2 + 1] = attribute;
  }
  // Clearing leaves the cursor where it is; this refreshes the stored position, which
  // screen_save_all reads next.
  cursor_get();
  show_pointer();
}

// Moves the cursor without touching video_state; the stored position changes only in cursor_get.
void cursor_set(std::uint16_t col, std::uint16_t row) {
  video_set_cursor_position(0, static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(row));
}

void cursor_get() {
  CursorInfo c = video_read_cursor(0);
  video_state.cursor_col = c.col;
  video_state.cursor_row = c.row;
}

void cursor_save_shape() {
  video_state.cursor_shape_saved = video_read_cursor(0).shape;
  video_state.cursor_shape_current = video_state.cursor_shape_saved;
}

// The hidden shape comes from the saved one, so hiding never loses it.
void cursor_hide() { video_set_cursor_shape(video_state.cursor_shape_saved | CURSOR_OFF_BIT); }

// cursor_hide changes neither stored shape, so this undoes it.
void cursor_show() { video_set_cursor_shape(video_state.cursor_shape_current); }

void cursor_restore_shape() {
  video_state.cursor_shape_current = video_state.cursor_shape_saved;
  video_set_cursor_shape(video_state.cursor_shape_current);
}

void beep() {
  if (video_state.beep_enabled == 1) video_teletype(0x07, 0, 0);
}

}  // namespace screen
