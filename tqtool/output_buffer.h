// Output made in many small pieces, gathered in one buffer reserved once and
// handed to the stream in large pieces: no temporary string for each piece.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace tqtool {

class OutputBuffer {
 public:
  static constexpr std::size_t SIZE = std::size_t{1} << 20;
  // Room past SIZE for a short piece of a length fixed when compiled.
  static constexpr std::size_t SLACK = 128;

  explicit OutputBuffer(std::ostream& out) : out_(out), buffer_(new char[SIZE + SLACK]) {}
  ~OutputBuffer() { flush(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void append(std::string_view s) {
    if (s.size() > SIZE - used_) {
      flush();
      if (s.size() > SIZE) {
        out_.write(s.data(), static_cast<std::streamsize>(s.size()));
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, s.data(), s.size());
    used_ += s.size();
  }
  // A piece of N bytes, N known when compiled: copied without a call.
  template <std::size_t N>
  requires(N <= SLACK) void append_fixed(const char* s) {
    if (used_ > SIZE) flush();
    std::memcpy(buffer_.get() + used_, s, N);
    used_ += N;
  }
  // The first n bytes of `s`, which has at least `LENGTH` bytes: all of them
  // are copied, and the buffer moves on by n.
  template <std::size_t LENGTH>
  requires(LENGTH <= SLACK) void append_prefix(const char* s, std::size_t n) {
    if (used_ > SIZE) flush();
    std::memcpy(buffer_.get() + used_, s, LENGTH);
    used_ += n;
  }
  // Room for n bytes (n at most SIZE) and SLACK more, to be written from the
  // pointer returned and handed back with commit.
  char* reserve(std::size_t n) {
    if (n > SIZE - used_) flush();
    return buffer_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  void put(char c) {
    if (used_ == SIZE) flush();
    buffer_[used_++] = c;
  }
  void number(std::uint64_t n) {
    if (SIZE - used_ < 20) flush();  // the most digits a 64-bit number has
    char* at = buffer_.get() + used_;
    used_ += static_cast<std::size_t>(put_number(at, n) - at);
  }
  // The decimal digits of n from `at`, which has room for 20; the end. Small
  // numbers, the most common, take no call.
  static char* put_number(char* at, std::uint64_t n) {
    static constexpr char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (n < 10) {
      *at = static_cast<char>('0' + n);
      return at + 1;
    }
    if (n < 100) {
      std::memcpy(at, PAIRS + 2 * n, 2);
      return at + 2;
    }
    if (n >= 100000) return std::to_chars(at, at + 20, n).ptr;
    std::size_t digits = n < 1000 ? 3 : n < 10000 ? 4 : 5;
    char* end = at + digits;
    char* p = end;
    while (n >= 100) {
      p -= 2;
      std::memcpy(p, PAIRS + 2 * (n % 100), 2);
      n /= 100;
    }
    if (n >= 10) {
      p -= 2;
      std::memcpy(p, PAIRS + 2 * n, 2);
    } else {
      *--p = static_cast<char>('0' + n);
    }
    return end;
  }
  // Everything so far to the stream.
  void flush() {
    if (used_ == 0) return;
    out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  std::ostream& out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace tqtool
