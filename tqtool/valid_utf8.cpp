/*
 * Copies bytes into a string that is well-formed UTF-8, or spells them out in hexadecimal. The
 * copy asks sequence_length at each position how many bytes to keep.
 */
#include "tqtool/valid_utf8.h"

#include <cstdint>

namespace tqtool {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at s[i], 0 when none starts there.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t b = at(i);
  if (b < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so they give
  // 0, as continuation bytes do.
  std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  // Here n is at least 2 and the sequence fits, so this byte exists.
  std::uint8_t second = at(i + 1);
  if (b == 0xE0 && second < 0xA0) return 0;   // overlong
  if (b == 0xED && second >= 0xA0) return 0;  // a surrogate
  if (b == 0xF0 && second < 0x90) return 0;   // overlong
  if (b == 0xF4 && second >= 0x90) return 0;  // past U+10FFFF
  return n;
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = sequence_length(bytes, i);
    if (n == 0) {
      out += REPLACEMENT;
      // Steps over one byte only, so that in E2 41 the 'A' survives.
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string hex_bytes(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * bytes.size());
  for (char c : bytes) {
    // Unsigned, because a negative char would give a negative index.
    auto b = static_cast<std::uint8_t>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace tqtool
