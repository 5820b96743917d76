// The standard streams: their descriptors held open, and standard output
// written so that the first failed write's error is known, not just that
// one failed (a full disk says ENOSPC, not the EIO of a stream in error).
#pragma once

#include <cstddef>
#include <streambuf>

namespace tqsys {

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, so that a
// file the program opens never takes their place.
void hold_standard_streams();

// From now on the C stream stdout writes to descriptor 1 through a stream
// that keeps the error of its first failed write (buffered as stdout was:
// by lines on a terminal, else in blocks). Calling it again forgets the
// error. false when the stream cannot be made (stdout stays as it was).
bool track_standard_output();
// The error of the first write to standard output that failed since
// track_standard_output, 0 for none.
int standard_output_error();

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
