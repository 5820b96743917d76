// The help source's markup: the bytes that the page compiler takes as
// something other than a character of the page text. They are a word
// processor's codes: line ends, the page end, style marks, hyphen codes,
// function codes that it keeps hidden, and an escape for a character that
// would otherwise be taken as markup; a backslash starts a directive.
#pragma once

#include <cstdint>

#include "format/help_format.h"

// Line ends and the page end.
inline constexpr std::uint8_t SRC_LINE_FEED = 0x0A;
inline constexpr std::uint8_t SRC_VERTICAL_TAB = 0x0B;
inline constexpr std::uint8_t SRC_FORM_FEED = 0x0C;  // ends the page
inline constexpr std::uint8_t SRC_CARRIAGE_RETURN = 0x0D;
inline constexpr std::uint8_t SRC_HIGH_LINE_END = 0x8C;  // a line end that makes no length test

// A byte below 20h that ends a line.
constexpr bool is_source_line_end(int b) {
  return b == SRC_LINE_FEED || b == SRC_VERTICAL_TAB || b == SRC_CARRIAGE_RETURN;
}

// Directives: a backslash and the byte after it.
inline constexpr std::uint8_t SRC_DIRECTIVE = '\\';  // doubled, one backslash of the page text
inline constexpr std::uint8_t SRC_PAGE_TITLE = '#';  // the rest of the line is the page title
inline constexpr std::uint8_t SRC_FILE_TITLE = '$';  // the rest of the line is the file title
inline constexpr char PAGE_TITLE_DIRECTIVE[] = {SRC_DIRECTIVE, SRC_PAGE_TITLE, 0};
inline constexpr char FILE_TITLE_DIRECTIVE[] = {SRC_DIRECTIVE, SRC_FILE_TITLE, 0};

// The style marks.
inline constexpr std::uint8_t SRC_LINK1_ON = 0x92;
inline constexpr std::uint8_t SRC_LINK1_OFF = 0x93;
inline constexpr std::uint8_t SRC_LINK2_ON = 0x94;
inline constexpr std::uint8_t SRC_LINK2_OFF = 0x95;
inline constexpr std::uint8_t SRC_EMPH_OFF = 0x9C;
inline constexpr std::uint8_t SRC_EMPH_ON = 0x9D;
// The marks lie in 92h-9Dh; the bytes between them that are none are dropped.
inline constexpr std::uint8_t SRC_STYLE_FIRST = SRC_LINK1_ON;
inline constexpr std::uint8_t SRC_STYLE_LAST = SRC_EMPH_ON;

// The style table: each mark and the style code it becomes, searched in
// this order; its places are the codes' order from PT_LINK1_ON on.
struct StyleMark {
  std::uint8_t mark;
  std::uint8_t code;
};
inline constexpr StyleMark STYLE_TABLE[6] = {{SRC_LINK1_ON, PT_LINK1_ON}, {SRC_LINK1_OFF, PT_LINK1_OFF},
                                             {SRC_LINK2_ON, PT_LINK2_ON}, {SRC_LINK2_OFF, PT_LINK2_OFF},
                                             {SRC_EMPH_ON, PT_EMPH_ON},   {SRC_EMPH_OFF, PT_EMPH_OFF}};

// The style code of mark b; 0 when b is no mark.
constexpr std::uint8_t style_code_of_mark(int b) {
  for (const StyleMark& s : STYLE_TABLE)
    if (s.mark == b) return s.code;
  return 0;
}

// The mark that gives style code `code`; 0 when no mark gives it.
constexpr std::uint8_t style_mark_of_code(std::uint8_t code) {
  for (const StyleMark& s : STYLE_TABLE)
    if (s.code == code) return s.mark;
  return 0;
}

// The link marks and their codes run in the same order, each one apart.
static_assert(SRC_LINK2_OFF - SRC_LINK1_ON == 3 && PT_LINK2_OFF - PT_LINK1_ON == 3);
static_assert(style_code_of_mark(SRC_LINK2_ON) - style_code_of_mark(SRC_LINK1_ON) == 2);

// Hyphen codes, A9h-AEh, which make no length test: A9h a hyphen, ACh
// nothing, each of the others a hyphen and a line end.
inline constexpr std::uint8_t SRC_HYPHEN_FIRST = 0xA9;
inline constexpr std::uint8_t SRC_HYPHEN = 0xA9;
inline constexpr std::uint8_t SRC_HYPHEN_NOTHING = 0xAC;
inline constexpr std::uint8_t SRC_HYPHEN_LAST = 0xAE;

constexpr bool is_hyphen_code(int b) { return b >= SRC_HYPHEN_FIRST && b <= SRC_HYPHEN_LAST; }

// The literal escape: E1h c E1h is the character c as it is (its closing
// byte is skipped whatever it is). Below 20h, c becomes a glyph.
inline constexpr std::uint8_t SRC_LITERAL = 0xE1;

// A function code: a byte C0h-F8h other than E1h opens a stretch that is
// dropped whole up to the same byte again.
inline constexpr std::uint8_t SRC_FUNCTION_FIRST = 0xC0;
inline constexpr std::uint8_t SRC_FUNCTION_LAST = 0xF8;

constexpr bool opens_hidden_stretch(int b) {
  return b >= SRC_FUNCTION_FIRST && b <= SRC_FUNCTION_LAST && b != SRC_LITERAL;
}

// Whether the page compiler makes its length test before it handles byte b:
// for the control bytes and the bytes from 7Fh up, except the high line end
// and the hyphen codes.
constexpr bool makes_length_test(int b) {
  return b < 0x20 || (b >= 0x7F && b != SRC_HIGH_LINE_END && !is_hyphen_code(b));
}
