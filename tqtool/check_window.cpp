#include "tqtool/check_window.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tqtool/tool_files.h"

namespace tqtool {

std::size_t count_line_feeds(const std::uint8_t* p, std::size_t n) {
  std::size_t count = 0, i = 0;
#if defined(__SSE2__)
  const __m128i line_feed = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Few bits are set: a line feed or two in sixteen bytes.
    for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, line_feed))); m != 0;
         m &= m - 1)
      ++count;
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}

namespace {

// A part read past the window, for find_far and to skip bytes unheld.
constexpr std::size_t FAR_PART = 64 * 1024;
// The least the window holds: a few loads, so that it is moved on every
// few dozen pages of a common size.
constexpr std::size_t WINDOW_ROOM = 512 * 1024;

// The offset after the last line feed among n bytes at p, which stand at
// `offset`, or `otherwise` when there is none.
std::size_t after_last_line_feed(const std::uint8_t* p, std::size_t n, std::size_t offset,
                                 std::size_t otherwise) {
  const void* last = n > 0 ? ::memrchr(p, '\n', n) : nullptr;
  return last == nullptr ? otherwise
                         : offset + static_cast<std::size_t>(static_cast<const std::uint8_t*>(last) - p) + 1;
}

}  // namespace

SourceWindow::SourceWindow(std::span<const std::uint8_t> whole)
    : bytes_(whole.data()), length_(whole.size()), total_(whole.size()) {}

SourceWindow::SourceWindow(const tqsys::InputParts& parts)
    : parts_(&parts), total_(static_cast<std::size_t>(parts.size())) {}

SourceWindow::SourceWindow(SourceStream& stream) : stream_(&stream), total_(stream.size()) {}

bool SourceWindow::read_into(std::size_t offset, std::size_t length, std::uint8_t* into, bool pass) {
  if (stream_ == nullptr) {
    if (!read_input_exactly(*parts_, offset, length, into, &error_)) return false;
  } else {
    std::size_t got = 0;
    if (!stream_->read(offset, length, into, &got)) {
      error_ = stream_->error();
      return false;
    }
    if (got != length) {
      error_ = CHANGED_WHILE_READ;
      return false;
    }
  }
  if (pass && passing_) passing_(into, offset, length);
  if (pass) passed_ = offset + length;
  return true;
}

void SourceWindow::count_lines(std::size_t to) {
  if (to >= cursor_) {
    const std::uint8_t* from = bytes_ + (cursor_ - base_);
    cursor_lines_ += count_line_feeds(from, to - cursor_);
    cursor_line_start_ = after_last_line_feed(from, to - cursor_, cursor_, cursor_line_start_);
  } else {
    cursor_lines_ -= count_line_feeds(bytes_ + (to - base_), cursor_ - to);
    cursor_line_start_ = after_last_line_feed(bytes_, to - base_, base_, line_start_at_base_);
  }
  cursor_ = to;
}

void SourceWindow::drop_before(std::size_t offset) {
  count_lines(offset);
  lines_at_base_ = cursor_lines_;
  line_start_at_base_ = cursor_line_start_;
  std::size_t kept = end() - offset;
  std::memmove(buffer_.data(), buffer_.data() + (offset - base_), kept);
  base_ = offset;
  length_ = kept;
  bytes_ = buffer_.data();
  if (stream_ != nullptr) stream_->forget_before(base_);
}

bool SourceWindow::cover(std::size_t from, std::size_t to) {
  to = std::min(to, total_);
  if (held_whole()) {  // only handed on as the reading comes to it
    if (passing_ && passed_ < to) passing_(bytes_ + passed_, passed_, to - passed_);
    passed_ = std::max(passed_, to);
    return true;
  }
  if (far_) {                           // find_far read on to far_next_: the next page's window starts there
    if (from < far_next_) return true;  // the page it read on in is still being checked
    far_ = false;
    base_ = far_next_;
    length_ = 0;
    if (stream_ != nullptr) stream_->forget_before(base_);
    lines_at_base_ = cursor_lines_ = far_lines_;
    line_start_at_base_ = cursor_line_start_ = far_line_start_;
    cursor_ = base_;
  }
  if (from >= end()) {
    // Nothing of the window is kept: what lies between is read through.
    if (!read_through(end(), from, &lines_at_base_, &line_start_at_base_)) return false;
    base_ = cursor_ = from;
    length_ = 0;
    if (stream_ != nullptr) stream_->forget_before(base_);
    cursor_lines_ = lines_at_base_;
    cursor_line_start_ = line_start_at_base_;
  } else if (from > base_) {
    if (to <= end()) return true;
    drop_before(from);
  }
  if (to <= end()) return true;
  // Room for twice what is asked, so that the window moves on and is
  // copied down only every so often.
  std::size_t room = std::max<std::size_t>(2 * (to - base_), WINDOW_ROOM);
  if (buffer_.size() < room) {
    std::vector<std::uint8_t> larger(room);
    if (length_ > 0) std::memcpy(larger.data(), bytes_, length_);
    buffer_.swap(larger);
  }
  bytes_ = buffer_.data();
  std::size_t until = std::min(total_, base_ + buffer_.size());
  std::size_t fresh = end();
  if (!read_into(fresh, until - fresh, buffer_.data() + length_, false)) return false;
  length_ = until - base_;
  if (passing_) passing_(bytes_ + (fresh - base_), fresh, until - fresh);
  passed_ = until;
  return true;
}

bool SourceWindow::read_to_end() {
  if (held_whole()) return cover(0, total_);
  std::size_t at = end(), lines = 0, line_start = 0;
  if (far_) {
    at = far_next_;
    lines = far_lines_;
    line_start = far_line_start_;
  } else {
    count_lines(end());
    lines = cursor_lines_;
    line_start = cursor_line_start_;
  }
  return read_through(at, total_, &lines, &line_start);
}

bool SourceWindow::read_through(std::size_t at, std::size_t until, std::size_t* lines,
                                std::size_t* line_start) {
  if (at >= until) return true;
  std::vector<std::uint8_t> part(std::min(FAR_PART, until - at));
  while (at < until) {
    std::size_t n = std::min(part.size(), until - at);
    if (!read_into(at, n, part.data(), false)) return false;
    pass_part(part.data(), at, n, *lines, *line_start);
    *lines += count_line_feeds(part.data(), n);
    *line_start = after_last_line_feed(part.data(), n, at, *line_start);
    at += n;
  }
  return true;
}

void SourceWindow::pass_part(const std::uint8_t* bytes, std::size_t at, std::size_t n, std::size_t lines,
                             std::size_t line_start) {
  if (!passing_) return;
  passing_part_ = {bytes, at, n, lines, line_start};
  passing_(bytes, at, n);
  passing_part_ = {};
  passed_ = at + n;
}

SourcePosition SourceWindow::passing_position(std::size_t offset) {
  const PassingPart& part = passing_part_;
  if (part.bytes == nullptr || offset < part.at || offset >= part.at + part.n) return position(offset);
  const std::uint8_t* p = part.bytes;
  std::size_t k = offset - part.at;
  std::size_t lines = part.lines + count_line_feeds(p, k);
  return {lines + 1, offset - after_last_line_feed(p, k, part.at, part.line_start) + 1};
}

std::size_t SourceWindow::find_far(std::size_t from, std::uint8_t byte) {
  // In the window first.
  if (from < end()) {
    const void* found = std::memchr(bytes_ + (from - base_), byte, end() - from);
    if (found != nullptr)
      return base_ + static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes_);
    from = end();
  }
  if (held_whole() || from >= total_) return total_;
  // On past it, counting the line feeds, for the position of what is found
  // and for the window that starts after it.
  count_lines(end());
  far_lines_ = cursor_lines_;
  far_line_start_ = cursor_line_start_;
  std::vector<std::uint8_t> part(FAR_PART);
  std::size_t at = end();
  std::size_t found_at = total_;
  while (at < total_) {
    std::size_t n = std::min(part.size(), total_ - at);
    if (!read_into(at, n, part.data(), false)) {
      found_at = total_;
      break;
    }
    const void* found = std::memchr(part.data(), byte, n);
    std::size_t upto = found == nullptr
                           ? n
                           : static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - part.data());
    // What the next window does not read again is handed on now.
    pass_part(part.data(), at, found == nullptr ? n : upto + 1, far_lines_, far_line_start_);
    far_lines_ += count_line_feeds(part.data(), upto);
    far_line_start_ = after_last_line_feed(part.data(), upto, at, far_line_start_);
    if (found != nullptr) {
      found_at = at + upto;  // the next window starts after it, and reads the rest of this part again
      break;
    }
    at += n;
  }
  far_ = true;
  far_at_ = found_at;
  far_position_ = {far_lines_ + 1, found_at - far_line_start_ + 1};
  if (found_at < total_) {
    far_next_ = found_at + 1;
    if (byte == '\n') {
      ++far_lines_;
      far_line_start_ = far_next_;
    }
  } else {
    far_next_ = total_;
  }
  passed_ = far_next_;
  return found_at;
}

SourcePosition SourceWindow::position(std::size_t offset) {
  if (far_ && offset == far_at_) return far_position_;
  offset = std::clamp(offset, base_, end());
  if (cursor_ < base_ || cursor_ > end()) {
    cursor_ = base_;
    cursor_lines_ = lines_at_base_;
    cursor_line_start_ = line_start_at_base_;
  }
  count_lines(offset);
  return {cursor_lines_ + 1, offset - cursor_line_start_ + 1};
}

}  // namespace tqtool
