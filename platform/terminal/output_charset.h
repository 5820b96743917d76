// The character set the terminal takes, as the locale names it, and the
// bytes that show a PC character in it. Every PC character takes exactly
// one column in every set: where a set has no such character, a stand-in
// from ASCII takes its place. No byte from 80h to 9Fh is ever sent by
// itself, since an 8-bit terminal takes those as C1 controls.
#pragma once

#include <cstdint>

#include "format/cp437.h"

namespace platform {

enum class OutputCharset : std::uint8_t {
  UTF8,
  LATIN1,  // ISO-8859-1
  LATIN9,  // ISO-8859-15: Latin-1 with eight places changed (the euro, Œ, ...)
  ASCII,   // any other set, the C locale's among them
};

// The set a codeset name (nl_langinfo(CODESET)) stands for; names are
// matched without regard to case, '-' and '_' ("UTF-8", "utf8", "ISO8859-1").
OutputCharset output_charset_named(const char* codeset);

// The set of the user's locale (LC_ALL, LC_CTYPE, LANG). The program's own
// locale is left as it was. A locale the system refuses gives ASCII.
OutputCharset output_charset_of_locale();

// The ASCII character that stands in for a PC character where the
// terminal's set lacks it: box drawing as + - |, arrows as ^ v < >, letters
// with marks as the plain letter, the rest as a close shape or '?'.
char ascii_stand_in(std::uint8_t ch);

// The bytes that show a PC character (1 to 3 of them).
const Utf8Glyph& glyph_in_charset(std::uint8_t ch, OutputCharset charset);

}  // namespace platform
