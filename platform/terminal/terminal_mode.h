// The terminal's mode: raw input, the alternate screen and mouse reports
// while the program runs, and the restore that gives everything back.
#pragma once

#include "platform/terminal/terminal_profile.h"

namespace platform {

// Saves the terminal's settings and enters the program's mode. False, with
// nothing changed, when the settings cannot be read.
bool terminal_mode_enter(int in_fd, int out_fd, const TerminalProfile& profile);

// What the end gives back, learnt after the entry: the DECSCUSR cursor
// kind the terminal reported (-1: it did not say, and the end asks for
// the terminal's default), and the terminal's height (a terminal without an
// alternate screen is left with the cursor on its last row). The caller
// keeps the signals blocked meanwhile.
void terminal_mode_set_cursor_kind(int kind);
void terminal_mode_set_rows(int rows);

// Enters the program's mode again after a suspension (the shell may have
// changed the settings meanwhile). Does nothing unless entered and not
// ended.
void terminal_mode_resume();

// Gives the terminal back: mouse reports off, default colours, the
// cursor shape it had, the cursor shown, autowrap on, the main screen (or,
// without an alternate screen, a cleared one), then the saved settings. Only async-signal-safe calls; does
// nothing when the program's mode is not in force, so it may run twice.
void terminal_mode_restore();

// terminal_mode_restore, and no resume after it.
void terminal_mode_end();

bool terminal_mode_active();   // the program's mode is in force
bool terminal_mode_started();  // entered and not ended (possibly suspended)

}  // namespace platform
