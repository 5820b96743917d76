// Ending the program by a signal, once its clean-up is done.
#pragma once

namespace tqsys {

// From a signal handler, after its clean-up: ends the program by that same
// signal, so that the caller sees how it ended (130 for Ctrl+C in a shell).
// Async-signal-safe.
void end_by_signal(int sig);

}  // namespace tqsys
