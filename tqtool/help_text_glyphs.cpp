/*
 * Translates between Unicode and the PC character set, reads UTF-8 strictly and words a character
 * for messages. The forward table comes from cp437; the reverse one is built from it at first use
 * and is the only state held here. For page text the converter asks ascii_stand_in before
 * pc_character_of, so a typographic character gets its replacement and a warning rather than an
 * error.
 */
#include "tqtool/help_text_glyphs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "format/cp437.h"

namespace tqtool {

namespace {

// Code point → PC character, sorted by code point, from the one glyph table.
struct ReverseGlyphs {
  std::array<std::pair<char32_t, std::uint8_t>, 255> entries{};
  ReverseGlyphs() {
    // 00h is left out: its glyph is the blank, which is 20h.
    for (int ch = 1; ch < 256; ++ch)
      entries[ch - 1] = {cp437_code_point(static_cast<std::uint8_t>(ch)), static_cast<std::uint8_t>(ch)};
    // Pairs sort by code point, then by byte, which the binary search in pc_character_of needs.
    std::sort(entries.begin(), entries.end());
  }
};

const ReverseGlyphs& reverse_glyphs() {
  // Built at the first call, once even with several threads; later calls only hand out the
  // reference.
  static const ReverseGlyphs table;
  return table;
}

std::string utf8_of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+0142 gives C5h 82h: 142h >> 6 is 5, and its low six bits are 2.
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace

int pc_character_of(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  if (code_point == 0x00A0) return -1;  // written as a blank, with a warning
  const auto& e = reverse_glyphs().entries;
  // Byte 0 is below each byte in the table, so the search lands on the code point's first entry,
  // whatever byte that holds.
  auto it = std::lower_bound(e.begin(), e.end(), std::pair<char32_t, std::uint8_t>{code_point, 0});
  if (it == e.end() || it->first != code_point) return -1;
  return it->second;
}

std::string_view ascii_stand_in(char32_t code_point) {
  switch (code_point) {
    case 0x2018:  // ‘ ’ ‚ ‛
    case 0x2019:
    case 0x201A:
    case 0x201B:
      return "'";
    case 0x201C:  // “ ” „ ‟
    case 0x201D:
    case 0x201E:
    case 0x201F:
      return "\"";
    case 0x2010:  // hyphen, non-breaking hyphen, figure dash, en dash
    case 0x2011:
    case 0x2012:
    case 0x2013:
      return "-";
    case 0x2014:  // em dash, horizontal bar
    case 0x2015:
      return "--";
    case 0x2026:
      return "...";
    case 0x00A0:  // no-break space, narrow no-break space
    case 0x202F:
      return " ";
    default:
      return {};
  }
}

std::string glyph_utf8(std::uint8_t ch) {
  const Utf8Glyph& g = cp437_utf8(ch);
  return std::string(g.bytes, g.length);
}

// `at` must lie inside the text. A failure always has size 1, so a caller moves on and meets the
// rest of a broken sequence byte by byte: E2h 80h before an A gives two invalid bytes, then the A.
Utf8Char read_utf8(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t b = byte(at);
  if (b < 0x80) return {b, 1, true};
  std::size_t size;
  char32_t cp;
  // The smallest code point that needs this many bytes: E0h 80h 80h decodes to 0, below 800h, and
  // is refused.
  char32_t least;
  // C0h and C1h could only begin overlong forms of ASCII.
  if (b >= 0xC2 && b <= 0xDF) {
    size = 2, cp = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    size = 3, cp = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    size = 4, cp = b & 0x07, least = 0x10000;
  } else {
    return {static_cast<char32_t>(-1), 1, false};
  }
  // Checked before the loop, which would otherwise read past the end of a text cut inside a
  // character.
  if (at + size > text.size()) return {static_cast<char32_t>(-1), 1, false};
  for (std::size_t i = 1; i < size; ++i) {
    std::uint8_t c = byte(at + i);
    if ((c & 0xC0) != 0x80) return {static_cast<char32_t>(-1), 1, false};
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and code points past Unicode are not UTF-8.
  if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
    return {static_cast<char32_t>(-1), 1, false};
  return {cp, size, true};
}

std::string describe_character(char32_t code_point) {
  char number[16];
  // Four digits are the least, not the most; even eight fit the buffer with the U+ and the closing
  // zero.
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code_point));
  // Controls and the invisible format characters are shown by number only.
  bool invisible = code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0) ||
                   (code_point >= 0x200B && code_point <= 0x200F) ||
                   (code_point >= 0x2028 && code_point <= 0x202E) ||
                   (code_point >= 0x2060 && code_point <= 0x206F) || code_point == 0xFEFF;
  if (invisible) return number;
  return std::string("'").append(utf8_of(code_point)) + "' (" + number + ")";
}

}  // namespace tqtool
