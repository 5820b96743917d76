// The characters of help text and the PC characters they stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tqtool {

// The PC character (00h-FFh) whose glyph is this code point, or -1. The
// blank is 20h (00h shows a blank too, but has its own escape), and the
// controls that help text gives a meaning (tab, line end, form feed) are
// not glyphs.
int pc_character_of(char32_t code_point);

// The character that a letter and a combining mark after it compose to, as
// Unicode's canonical composition (NFC) makes it, or 0 when they do not
// compose to a letter the help text can name.
char32_t composed_character(char32_t base, char32_t mark);

// The character itself, or the one that Unicode's normalization puts in its
// place (the ohm sign is omega).
char32_t canonical_character(char32_t code_point);

// The ASCII text that stands for a typographic character that editors put
// in unasked (curly quotes, dashes, the ellipsis, no-break spaces), or empty.
std::string_view ascii_stand_in(char32_t code_point);

// The glyph of a PC character as UTF-8, from a table that lives as long as
// the program.
std::string_view glyph_utf8(std::uint8_t ch);

// One character read from UTF-8: its code point and byte count, or
// code_point -1 for a byte that starts no valid sequence (count 1).
struct Utf8Char {
  char32_t code_point;
  std::size_t size;
  bool valid;
};
Utf8Char read_utf8(std::string_view text, std::size_t at);

// How a message shows a character: 'ł' (U+0142), or U+0001 for a control.
std::string describe_character(char32_t code_point);

}  // namespace tqtool
