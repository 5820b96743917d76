// The signals of a program that owns the terminal: every signal that ends
// it gives the terminal back first; Ctrl+Z gives it back and takes it again
// on return; a resize and a return from suspension wake the input wait.
#pragma once

namespace platform {

// Installs the handlers (once). Signals that are ignored when the program
// starts stay ignored. False when the wake-up pipe cannot be made.
bool terminal_signals_install();

// Puts back what each handled signal did before the install, and the signal
// stack, for a library that borrows the terminal from its host program.
// Signals that came in meanwhile are delivered to those dispositions.
void terminal_signals_uninstall();

// A descriptor that becomes readable when a resize or a return from
// suspension happened; terminal_signals_drain empties it.
int terminal_signals_wake_fd();
void terminal_signals_drain();

// Whether the terminal changed size / the program came back from a
// suspension since the last call.
bool terminal_signals_take_resize();
bool terminal_signals_take_resume();

// Blocks / unblocks the handled signals around work a handler must not
// interrupt.
void terminal_signals_block();
void terminal_signals_unblock();

}  // namespace platform
