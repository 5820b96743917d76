// What the fuzz targets share: a private working directory, whole-file
// reads and writes, and a way to stop the run with a message when a
// property does not hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Makes a fresh directory under TMPDIR (or /tmp), enters it, and removes it
// with everything in it when the process ends normally.
void enter_scratch_directory(const char* purpose);

void write_whole_file(const char* name, const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> read_whole_file(const char* name);
bool file_present(const char* name);

// Prints the message and aborts, which libFuzzer reports as a finding (and
// keeps the input that showed it); with a handler set, the handler is called
// instead and must not return (it may throw).
[[noreturn]] void finding(const std::string& message);
void set_finding_handler(void (*handler)(const std::string& message));

// Reads the bytes of an input from the front.
class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t remaining() const { return size_ - at_; }
  // The next byte, or 0 when none is left.
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A value from lo to hi, from as many bytes as the range needs.
  std::uint32_t in_range(std::uint32_t lo, std::uint32_t hi);
  bool flag() { return byte() & 1; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Runs fn with standard output sent to a file; returns what it printed.
template <typename Fn>
std::string with_stdout_captured(Fn fn);

void begin_stdout_capture();
std::string end_stdout_capture();

template <typename Fn>
std::string with_stdout_captured(Fn fn) {
  begin_stdout_capture();
  fn();
  return end_stdout_capture();
}
