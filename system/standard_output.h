// The standard streams: their descriptors held open, and standard output
// written so that the first failed write's error is known, not just that
// one failed (a full disk says ENOSPC, not the EIO of a stream in error).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <streambuf>

namespace tqsys {

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null for
// reading only, so that writes to them fail as they would have and no file
// the program opens takes their number.
void hold_standard_streams();

// While it lives, the C stream stdout writes to descriptor 1 through a
// stream that keeps the error of its first failed write (buffered as stdout
// was: by lines on a terminal, else in blocks); at its end the stream is
// flushed and stdout is the stream it was. When the stream cannot be made,
// stdout stays as it was and no error is kept.
class TrackedStandardOutput {
 public:
  TrackedStandardOutput();
  ~TrackedStandardOutput();
  TrackedStandardOutput(const TrackedStandardOutput&) = delete;
  TrackedStandardOutput& operator=(const TrackedStandardOutput&) = delete;
  // The error of the first write that failed, 0 for none.
  int first_error() const { return first_error_; }

 private:
  static ssize_t write_out(void* self, const char* bytes, std::size_t size);
  std::FILE* saved_ = nullptr;
  std::FILE* stream_ = nullptr;
  int first_error_ = 0;
};

// A stream buffer on a descriptor that keeps its first write error, for an
// std::ostream of standard output.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~DescriptorBuffer() override { sync(); }
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
  int first_error() const { return first_error_; }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool drain();
  int fd_;
  int first_error_ = 0;
  char buffer_[65536];
};

}  // namespace tqsys
