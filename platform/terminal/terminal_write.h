// Writing bytes to the terminal.
#pragma once

#include <cstddef>

namespace platform {

// Writes all the bytes, again after a signal interrupts; stops at any other
// failure, since a terminal that is gone takes nothing more. Async-signal-
// safe (write() and poll() only), so the restore in a signal handler may
// use it. A terminal in non-blocking mode is waited for while it is full.
void terminal_write_all(int fd, const char* bytes, std::size_t length);

}  // namespace platform
