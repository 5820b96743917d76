#include "system/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tqsys {

int file_open_for_reading(const char* name) {
  // O_NONBLOCK keeps a FIFO or a device of that name from stalling the open
  // before it is refused; a regular file reads the same with it.
  return ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

bool file_is_regular(int fd) {
  struct stat status;
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool file_seek_to(int fd, std::uint64_t offset) {
  auto position = static_cast<off_t>(offset);
  return position >= 0 && static_cast<std::uint64_t>(position) == offset &&
         ::lseek(fd, position, SEEK_SET) == position;
}

std::size_t file_read_up_to(int fd, void* buffer, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, bytes + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void file_close(int fd) { ::close(fd); }

}  // namespace tqsys
