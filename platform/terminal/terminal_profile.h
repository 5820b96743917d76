// What the terminal in use can do, judged from its name and NO_COLOR.
#pragma once

#include "platform/terminal/presenter.h"

namespace platform {

struct TerminalProfile {
  bool colour;  // false: video mode 7, shown as intense, underline, reverse, blink
  bool mouse;   // the terminal sends xterm mouse reports
  CursorStyle cursor_style;
  bool scroll_region;  // DECSTBM with IL and DL: rows are moved by the terminal
};

// term is TERM (may be null), no_color is NO_COLOR (null when unset). The
// VT100/VT220 family has no colour, and neither has any terminal while
// NO_COLOR is set to a non-empty value; the Linux console and the VT
// family send no xterm mouse reports. The VT100 and VT52 (no IL or DL) and a
// dumb terminal are not trusted with a scroll region; the rest, VT102 on,
// all have one.
TerminalProfile terminal_profile_from(const char* term, const char* no_color);

}  // namespace platform
