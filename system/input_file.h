// Reading a named input whole: a regular file, a pipe (a FIFO, or
// `<(command)`) or a character device (/dev/stdin on a terminal).
#pragma once

#include <cstdint>
#include <string>

#include "system/file_descriptor.h"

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

// An input read a part at a time where it can be: opened and checked as
// read_input opens and checks it (InputResult::read: it is open); a regular
// file is then read at any offset, so that only the parts asked for are
// held, and anything else is read whole at once, since a pipe can be read
// only from its start to its end.
// An unnamed file in the temporary folder ($TMPDIR, else /tmp), open for
// reading and writing and gone when it is closed; -1 with errno set where
// none can be made.
int unnamed_temporary_file();

class InputParts {
 public:
  InputResult open(const std::string& name, std::uint64_t largest);
  // A regular file that is already open, such as a temporary file written
  // before, read to the size it has now. false with errno set when its size
  // cannot be had.
  bool adopt(int fd);
  std::uint64_t size() const { return size_; }
  // The bytes from offset on into `into`, at most length of them (fewer at
  // the end, or when the file was cut short since it was opened): *got says
  // how many. false with errno set when a read fails.
  bool read(std::uint64_t offset, std::size_t length, void* into, std::size_t* got) const;

 private:
  Descriptor file_;    // a regular file
  std::string whole_;  // or the bytes of anything else
  std::uint64_t size_ = 0;
};

}  // namespace tqsys
