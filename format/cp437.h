// Code page 437: the PC's character set, as Unicode glyphs for the terminal
// and for the tools that show page text.
#pragma once

#include <cstdint>

// The code point drawn for a PC character: every one of the 256 codes has
// a visible glyph (00h is a blank, FFh a no-break space), so no control
// byte ever reaches the terminal.
char32_t cp437_code_point(std::uint8_t ch);

// The glyph of a PC character in UTF-8: its bytes and their count (1 to 3).
struct Utf8Glyph {
  char bytes[4];
  std::uint8_t length;
};
const Utf8Glyph& cp437_utf8(std::uint8_t ch);

// The PC character for a code point typed on the keyboard: ASCII 20h-7Eh
// as itself, the characters of 80h-FFh by the table; -1 when the PC has no
// such character.
int cp437_from_code_point(char32_t code_point);
