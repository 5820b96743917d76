// Presents the PC text screen in a terminal: turns the 80 x 25 cells of
// screen memory and the BIOS cursor into the bytes that make the terminal
// show them, writing only what changed since the last presentation. When
// rows moved up or down (a scroll of the help window's text), the terminal
// moves them itself (a scroll region, DECSTBM, with DL or IL) and only the
// cells that still differ are written.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {

// How the terminal is told the cursor's shape.
enum class CursorStyle : std::uint8_t {
  DECSCUSR,       // "\E[N q": xterm and its kin
  LINUX_CONSOLE,  // "\E[?Nc"
  NONE,
};

struct PresenterCursor {
  std::uint8_t col;
  std::uint8_t row;
  std::uint16_t shape;  // BIOS form: start line high (bit 5 = off), end line low
};

struct Presenter {
  bool mono;  // video mode 7: attributes as intense, underline, reverse, blink
  CursorStyle cursor_style;
  bool scroll_region;                // the terminal has DECSTBM, IL and DL
  bool valid;                        // false: the next presentation repaints everything
  std::uint8_t shown[SCREEN_BYTES];  // the cells the terminal shows
  // What the terminal is known to be in; -1 when not known.
  int at_col;  // SCREEN_COLUMNS after a write into the last column
  int at_row;
  int look;  // the attribute look in force (see presenter.cpp)
  int cursor_shown;
  int cursor_kind;
};

void presenter_init(Presenter& presenter, bool mono, CursorStyle cursor_style, bool scroll_region = true);

// Forgets what the terminal shows: the next presentation clears the
// terminal and repaints every cell (after a resize, a suspension, at start).
void presenter_invalidate(Presenter& presenter);

// Appends to out the bytes that bring the terminal from what it shows to
// these cells (2 bytes a cell, as in screen memory) and this cursor.
void present_screen(Presenter& presenter, const std::uint8_t* cells, PresenterCursor cursor,
                    std::string& out);

// Appends the one-line notice shown instead of the screen while the
// terminal is smaller than 80 x 25; the screen is repainted whole after it.
void present_size_notice(Presenter& presenter, int columns, int rows, std::string& out);

// The DECSCUSR cursor kind for a BIOS cursor shape: 1 a blinking block, 3
// a blinking underline; 0 when the shape shows no cursor. Cells are 8 scan
// lines high in colour modes and 14 in the monochrome mode.
int cursor_kind_of_shape(std::uint16_t shape, bool mono);

}  // namespace platform
