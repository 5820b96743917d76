// The PC in a real terminal: the back end that the programs install.
#pragma once

#include "platform/platform.h"

namespace platform {

// When standard input and standard output are terminals: saves the
// terminal's state, enters raw mode and the alternate screen, turns on
// mouse reports where the terminal has them, arranges the restore on every
// way out (normal end, signals, an uncaught exception, a crash) and
// returns the back end, for the caller to install with platform_install.
// Otherwise returns nullptr and touches nothing. A second call returns the
// same back end.
PlatformBackend* terminal_backend_start();

// Gives the terminal back. Safe to call more than once, and without a
// start.
void terminal_backend_stop();

}  // namespace platform
