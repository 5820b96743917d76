// A file descriptor that is closed when it goes.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace tqsys {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes what it holds and takes fd.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Gives up what it holds without closing it.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now, reporting the result (a close can fail on some file systems).
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The system calls on a descriptor that every program makes the same way,
// each in one place: a call that a signal interrupts is made again.

// open(2); -1 with errno set.
int open_retrying(const char* name, int flags, mode_t mode = 0);
// The whole of bytes; false with errno set (ENOSPC for a write of nothing).
bool write_all(int fd, const char* bytes, std::size_t size);
// Exactly size bytes from the current position; false with errno set (EIO
// when the file ends before them).
bool read_exactly(int fd, void* bytes, std::size_t size);
// The same at `offset`, with the current position left as it is.
bool read_exactly_at(int fd, void* bytes, std::size_t size, std::uint64_t offset);
// Reads and writes wait from now on: a descriptor opened with O_NONBLOCK, so
// that its open would not wait, once it is known what it is. false with
// errno set.
bool clear_nonblocking(int fd);

}  // namespace tqsys
