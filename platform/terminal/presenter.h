// Presents the PC text screen in a terminal: turns the 80 x 25 cells of
// screen memory and the BIOS cursor into the bytes that make the terminal
// show them, writing only what changed since the last presentation. When
// rows moved up or down (a scroll of the help window's text), the terminal
// moves them itself (a scroll region, DECSTBM, with DL or IL) and only the
// cells that still differ are written. Every row is reached with an
// absolute cursor position, so that a glyph the terminal draws wider than
// one column cannot shift the rows below it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/output_charset.h"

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

struct PresenterOptions {
  // No colour: the reading scheme instead of the PC's colours (see
  // presenter.cpp): text plain, emphasis bold, links underlined, the
  // frame drawn with lines, titles and highlights in reverse video.
  bool mono = false;
  CursorStyle cursor_style = CursorStyle::DECSCUSR;
  bool scroll_region = true;  // the terminal has DECSTBM, IL and DL
  // The Linux console's SGR: 90-97 set intensity that 30-37 keep, so
  // bright colours are written as 1 with 30-37 and normal ones with 22.
  bool intensity_sgr = false;
  OutputCharset charset = OutputCharset::UTF8;
};

struct Presenter {
  PresenterOptions options;
  bool valid;  // false: the next presentation repaints everything
  // What the terminal shows, 2 bytes a cell: the character drawn (in
  // colour the PC's; in the reading scheme perhaps a frame line) and its
  // look (in colour the attribute; in the reading scheme a set of SGR
  // flags).
  std::uint8_t shown[SCREEN_BYTES];
  // What the terminal is known to be in; -1 when not known.
  int at_col;  // SCREEN_COLUMNS after a write into the last column
  int at_row;
  int look;  // the attribute look in force (see presenter.cpp)
  int cursor_shown;
  int cursor_kind;
};

void presenter_init(Presenter& presenter, const PresenterOptions& options);

// Forgets what the terminal shows: the next presentation clears the
// terminal and repaints every cell (after a resize, a suspension, at start).
void presenter_invalidate(Presenter& presenter);

// Appends to out the bytes that bring the terminal from what it shows to
// these cells (2 bytes a cell, as in screen memory) and this cursor.
void present_screen(Presenter& presenter, const std::uint8_t* cells, PresenterCursor cursor,
                    std::string& out);

// The notice shown instead of the screen while the terminal is smaller
// than 80 x 25.
inline constexpr const char* SIZE_NOTICE = "Make the terminal at least 80 x 25, or press F10 to quit";

// Appends the notice from the terminal's first row on, broken between words
// to fit its width; the screen is repainted whole after it.
void present_size_notice(Presenter& presenter, int columns, int rows, std::string& out);

// The DECSCUSR cursor kind for a BIOS cursor shape: 1 a blinking block, 3
// a blinking underline; 0 when the shape shows no cursor. Cells are 8 scan
// lines high in colour modes and 14 in the monochrome mode. (The reading
// scheme shows every visible cursor as a block: an underline would vanish
// on underlined links.)
int cursor_kind_of_shape(std::uint16_t shape, bool mono);

}  // namespace platform
