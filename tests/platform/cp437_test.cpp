/*
 * Checks the code page 437 conversions against each other and against outside references. Each
 * byte's UTF-8 glyph is decoded here and compared with its code point; selected glyphs are
 * compared with literals, and code points from 20h up, except 7Fh, with iconv. The reverse mapping
 * is then tried on typed characters and on the whole upper half.
 */
#include "format/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace {

// Masks off the UTF-8 marker bits without checking them, and takes any length other than 1 or 2 as
// 3, so callers check the length first. E2h 98h BAh gives 2000h | 600h | 3Ah = 263Ah.
char32_t decode_utf8(const Utf8Glyph& g) {
  auto b = [&](int i) { return static_cast<unsigned char>(g.bytes[i]); };
  if (g.length == 1) return b(0);
  if (g.length == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
}

TEST(Cp437, EveryGlyphIsValidUtf8AndNoControlByte) {
  for (int ch = 0; ch < 256; ++ch) {
    SCOPED_TRACE(ch);
    const Utf8Glyph& g = cp437_utf8(static_cast<std::uint8_t>(ch));
    ASSERT_GE(g.length, 1);
    ASSERT_LE(g.length, 3);
    EXPECT_EQ(decode_utf8(g), cp437_code_point(static_cast<std::uint8_t>(ch)));
    for (int i = 0; i < g.length; ++i) {
      unsigned char byte = static_cast<unsigned char>(g.bytes[i]);
      // Bytes of a multi-byte form are 80h or above, so this catches a control code passed through
      // as a one-byte glyph.
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "byte " << int(byte);
    }
  }
}

TEST(Cp437, TheGlyphsOfTheControlCodes) {
  struct Case {
    std::uint8_t ch;
    const char* utf8;
  };
  const Case cases[] = {{0x00, " "},      {0x01, "\u263A"}, {0x07, "\u2022"}, {0x0A, "\u25D9"},
                        {0x0D, "\u266A"}, {0x1A, "\u2192"}, {0x1B, "\u2190"}, {0x1E, "\u25B2"},
                        {0x1F, "\u25BC"}, {0x7F, "\u2302"}, {0x41, "A"},      {0xB0, "\u2591"},
                        {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xE1, "\u00DF"}, {0xFF, "\u00A0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.ch));
    const Utf8Glyph& g = cp437_utf8(c.ch);
    EXPECT_EQ(std::string(g.bytes, g.length), c.utf8);
  }
}

// The system's own code page 437 converter is an independent check of the
// upper half, where the two must agree byte for byte.
TEST(Cp437, UpperHalfAgreesWithTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter on this system";
  // Codes below 20h are left to the literal table in the test above.
  for (int ch = 0x20; ch < 256; ++ch) {
    if (ch == 0x7F) continue;  // the converter keeps DEL; the screen shows the house
    SCOPED_TRACE(ch);
    char in = static_cast<char>(ch);
    char out[4];
    char* inp = &in;
    char* outp = out;
    // iconv advances both pointers and counts both sizes down, so they are set afresh for each
    // character.
    std::size_t in_left = 1, out_left = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &in_left, &outp, &out_left), static_cast<std::size_t>(-1));
    // UTF-32LE stores the low byte first; the fourth byte is left out because it is zero for every
    // Unicode code point.
    char32_t expected = static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
                        static_cast<unsigned char>(out[2]) << 16;
    EXPECT_EQ(cp437_code_point(static_cast<std::uint8_t>(ch)), expected);
  }
  iconv_close(cd);
}

TEST(Cp437, TypedCharactersMapBack) {
  EXPECT_EQ(cp437_from_code_point(U'a'), 'a');
  EXPECT_EQ(cp437_from_code_point(U'\u00E4'), 0x84);
  EXPECT_EQ(cp437_from_code_point(U'\u00DF'), 0xE1);
  EXPECT_EQ(cp437_from_code_point(U'\u00A0'), 0xFF);
  EXPECT_EQ(cp437_from_code_point(U'\u263A'), -1);  // a glyph of a control code
  EXPECT_EQ(cp437_from_code_point(U'\u20AC'), -1);
  EXPECT_EQ(cp437_from_code_point(U'\n'), -1);
  // A full round trip also proves that no two upper-half bytes share a code point.
  for (int ch = 0x80; ch < 256; ++ch)
    EXPECT_EQ(cp437_from_code_point(cp437_code_point(static_cast<std::uint8_t>(ch))), ch);
}

}  // namespace
