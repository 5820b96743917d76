// Framed windows over saved backgrounds, kept as a stack, and one slot for
// the whole screen.
#pragma once

#include <cstdint>
#include <memory>

#include "screen/video.h"

namespace screen {

struct WindowRecord {
  std::uint16_t left_col;  // the saved rectangle, shadow included, inclusive
  std::uint16_t top_row;
  std::uint16_t right_col;
  std::uint16_t bottom_row;
  std::uint8_t saved_col;  // cursor position when the window opened
  std::uint8_t saved_row;
  std::unique_ptr<Cell[]> saved_cells;
};

struct SavedScreen {
  std::unique_ptr<Cell[]> cells;  // 2000 cells while a screen is saved, else none
  std::uint8_t col;
  std::uint8_t row;
};

inline constexpr int MAX_WINDOWS = 30;
inline constexpr std::uint8_t SHADOW_ATTR = 0x08;

// The window stack and the whole-screen slot, with their start values: no
// window, nothing saved. They own the saved cells.
struct WindowsState {
  WindowRecord window_stack[MAX_WINDOWS] = {};
  std::uint16_t window_count = 0;
  SavedScreen saved_screen = {};
  // Opens beyond the 30th, which open nothing; the same number of closes
  // that follow do nothing.
  std::uint16_t window_overflow = 0;
};
extern WindowsState windows_state;

void window_open(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                 std::uint8_t attribute, std::uint16_t shadow, const char* title);
void window_close();
void frame_draw(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                std::uint8_t attribute, std::uint16_t shadow, const char* title);
void screen_save_all(std::uint8_t attribute);
void screen_restore_all();

}  // namespace screen
