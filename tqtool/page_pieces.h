// A page text as the tools show it: its lines, each a row of pieces with
// the codes made visible, and each link with the page it leads to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/help_format.h"
#include "format/page_links.h"
#include "format/page_text_reader.h"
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

// A piece as it is read: its texts are views into the page text, or into
// the reading's own copy of the link text, valid while the piece is handled.
struct Piece {
  PieceKind kind = PieceKind::text;
  std::size_t position = 0;  // of its first byte in the page text
  std::string_view bytes;    // text: its characters
  std::uint8_t value = 0;
  bool intact = true;                   // false: an operand is missing, or a glyph is not closed by 0Fh
  std::string_view link_text;           // link_start: the text that names the page
  std::optional<std::uint16_t> target;  // link_start: the page it leads to, if any
};

// Reads the lines of a page text up to its end, piece by piece: `piece(p)`
// for each piece and `line_end()` where a line ends and the next begins (a
// text has one line more than its line ends). A page end before the last
// byte is a piece of its own, and the text after it is read too. A run of
// characters is one text piece.
template <typename Visitor>
void read_page_pieces(std::span<const std::uint8_t> text, const TitleTable& titles, Visitor&& visitor) {
  const char* chars = reinterpret_cast<const char*>(text.data());
  Piece run;  // the characters read and not yet handed on
  auto end_run = [&] {
    if (run.bytes.empty()) return;
    visitor.piece(run);
    run.bytes = {};
  };
  LinkText link;
  LinkTargets targets(titles);
  PageTextReader reader(text);
  for (;;) {
    PageItem item = reader.next();
    if (item.size == 0) break;  // the end of the bytes
    if (item.token == PageToken::character) {
      if (run.bytes.empty()) run.position = item.position;
      run.bytes = std::string_view(chars + run.position, item.position + 1 - run.position);
      continue;
    }
    end_run();
    if (item.token == PageToken::line_end) {
      visitor.line_end();
      continue;
    }
    Piece piece;
    piece.position = item.position;
    piece.value = item.value;
    piece.intact = item.intact;
    switch (item.token) {
      case PageToken::glyph:
        piece.kind = PieceKind::glyph;
        break;
      case PageToken::space_run:
        piece.kind = PieceKind::space_run;
        break;
      case PageToken::page_end:
        if (item.position + item.size >= text.size()) return;
        piece.kind = PieceKind::page_end;
        break;
      case PageToken::other_code:
        piece.kind = PieceKind::code;
        break;
      case PageToken::style_code:
        switch (item.value) {
          case PT_LINK1_ON:
          case PT_LINK2_ON:
            piece.kind = PieceKind::link_start;
            piece.value = item.value == PT_LINK1_ON ? 1 : 2;
            link = read_link_text(text, item.position + 1);
            piece.target = targets.of(link);
            piece.link_text = link.view();
            break;
          case PT_LINK1_OFF:
          case PT_LINK2_OFF:
            piece.kind = PieceKind::link_end;
            piece.value = item.value == PT_LINK1_OFF ? 1 : 2;
            break;
          case PT_EMPH_ON:
            piece.kind = PieceKind::emphasis_start;
            break;
          case PT_EMPH_OFF:
            piece.kind = PieceKind::emphasis_end;
            break;
          default:
            piece.kind = PieceKind::reserved_style;
        }
        break;
      case PageToken::character:
      case PageToken::line_end:
        break;
    }
    visitor.piece(piece);
  }
  end_run();
}

// Bytes of the PC character set as UTF-8, each by its glyph.
std::string pc_text_utf8(std::string_view bytes);
std::string pc_char_utf8(std::uint8_t ch);

// "0Ah": a byte in hexadecimal, as the help file's documentation writes it.
std::string hex_byte(std::uint8_t b);

}  // namespace tqtool
