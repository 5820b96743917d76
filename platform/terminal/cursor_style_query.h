// Asking the terminal for its cursor style, so that the end can give it
// back: DECRQSS for DECSCUSR ("\EP$q q\E\\"), answered "\EP1$r N q\E\\" by a
// terminal that knows it and "\EP0$r\E\\" by one that does not, followed by
// a primary device attributes request ("\E[c"), which nearly every terminal
// answers, and answers after the first: its answer ends the wait early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

inline constexpr const char* CURSOR_STYLE_QUERY = "\x1bP$q q\x1b\\\x1b[c";
// The longest wait for the answers: a terminal that never answers costs no
// more than this at start.
inline constexpr int CURSOR_STYLE_WAIT_MS = 150;

// Takes the answers out of the input that arrives meanwhile; everything
// else (keys typed early) is kept, in order, for the key decoder.
class CursorStyleReplies {
 public:
  void feed(const std::uint8_t* bytes, std::size_t count);
  // The wait is over: an unfinished answer is given up (its bytes go to the
  // typed input, where the key decoder drops a terminal string whole).
  void give_up();

  bool finished() const { return finished_; }       // the device attributes came
  int cursor_kind() const { return cursor_kind_; }  // 0-6 as reported; -1 none
  const std::string& typed() const { return typed_; }

 private:
  void scan();
  std::string pending_;
  std::string typed_;
  bool finished_ = false;
  int cursor_kind_ = -1;
};

}  // namespace platform
