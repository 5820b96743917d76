// The part of a help source that the check holds: a window that moves
// forward through the source as its pages are read, over a source read a
// part at a time or held in memory, with the line feeds counted as the
// window moves on, so that the line and column of any byte in the window
// are worked out only when a diagnostic needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "system/input_file.h"
#include "tqtool/check.h"
#include "tqtool/check_reading.h"

namespace tqtool {

// The line feeds among n bytes, sixteen at a time where it can.
std::size_t count_line_feeds(const std::uint8_t* p, std::size_t n);

// A source that is made as it is read: read forward, each part from where
// the last one ended, or again from at most STREAM_REREAD bytes before.
class SourceStream {
 public:
  static constexpr std::size_t STREAM_REREAD = 64 * 1024;
  virtual ~SourceStream() = default;
  virtual std::size_t size() const = 0;
  // false, with the reason in error(), when the source cannot be made; *got
  // is short of length when it ended early.
  virtual bool read(std::size_t offset, std::size_t length, std::uint8_t* into, std::size_t* got) = 0;
  // The reading needs no byte before `offset` again, nor its place.
  virtual void forget_before(std::size_t offset) = 0;
  virtual std::string error() const = 0;
};

class SourceWindow {
 public:
  // Every byte, in source order and once, as it is first read: what the
  // check gathers over the whole source besides its pages.
  using Passing = std::function<void(const std::uint8_t* bytes, std::size_t offset, std::size_t n)>;

  // A source held whole: the window is all of it and nothing is copied.
  explicit SourceWindow(std::span<const std::uint8_t> whole);
  // A source read a part at a time.
  explicit SourceWindow(const tqsys::InputParts& parts);
  // A source made as it is read.
  explicit SourceWindow(SourceStream& stream);

  void on_passing(Passing passing) { passing_ = std::move(passing); }

  std::size_t size() const { return total_; }
  // Moves the window on so that it holds [from, to) (to cut at the end of
  // the source); from never goes back. After find_far, it holds no more
  // until `from` is past what find_far read. false when the source could not be
  // read, or was shorter than it was when opened.
  bool cover(std::size_t from, std::size_t to);
  // Reads the rest of the source past the window, for `passing`.
  bool read_to_end();

  // The bytes in the window, to hand to the page reading.
  SourceView view() const { return {bytes_, base_, length_, total_}; }
  std::uint8_t operator[](std::size_t offset) const { return bytes_[offset - base_]; }
  bool holds(std::size_t offset) const { return offset >= base_ && offset < base_ + length_; }
  std::size_t end() const { return base_ + length_; }

  // The first `byte` from `from` on, reading past the window when need be
  // without keeping what it reads (the rest of a page too long to check);
  // the size of the source when there is none. The window then holds no
  // more; the next cover starts after what was read.
  std::size_t find_far(std::size_t from, std::uint8_t byte);

  // Line and byte column of an offset in the window, at its end, or at the
  // offset that find_far last returned.
  SourcePosition position(std::size_t offset);
  // The same, while `passing` is handed bytes, of an offset among them or
  // in the window.
  SourcePosition passing_position(std::size_t offset);

  // What went wrong when a read failed: errno's text, or that the source
  // changed.
  const std::string& error() const { return error_; }

 private:
  // Reads a part; it is handed to passing_ unless `pass` is false.
  bool read_into(std::size_t offset, std::size_t length, std::uint8_t* into, bool pass = true);
  // Counts the line feeds of [from, to) of the window into the cursor.
  void count_lines(std::size_t to);
  void drop_before(std::size_t offset);
  // Hands on n bytes read past the window, with the line feeds before them
  // and where the line they begin in starts.
  void pass_part(const std::uint8_t* bytes, std::size_t at, std::size_t n, std::size_t lines,
                 std::size_t line_start);
  // Reads the bytes from `at` to `until` a part at a time, unheld, handing
  // each on, with the line feeds before them in *lines and the start of the
  // line at `at` in *line_start, both moved on past them.
  bool read_through(std::size_t at, std::size_t until, std::size_t* lines, std::size_t* line_start);

  bool held_whole() const { return parts_ == nullptr && stream_ == nullptr; }

  const tqsys::InputParts* parts_ = nullptr;
  SourceStream* stream_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  const std::uint8_t* bytes_ = nullptr;  // at base_
  std::size_t base_ = 0, length_ = 0, total_ = 0;
  std::size_t passed_ = 0;  // bytes handed to passing_ so far
  Passing passing_;
  struct PassingPart {
    const std::uint8_t* bytes = nullptr;
    std::size_t at = 0, n = 0, lines = 0, line_start = 0;
  };
  PassingPart passing_part_;  // being handed on, when it is not in the window

  // Line feeds before base_, and where the line that base_ is on starts.
  std::size_t lines_at_base_ = 0, line_start_at_base_ = 0;
  // A position in the window and the same at it, to count on from.
  std::size_t cursor_ = 0, cursor_lines_ = 0, cursor_line_start_ = 0;
  // What find_far read past the window: where it stopped, and the line
  // count and line start there; far_next_ is where the next cover begins.
  bool far_ = false;
  std::size_t far_at_ = 0, far_lines_ = 0, far_line_start_ = 0, far_next_ = 0;
  SourcePosition far_position_;
  std::string error_;
};

}  // namespace tqtool
