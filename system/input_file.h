// Reading a named input whole: a regular file, a pipe (a FIFO, or
// `<(command)`) or a character device (/dev/stdin on a terminal).
#pragma once

#include <cstdint>
#include <string>

namespace tqsys {

enum class InputResult : std::uint8_t {
  read,        // the whole input is in `bytes`
  failed,      // a system call failed: errno says why
  directory,   // a directory
  not_a_file,  // a block device or a socket
  too_large,   // larger than `largest`
};

// Reads the input to its end. A FIFO is opened waiting for its writer, as
// cat opens it (opened without waiting, it would read as empty until the
// writer comes); anything else is opened without waiting, since what it is
// is not known until it is open, and is then read waiting for its bytes.
// No more than `largest` bytes are read: a larger input is refused.
InputResult read_input(const std::string& name, std::uint64_t largest, std::string* bytes);

}  // namespace tqsys
