#include "system/file_descriptor.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

namespace tqsys {

int open_retrying(const char* name, int flags, mode_t mode) {
  int fd;
  do fd = ::open(name, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_all(int fd, const char* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool read_exactly(int fd, void* bytes, std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(bytes);
  while (size > 0) {
    ssize_t got = ::read(fd, p, size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {  // the file is shorter than it was
      errno = EIO;
      return false;
    }
    p += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool read_exactly_at(int fd, void* bytes, std::size_t size, std::uint64_t offset) {
  auto* p = static_cast<std::uint8_t*>(bytes);
  while (size > 0) {
    ssize_t got = ::pread(fd, p, size, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {  // the file is shorter than it was
      errno = EIO;
      return false;
    }
    p += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool clear_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ((flags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
}

}  // namespace tqsys
