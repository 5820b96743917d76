// Framed windows over saved backgrounds, kept as a stack, and one slot for
// the whole screen.
#pragma once

#include <cstdint>

#include "screen/video.h"

struct WindowRecord {
  std::uint16_t left_col;  // the saved rectangle, shadow included, inclusive
  std::uint16_t top_row;
  std::uint16_t right_col;
  std::uint16_t bottom_row;
  std::uint8_t saved_col;  // cursor position when the window opened
  std::uint8_t saved_row;
  Cell* saved_cells;
};

struct SavedScreen {
  Cell* cells;  // 2000 cells while a screen is saved, else nullptr
  std::uint8_t col;
  std::uint8_t row;
};

inline constexpr int MAX_WINDOWS = 30;
inline constexpr std::uint8_t SHADOW_ATTR = 0x08;

extern WindowRecord window_stack[MAX_WINDOWS];
extern std::uint16_t window_count;
extern SavedScreen saved_screen;
// Opens beyond the 30th, which open nothing; the same number of closes that
// follow do nothing.
extern std::uint16_t window_overflow;

void window_open(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                 std::uint8_t attribute, std::uint16_t shadow, const char* title);
void window_close();
void frame_draw(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                std::uint8_t attribute, std::uint16_t shadow, const char* title);
void screen_save_all(std::uint8_t attribute);
void screen_restore_all();
