// The screen model: screen memory for the video mode, rectangle copies,
// clearing, the cursor's position and shape, and the beep.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace screen {

// One cell of the text screen: the character, then the attribute
// (foreground bits 0-3, background bits 4-6, blink bit 7).
struct Cell {
  std::uint8_t character;
  std::uint8_t attribute;
};
static_assert(sizeof(Cell) == 2);

extern const std::uint16_t row_offset[platform::SCREEN_ROWS];  // entry y = y * ROW_BYTES

// The screen model's state, with its start values.
struct VideoState {
  std::uint16_t screen_segment = platform::COLOUR_SEGMENT;  // B800h, or B000h in video mode 7
  std::uint8_t cursor_col = 0;                              // as cursor_get last read it
  std::uint8_t cursor_row = 0;
  std::uint16_t cursor_shape_saved = 0;
  std::uint16_t cursor_shape_current = 0;
  std::uint16_t beep_enabled = 1;  // the beep sounds only while this is exactly 1
};
extern VideoState video_state;

void video_detect();
void screen_save_rect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                      Cell* buffer);
void screen_restore_rect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                         const Cell* buffer);
void screen_clear(std::uint8_t attribute);
void cursor_set(std::uint16_t col, std::uint16_t row);
void cursor_get();
void cursor_save_shape();
void cursor_hide();
void cursor_show();
void cursor_restore_shape();
void beep();

// The first byte (the character) of the cell at col, row of the screen
// memory in use, reached through row_offset.
std::uint8_t* screen_cell_address(std::uint16_t col, std::uint16_t row);

// Writes a character and its attribute into the cell at col, row of the
// screen memory in use.
void screen_put_cell(std::uint16_t col, std::uint16_t row, std::uint8_t character, std::uint8_t attribute);

}  // namespace screen
