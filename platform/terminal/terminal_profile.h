// What the terminal in use can do, judged from its name and NO_COLOR.
#pragma once

#include "platform/terminal/presenter.h"

namespace platform {

struct TerminalProfile {
  bool cursor_addressing;  // false: the terminal cannot be driven at all
  bool colour;             // false: video mode 7, drawn in the reading scheme
  bool mouse;              // the terminal sends xterm mouse reports
  CursorStyle cursor_style;
  bool scroll_region;     // DECSTBM with IL and DL: rows are moved by the terminal
  bool alternate_screen;  // false: what was drawn stays, so it is cleared at the end
  bool intensity_sgr;     // the Linux console's rules for bright colours
};

// term is TERM (may be null), no_color is NO_COLOR (null when unset). The
// VT100/VT220 family has no colour, and neither has any terminal while
// NO_COLOR is set to a non-empty value; the Linux console and the VT
// family send no xterm mouse reports and have no alternate screen. The
// VT100 and VT52 (no IL or DL) and a dumb terminal are not trusted with a
// scroll region; the rest, VT102 on, all have one. A dumb terminal and the
// VT52 (whose cursor moves are not ECMA-48's) cannot be driven.
TerminalProfile terminal_profile_from(const char* term, const char* no_color);

}  // namespace platform
