// A file descriptor that is closed when it goes.
#pragma once

#include <unistd.h>

#include <cstddef>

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
  // Closes now, reporting the result (a close can fail on some file systems).
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The whole of bytes; false with errno set (ENOSPC for a write of nothing).
bool write_all(int fd, const char* bytes, std::size_t size);

}  // namespace tqsys
