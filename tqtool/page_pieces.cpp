#include "tqtool/page_pieces.h"

#include "format/cp437.h"
#include "format/page_links.h"
#include "format/page_text_reader.h"

namespace tqtool {

std::vector<PageLine> page_lines(std::span<const std::uint8_t> text, const TitleTable& titles) {
  std::vector<PageLine> lines(1);
  PageTextReader reader(text);
  for (;;) {
    PageItem item = reader.next();
    if (item.size == 0) break;  // the end of the bytes
    bool last = item.position + item.size >= text.size();
    PageLine& line = lines.back();
    Piece piece;
    piece.position = item.position;
    piece.value = item.value;
    piece.intact = item.intact;
    switch (item.token) {
      case PageToken::character:
        if (!line.empty() && line.back().kind == PieceKind::text) {
          line.back().bytes += static_cast<char>(item.value);
          continue;
        }
        piece.kind = PieceKind::text;
        piece.bytes = std::string(1, static_cast<char>(item.value));
        break;
      case PageToken::glyph:
        piece.kind = PieceKind::glyph;
        break;
      case PageToken::space_run:
        piece.kind = PieceKind::space_run;
        break;
      case PageToken::line_end:
        lines.emplace_back();
        continue;
      case PageToken::page_end:
        if (last) return lines;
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
            piece.link_text = page_link_text(text, item.position + 1);
            piece.target = titles.link_target(piece.link_text);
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
    }
    line.push_back(std::move(piece));
  }
  return lines;
}

std::string pc_char_utf8(std::uint8_t ch) {
  const Utf8Glyph& glyph = cp437_utf8(ch);
  return std::string(glyph.bytes, glyph.length);
}

std::string pc_text_utf8(std::string_view bytes) {
  std::string out;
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
