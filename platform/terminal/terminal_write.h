// Writing bytes to the terminal.
#pragma once

#include <cstddef>

// Writes all the bytes, again after a signal interrupts; stops at any other
// failure, since a terminal that is gone takes nothing more. Async-signal-
// safe: write() only, so the restore in a signal handler may use it.
void terminal_write_all(int fd, const char* bytes, std::size_t length);
