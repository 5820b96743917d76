// A stream buffer that keeps each piece that reaches it: on an unbuffered
// standard error each would be a write of its own.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <vector>

namespace tqtool_test {

class PieceRecorder : public std::streambuf {
 public:
  std::vector<std::string> pieces;

  std::string all() const {
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    return text;
  }
  // The pieces that end within a line.
  std::size_t parts_of_lines() const {
    std::size_t parts = 0;
    for (const std::string& piece : pieces)
      if (piece.empty() || piece.back() != '\n') ++parts;
    return parts;
  }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pieces.emplace_back(1, traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pieces.emplace_back(s, static_cast<std::size_t>(n));
    return n;
  }
};

}  // namespace tqtool_test
