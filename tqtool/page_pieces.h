// A page text as the tools show it: its lines, each a list of pieces with
// the codes made visible, and each link with the page it leads to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/help_format.h"
#include "format/title_table.h"

namespace tqtool {

enum class PieceKind : std::uint8_t {
  text,            // characters 20h-FFh, in `bytes`
  glyph,           // the character `value` below 20h, shown as its glyph
  space_run,       // `value` blanks
  link_start,      // a link in style `value` (1 or 2), with its link text and target
  link_end,        // the code that closes style `value` (1 or 2)
  emphasis_start,  //
  emphasis_end,    //
  reserved_style,  // a style code 16h-1Fh, `value`
  code,            // a byte the compiler never writes, `value`
  page_end,        // a page end before the last byte
};

struct Piece {
  PieceKind kind = PieceKind::text;
  std::size_t position = 0;  // of its first byte in the page text
  std::string bytes;         // text: its characters
  std::uint8_t value = 0;
  bool intact = true;                   // false: an operand is missing, or a glyph is not closed by 0Fh
  std::string link_text;                // link_start: the text that names the page
  std::optional<std::uint16_t> target;  // link_start: the page it leads to, if any
};

using PageLine = std::vector<Piece>;

// The lines of a page text up to its end; a page end before the last byte
// is a piece of its own, and the text after it is shown too.
std::vector<PageLine> page_lines(std::span<const std::uint8_t> text, const TitleTable& titles);

// Bytes of the PC character set as UTF-8, each by its glyph.
std::string pc_text_utf8(std::string_view bytes);
std::string pc_char_utf8(std::uint8_t ch);

// "0Ah": a byte in hexadecimal, as the help file's documentation writes it.
std::string hex_byte(std::uint8_t b);

}  // namespace tqtool
