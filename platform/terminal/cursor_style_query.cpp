/*
 * Sorts the input that arrives during the wait for the terminal's answers: complete answers are
 * taken out, and other bytes pass to typed_ in order. feed() appends to pending_ and scan()
 * consumes it from the front, leaving only a tail that may still grow into an answer, so one split
 * over several reads is recognised when its end comes. give_up() moves such a tail to typed_ and
 * therefore belongs after the last feed().
 */
#include "platform/terminal/cursor_style_query.h"

namespace platform {

namespace {

constexpr std::size_t ANSWER_MAX = 64;  // longer is no answer of ours

enum class Match : std::uint8_t { NONE, PARTIAL, DCS_ANSWER, ATTRIBUTES };

// Whether text starts with an answer, and how long it is.
Match match_answer(const std::string& text, std::size_t& length) {
  // The caller guarantees that text begins with Esc; a lone Esc may still become an answer.
  if (text.size() < 2) return text == "\x1b" ? Match::PARTIAL : Match::NONE;
  if (text[1] == 'P') {
    std::size_t end = text.find("\x1b\\", 2);
    if (end == std::string::npos) return text.size() < ANSWER_MAX ? Match::PARTIAL : Match::NONE;
    length = end + 2;
    return Match::DCS_ANSWER;
  }
  if (text[1] == '[') {
    if (text.size() < 3) return Match::PARTIAL;
    if (text[2] != '?') return Match::NONE;
    std::size_t i = 3;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
    if (i == text.size()) return text.size() < ANSWER_MAX ? Match::PARTIAL : Match::NONE;
    if (text[i] != 'c') return Match::NONE;
    length = i + 1;
    return Match::ATTRIBUTES;
  }
  return Match::NONE;
}

// "1$r" N " q" (N a single digit, or none for 0): the cursor kind, else -1.
int kind_of(const std::string& body) {
  if (body.size() < 5 || body.compare(0, 3, "1$r") != 0 || body.compare(body.size() - 2, 2, " q") != 0)
    return -1;
  // The size check above keeps this length from wrapping: "1$r2 q" has 6 bytes, so one is taken
  // and n is "2".
  std::string n = body.substr(3, body.size() - 5);
  if (n.empty()) return 0;
  if (n.size() != 1 || n[0] < '0' || n[0] > '6') return -1;
  return n[0] - '0';
}

}  // namespace

void CursorStyleReplies::feed(const std::uint8_t* bytes, std::size_t count) {
  pending_.append(reinterpret_cast<const char*>(bytes), count);
  scan();
}

void CursorStyleReplies::scan() {
  std::size_t i = 0;
  while (i < pending_.size()) {
    // After the attributes answer even an Esc counts as typed, so later key sequences are never
    // held back here.
    if (pending_[i] != '\x1b' || finished_) {
      typed_ += pending_[i++];
      continue;
    }
    std::size_t length = 0;
    std::string rest = pending_.substr(i);
    Match m = match_answer(rest, length);
    if (m == Match::PARTIAL) break;
    if (m == Match::NONE) {
      typed_ += pending_[i++];
      continue;
    }
    if (m == Match::DCS_ANSWER) {
      int kind = kind_of(rest.substr(2, length - 4));
      if (kind >= 0) cursor_kind_ = kind;
    } else {
      finished_ = true;
    }
    i += length;
  }
  pending_.erase(0, i);
}

void CursorStyleReplies::give_up() {
  typed_ += pending_;
  pending_.clear();
}

}  // namespace platform
