// The help window from its opening on F1 to its closing on Esc: the scroll
// and cursor state and the rules by which every key and mouse action
// changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/pc_keys.h"

namespace tqview {

// The lines a step of the mouse wheel scrolls.
inline constexpr int WHEEL_STEP_LINES = 3;

// The pauses that set the repeat rate of a held scroll arrow.
inline constexpr std::uint16_t LINE_ARROW_PAUSE_MS = 88;
inline constexpr std::uint16_t PAGE_ARROW_PAUSE_MS = 172;

// The buffer the window owns while open: the whole-screen save and room.
inline constexpr std::size_t HELP_WINDOW_BUFFER_BYTES = 4010;

extern std::int16_t& top_line;     // the page line on the text area's first row
extern std::int16_t& cursor_line;  // the page line under the cursor
extern std::int16_t& last_line;    // the number of the page's last line
// The screen under the window, saved at its opening, while it is open.
extern std::unique_ptr<std::uint8_t[]>& window_buffer;

// The window's whole life: opening, its loop of events, closing.
void help_window();
// Opening: the screen saved into window_buffer, the frame, the current page,
// the status line and the scroll zone. False when the buffer cannot be had
// (then nothing is drawn).
bool help_window_open();
// Closing: the screen put back as it was at the opening, the buffer given
// back, the scroll zone cleared.
void help_window_close();
void load_page();
void page_up();
void page_down();

// One pass of the window's loop after an event is in: the mouse action,
// which may set key_code, then the key. True when the window is to close.
bool help_window_act();

}  // namespace tqview
