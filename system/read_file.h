// Reading a file: where the viewer's reads of its help file reach the
// system. The free functions are the system calls, each in one place, so
// that a test can put a fault in the place of any of them (by wrapping it at
// link time); ReadFile owns a descriptor and closes it when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tqsys {

// The descriptor of the file opened for reading, or -1 with errno set.
int file_open_for_reading(const char* name);
// Whether the file is a regular file (not a directory, a FIFO or a device).
bool file_is_regular(int fd);
// To an absolute position; false when the system refuses.
bool file_seek_to(int fd, std::uint64_t offset);
// Up to count bytes from the current position: fewer at the end of the file
// or when the system reports an error; interrupted reads are retried.
std::size_t file_read_up_to(int fd, void* buffer, std::size_t count);
void file_close(int fd);

class ReadFile {
 public:
  constexpr ReadFile() = default;
  ReadFile(ReadFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ReadFile& operator=(ReadFile&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile() { close(); }

  // Opens the file for reading (closing what was open); false when it cannot.
  bool open(const char* name) {
    close();
    fd_ = file_open_for_reading(name);
    return fd_ >= 0;
  }
  bool is_open() const { return fd_ >= 0; }
  bool is_regular() const { return is_open() && file_is_regular(fd_); }
  bool seek(std::uint64_t offset) { return is_open() && file_seek_to(fd_, offset); }
  std::size_t read(void* buffer, std::size_t count) {
    return is_open() ? file_read_up_to(fd_, buffer, count) : 0;
  }
  void close() {
    if (fd_ >= 0) file_close(std::exchange(fd_, -1));
  }

 private:
  int fd_ = -1;
};

}  // namespace tqsys
