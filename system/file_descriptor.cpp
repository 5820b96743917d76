/*
 * Turns single system calls into whole transfers, or a failure with errno set. Both readers share
 * the loop in read_all_of and differ only in the call they pass it. An interrupted call has moved
 * no bytes, so the loops repeat it with the same arguments.
 */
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
      // A write that returns 0 sets no errno, so a stale value would be reported.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// Exactly size bytes through `read_some(into, n, done)`, which reads at most
// n of them, the first `done` being read already.
template <typename ReadSome>
bool read_all_of(void* bytes, std::size_t size, ReadSome read_some) {
  auto* p = static_cast<std::uint8_t*>(bytes);
  for (std::size_t done = 0; done < size;) {
    ssize_t got = read_some(p + done, size - done, done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) {  // the file is shorter than it was
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

bool read_exactly(int fd, void* bytes, std::size_t size) {
  return read_all_of(bytes, size,
                     [fd](void* into, std::size_t n, std::size_t) { return ::read(fd, into, n); });
}

bool read_exactly_at(int fd, void* bytes, std::size_t size, std::uint64_t offset) {
  return read_all_of(bytes, size, [fd, offset](void* into, std::size_t n, std::size_t done) {
    // pread ignores the current position, so done is added: offset 100 with 30 bytes read goes on
    // at 130.
    return ::pread(fd, into, n, static_cast<off_t>(offset + done));
  });
}

bool clear_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  // F_SETFL replaces the status flags together, so the others are passed back as read.
  return flags >= 0 && ((flags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
}

}  // namespace tqsys
