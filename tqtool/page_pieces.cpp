/*
 * Turns bytes of the PC character set into UTF-8 by table lookup, and a byte into two hexadecimal
 * digits and an h.
 */
#include "tqtool/page_pieces.h"

#include "format/cp437.h"

namespace tqtool {

std::string pc_char_utf8(std::uint8_t ch) {
  const Utf8Glyph& glyph = cp437_utf8(ch);
  return std::string(glyph.bytes, glyph.length);
}

std::string pc_text_utf8(std::string_view bytes) {
  std::string out;
  // A first estimate of one byte a character; longer glyphs make the string grow.
  out.reserve(bytes.size());
  for (char c : bytes) {
    const Utf8Glyph& glyph = cp437_utf8(static_cast<std::uint8_t>(c));
    out.append(glyph.bytes, glyph.length);
  }
  return out;
}

std::string hex_byte(std::uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[b >> 4], digits[b & 15], 'h'};
}

}  // namespace tqtool
