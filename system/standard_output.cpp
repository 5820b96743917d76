/*
 * Keeps descriptors 0 to 2 occupied and sends output to a descriptor through buffers that remember
 * the errno of the first failed write. One route puts a custom stream in the place of stdout, with
 * a callback that writes to descriptor 1; the other is a streambuf whose overflow, xsputn and sync
 * all empty it through drain. Both hold bytes back, so first_error can still be 0 until a flush
 * has sent them.
 */
#include "system/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "system/file_descriptor.h"

namespace tqsys {

void hold_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    // An errno other than EBADF does not show that the descriptor is closed, so it is left alone.
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is fd itself.
    int opened;
    do {
      opened = ::open("/dev/null", O_RDONLY);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return;
  }
}

TrackedStandardOutput::TrackedStandardOutput() {
  cookie_io_functions_t io{};
  io.write = write_out;
  std::FILE* stream = ::fopencookie(this, "w", io);
  if (stream == nullptr) return;
  std::setvbuf(stream, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
  // What the old stream still holds goes out first, ahead of the output of the new one.
  std::fflush(stdout);
  saved_ = stdout;
  stream_ = stream;
  stdout = stream;
}

TrackedStandardOutput::~TrackedStandardOutput() {
  if (stream_ == nullptr) return;
  std::fflush(stream_);
  // stdout is put back before the close, so that it does not name a closed stream.
  stdout = saved_;
  std::fclose(stream_);
}

ssize_t TrackedStandardOutput::write_out(void* self, const char* bytes, std::size_t size) {
  auto* tracked = static_cast<TrackedStandardOutput*>(self);
  if (write_all(STDOUT_FILENO, bytes, size)) return static_cast<ssize_t>(size);
  if (tracked->first_error_ == 0) tracked->first_error_ = errno;
  return -1;
}

bool DescriptorBuffer::drain() {
  std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  // This moves only the pointers: the bytes stay in buffer_ for the write below, and are dropped
  // if it fails.
  setp(buffer_, buffer_ + sizeof buffer_);
  if (size == 0 || first_error_ != 0) return first_error_ == 0;  // after a failure, nothing more goes out
  if (write_all(fd_, buffer_, size)) return true;
  first_error_ = errno;
  return false;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type ch) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

std::streamsize DescriptorBuffer::xsputn(const char* s, std::streamsize n) {
  // A piece larger than the buffer goes out in one write, after what waits.
  if (n >= static_cast<std::streamsize>(sizeof buffer_)) {
    if (!drain()) return 0;
    if (write_all(fd_, s, static_cast<std::size_t>(n))) return n;
    first_error_ = errno;
    return 0;
  }
  std::streamsize done = 0;
  while (done < n) {
    std::streamsize room = epptr() - pptr();
    if (room == 0) {
      if (!drain()) return done;
      continue;
    }
    std::streamsize part = n - done < room ? n - done : room;
    traits_type::copy(pptr(), s + done, static_cast<std::size_t>(part));
    pbump(static_cast<int>(part));
    done += part;
  }
  return done;
}

int DescriptorBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace tqsys
