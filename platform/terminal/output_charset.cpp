#include "platform/terminal/output_charset.h"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <string>

namespace platform {

namespace {

// One ASCII stand-in for each PC character; 20h-7Eh stand for themselves.
constexpr char STAND_INS[257] =
    " oo*****#o#oo??*"  // 00h: blank, faces, suits, bullet, circles, signs, notes, sun
    "><|!PS-|^v><L-^v"  // 10h: pointers, arrows, pilcrow, section sign, bar, angle
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"    // 80h: accented letters
    "EaAooouuyOUcLYPf"    // 90h: accented letters, currency
    "aiounNao?--\?\?!<>"  // A0h: accented letters, ordinals, signs, fractions, guillemets
    "###|++++++|+++++"    // B0h: shades, box drawing
    "+++++++++++++-++"    // C0h
    "+++++++++++#####"    // D0h: box drawing, blocks
    "asGpSsutFOOd8fen"    // E0h: Greek letters, infinity, intersection
    "=+><||/~o..vn2# ";   // F0h: signs, degree, dots, root, superscripts, square, no-break space

// The eight places where ISO-8859-15 differs from ISO-8859-1.
bool latin9_differs(char32_t cp) {
  switch (cp) {
    case 0xA4:
    case 0xA6:
    case 0xA8:
    case 0xB4:
    case 0xB8:
    case 0xBC:
    case 0xBD:
    case 0xBE:
      return true;
    default:
      return false;
  }
}

Utf8Glyph one_byte(char32_t byte) {
  Utf8Glyph g{};
  g.bytes[0] = static_cast<char>(byte);
  g.length = 1;
  return g;
}

std::array<Utf8Glyph, 256> table_for(OutputCharset charset) {
  std::array<Utf8Glyph, 256> t{};
  for (int ch = 0; ch < 256; ++ch) {
    auto c = static_cast<std::uint8_t>(ch);
    char32_t cp = cp437_code_point(c);
    bool eight_bit = charset == OutputCharset::LATIN1 || charset == OutputCharset::LATIN9;
    if (charset == OutputCharset::UTF8)
      t[c] = cp437_utf8(c);
    else if (cp < 0x7F && cp >= 0x20)
      t[c] = one_byte(cp);
    else if (eight_bit && cp >= 0xA0 && cp <= 0xFF &&
             !(charset == OutputCharset::LATIN9 && latin9_differs(cp)))
      t[c] = one_byte(cp);
    else
      t[c] = one_byte(static_cast<unsigned char>(ascii_stand_in(c)));
  }
  return t;
}

std::string normalised(const char* name) {
  std::string s;
  for (const char* p = name; *p != '\0'; ++p) {
    char c = *p;
    if (c == '-' || c == '_') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    s += c;
  }
  return s;
}

}  // namespace

static_assert(sizeof STAND_INS == 257, "one stand-in for each of the 256 PC characters");

char ascii_stand_in(std::uint8_t ch) { return STAND_INS[ch]; }

OutputCharset output_charset_named(const char* codeset) {
  if (codeset == nullptr) return OutputCharset::ASCII;
  std::string name = normalised(codeset);
  if (name == "utf8") return OutputCharset::UTF8;
  if (name == "iso88591" || name == "latin1") return OutputCharset::LATIN1;
  if (name == "iso885915" || name == "latin9") return OutputCharset::LATIN9;
  return OutputCharset::ASCII;
}

OutputCharset output_charset_of_locale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = current != nullptr ? current : "C";
  OutputCharset charset = OutputCharset::ASCII;
  if (std::setlocale(LC_CTYPE, "") != nullptr) charset = output_charset_named(nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, saved.c_str());
  return charset;
}

const Utf8Glyph& glyph_in_charset(std::uint8_t ch, OutputCharset charset) {
  static const std::array<Utf8Glyph, 256> tables[4] = {
      table_for(OutputCharset::UTF8), table_for(OutputCharset::LATIN1), table_for(OutputCharset::LATIN9),
      table_for(OutputCharset::ASCII)};
  return tables[static_cast<int>(charset)][ch];
}

}  // namespace platform
