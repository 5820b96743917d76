// Bytes gathered in one buffer that grows, for text made a piece at a time:
// a piece is copied with no call and no test but for room. Room is kept past
// the end, so that a short piece can be copied in one fixed-size move and a
// block of plain text written whole before its length is known.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tqtool {

class GrowingBuffer {
 public:
  // Room past the end for a fixed-size copy of a short piece.
  static constexpr std::size_t SLACK = 64;

  GrowingBuffer() = default;
  explicit GrowingBuffer(std::size_t expected) { grow(expected); }

  // Room for n bytes from data() + size(), to be kept with commit.
  char* room(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
    return data_.get() + size_;
  }
  void commit(std::size_t n) { size_ += n; }
  void put(char c) {
    if (size_ == capacity_) grow(1);
    data_[size_++] = c;
  }
  void append(std::string_view bytes) {
    if (bytes.empty()) return;  // a buffer not yet made has no data to copy to
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  // n bytes from `from`, which has at least SLACK bytes: a short piece is
  // copied in one fixed-size move.
  void append_from_long(const char* from, std::size_t n) {
    char* to = room(std::max(n, SLACK));
    std::memcpy(to, from, n <= SLACK ? SLACK : n);
    size_ += n;
  }
  void append_blanks(std::size_t n) {
    if (n == 0) return;
    std::memset(room(n), ' ', n);
    size_ += n;
  }
  void insert(std::size_t at, char c) {
    put(c);
    std::memmove(data_.get() + at + 1, data_.get() + at, size_ - 1 - at);
    data_[at] = c;
  }
  // Takes the first n bytes away.
  void drop_front(std::size_t n) {
    std::memmove(data_.get(), data_.get() + n, size_ - n);
    size_ -= n;
  }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char operator[](std::size_t i) const { return data_[i]; }
  const char* data() const { return data_.get(); }
  char* data() { return data_.get(); }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  void grow(std::size_t n) {
    std::size_t capacity = std::max({capacity_ * 2, size_ + n + SLACK, std::size_t{4096}});
    std::unique_ptr<char[]> data(new char[capacity]);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace tqtool
