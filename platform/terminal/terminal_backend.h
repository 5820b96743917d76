// The PC in a real terminal: the back end that the programs install.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

// Why the terminal could not be taken.
enum class TerminalRefusal : std::uint8_t {
  NONE,
  NOT_A_TERMINAL,        // standard input or output is no terminal, or its settings cannot be read
  NO_CURSOR_ADDRESSING,  // TERM names a terminal that cannot place the cursor (dumb, VT52)
};

// When standard input and standard output are terminals that can be
// driven: saves the terminal's state, enters raw mode and the alternate
// screen, turns on mouse reports where the terminal has them, asks for the
// cursor style, arranges the restore on every way out (normal end,
// signals, an uncaught exception, a crash) and returns the back end, for
// the caller to install with platform_install. The locale's character set
// decides how the PC's characters are written. Otherwise returns nullptr,
// says why in refusal (when given) and writes nothing. A second call
// returns the same back end.
PlatformBackend* terminal_backend_start(TerminalRefusal* refusal = nullptr);

// Gives the terminal back. Safe to call more than once, and without a
// start.
void terminal_backend_stop();

// What the back end does when the terminal goes away (its input reports a
// hang-up or an error): by default it gives the terminal back and ends the
// program as a hang-up would. With false, for a library that borrows the
// terminal, it gives the terminal back and every later read of the keyboard
// is Esc, so that the program's loops end; terminal_backend_input_lost then
// says so. Applies to the back end started last.
void terminal_backend_end_on_input_loss(bool end);
bool terminal_backend_input_lost();

// While the terminal is too small to show the screen, the one key kept is
// F10, which the notice offers for quitting. With `windows` above 0 it comes
// after that many Esc keys, so that it reaches the program's host screen
// through the windows open over it; 0 by default. Applies to the back end
// started last.
void terminal_backend_quit_closes_windows(std::size_t windows);

// terminal_backend_stop, and the program's own signal dispositions and
// terminate handler put back, for a library that borrows the terminal from
// its host program. A later start takes the terminal again.
void terminal_backend_release();

}  // namespace platform
