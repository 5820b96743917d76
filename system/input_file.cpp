#include "system/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/file_descriptor.h"

namespace tqsys {

namespace {

InputResult read_to_end(int fd, std::uint64_t largest, std::size_t expected, std::string* bytes) {
  bytes->clear();
  bytes->reserve(expected);
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return InputResult::failed;
    if (n == 0) return InputResult::read;
    bytes->append(buffer, static_cast<std::size_t>(n));
    // A pipe, a device, or a file that grows while it is read.
    if (bytes->size() > largest) {
      bytes->clear();
      return InputResult::too_large;
    }
  }
}

}  // namespace

InputResult read_input(const std::string& name, std::uint64_t largest, std::string* bytes) {
  struct stat named;
  bool fifo = ::stat(name.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
  Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (fifo ? 0 : O_NONBLOCK)));
  if (file.get() < 0) return InputResult::failed;
  struct stat status;
  if (::fstat(file.get(), &status) != 0) return InputResult::failed;
  if (S_ISDIR(status.st_mode)) return InputResult::directory;
  if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode))
    return InputResult::not_a_file;
  if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > largest)
    return InputResult::too_large;
  int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ((flags & O_NONBLOCK) && ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0))
    return InputResult::failed;
  std::size_t expected = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0;
  return read_to_end(file.get(), largest, expected, bytes);
}

}  // namespace tqsys
