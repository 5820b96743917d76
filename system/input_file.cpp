#include "system/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "system/file_descriptor.h"

namespace tqsys {

namespace {

// Reads fd to its end a piece at a time, handing each piece to `take`
// (false: it could not keep it, errno says why); more than `largest` bytes
// in all (a pipe, a device, or a file that grows while it is read) are
// refused.
template <typename Take>
InputResult read_pieces(int fd, std::uint64_t largest, Take take) {
  char buffer[65536];
  std::uint64_t total = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return InputResult::failed;
    if (n == 0) return InputResult::read;
    total += static_cast<std::uint64_t>(n);
    if (total > largest) return InputResult::too_large;
    if (!take(buffer, static_cast<std::size_t>(n))) return InputResult::failed;
  }
}

InputResult read_to_end(int fd, std::uint64_t largest, std::size_t expected, std::string* bytes) {
  bytes->clear();
  bytes->reserve(expected);
  InputResult read = read_pieces(fd, largest, [bytes](const char* piece, std::size_t n) {
    bytes->append(piece, n);
    return true;
  });
  if (read != InputResult::read) bytes->clear();
  return read;
}

// Opens the input into `file` and checks it: InputResult::read when it is
// open, in blocking mode.
InputResult open_input(const std::string& name, std::uint64_t largest, Descriptor* file,
                       struct stat* status) {
  struct stat named;
  bool fifo = ::stat(name.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
  file->reset(open_retrying(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (fifo ? 0 : O_NONBLOCK)));
  if (file->get() < 0) return InputResult::failed;
  if (::fstat(file->get(), status) != 0) return InputResult::failed;
  if (S_ISDIR(status->st_mode)) return InputResult::directory;
  if (!S_ISREG(status->st_mode) && !S_ISFIFO(status->st_mode) && !S_ISCHR(status->st_mode))
    return InputResult::not_a_file;
  if (S_ISREG(status->st_mode) && static_cast<std::uint64_t>(status->st_size) > largest)
    return InputResult::too_large;
  if (!clear_nonblocking(file->get())) return InputResult::failed;
  return InputResult::read;
}

}  // namespace

int unnamed_temporary_file() {
  const char* folder = std::getenv("TMPDIR");
  std::string dir = folder != nullptr && folder[0] == '/' ? folder : "/tmp";
  int fd = open_retrying(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string path = dir + "/.tqinput.XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

bool InputParts::adopt(int fd) {
  file_.reset(fd);
  whole_.clear();
  struct stat status;
  if (::fstat(fd, &status) != 0) return false;
  size_ = static_cast<std::uint64_t>(status.st_size);
  return true;
}

InputResult read_input(const std::string& name, std::uint64_t largest, std::string* bytes) {
  Descriptor file;
  struct stat status;
  InputResult opened = open_input(name, largest, &file, &status);
  if (opened != InputResult::read) return opened;
  std::size_t expected = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0;
  return read_to_end(file.get(), largest, expected, bytes);
}

InputResult InputParts::open(const std::string& name, std::uint64_t largest) {
  struct stat status;
  InputResult opened = open_input(name, largest, &file_, &status);
  if (opened != InputResult::read) return opened;
  if (S_ISREG(status.st_mode)) {
    size_ = static_cast<std::uint64_t>(status.st_size);
    return InputResult::read;
  }
  // A pipe can be read only from its start to its end: its bytes go to an
  // unnamed temporary file, to be read at any offset as a file is, or are
  // held whole where no such file can be made.
  Descriptor spool(unnamed_temporary_file());
  if (spool.get() >= 0) {
    InputResult read = read_pieces(file_.get(), largest, [&](const char* piece, std::size_t n) {
      size_ += n;
      return write_all(spool.get(), piece, n);
    });
    file_.reset(spool.release());
    if (read != InputResult::read) size_ = 0;
    return read;
  }
  InputResult read = read_to_end(file_.get(), largest, 0, &whole_);
  file_.reset(-1);
  size_ = whole_.size();
  return read;
}

bool InputParts::read(std::uint64_t offset, std::size_t length, void* into, std::size_t* got) const {
  *got = 0;
  if (offset >= size_) return true;
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
  char* to = static_cast<char*>(into);
  if (file_.get() < 0) {
    whole_.copy(to, length, static_cast<std::size_t>(offset));
    *got = length;
    return true;
  }
  while (*got < length) {
    ssize_t n = ::pread(file_.get(), to + *got, length - *got, static_cast<off_t>(offset + *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // the file was cut short since it was opened
    *got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tqsys
