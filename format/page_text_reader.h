// Reading a page text item by item: every reader of page text (drawing,
// line search, widths, link look-up, the checks and the tools) steps over
// the codes and their operands the same way here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "format/help_format.h"

enum class PageToken : std::uint8_t {
  character,   // 20h-FFh: one column
  glyph,       // PT_GLYPH g PT_GLYPH: one column showing the character g
  space_run,   // PT_SPACE_RUN n: n columns of blanks
  line_end,    // PT_LINE_END
  style_code,  // 10h-1Fh: no column
  page_end,    // PT_PAGE_END, or the end of the bytes given
  other_code,  // 00h-08h, 0Bh, 0Dh, 0Eh: never written, passed over
};

struct PageItem {
  PageToken token = PageToken::page_end;
  // The character, the glyph's character, the run's count, or the code itself.
  std::uint8_t value = PT_PAGE_END;
  std::size_t position = 0;  // of its first byte
  std::size_t size = 0;      // its bytes, operands included; 0 only at the end of the bytes
  // False when an operand lies past the end of the bytes (it reads as a page
  // end), or when a glyph's closing byte is not 0Fh.
  bool intact = true;

  // The screen columns it takes.
  int columns() const {
    if (token == PageToken::character || token == PageToken::glyph) return 1;
    return token == PageToken::space_run ? value : 0;
  }
};

// The item that starts at `position`. Bytes past the end of `text` read as
// page ends, as in the viewer's page buffer, so nothing past it is read.
// Inline: every reader of a whole file calls it for each item.
inline PageItem page_item_at(std::span<const std::uint8_t> text, std::size_t position) {
  PageItem item;
  item.position = position;
  if (position >= text.size()) {
    item.intact = false;
    return item;  // the end of the bytes: a page end of no size
  }
  std::uint8_t b = text[position];
  item.value = b;
  item.size = 1;
  if (b >= 0x20) {
    item.token = PageToken::character;
    return item;
  }
  auto byte_at = [&](std::size_t i) { return i < text.size() ? text[i] : std::uint8_t{PT_PAGE_END}; };
  if (b == PT_SPACE_RUN) {
    item.token = PageToken::space_run;
    item.size = 2;
    item.value = byte_at(position + 1);
    item.intact = position + 1 < text.size();
  } else if (b == PT_GLYPH) {
    item.token = PageToken::glyph;
    item.size = 3;
    item.value = byte_at(position + 1);
    item.intact = position + 2 < text.size() && text[position + 2] == PT_GLYPH;
  } else if (b >= PT_STYLE_FIRST) {
    item.token = PageToken::style_code;
  } else if (b == PT_LINE_END) {
    item.token = PageToken::line_end;
  } else if (b == PT_PAGE_END) {
    item.token = PageToken::page_end;
  } else {
    item.token = PageToken::other_code;
  }
  return item;
}

// Steps through a page text from a position, one item at a time.
class PageTextReader {
 public:
  explicit PageTextReader(std::span<const std::uint8_t> text, std::size_t position = 0)
      : text_(text), position_(position) {}

  // The next item; the reader moves past it (not past the end of the bytes).
  PageItem next() {
    PageItem item = page_item_at(text_, position_);
    position_ += item.size;
    return item;
  }
  PageItem peek() const { return page_item_at(text_, position_); }
  std::size_t position() const { return position_; }

 private:
  std::span<const std::uint8_t> text_;
  std::size_t position_;
};

// The position of the first byte of line n (from 0), or none when the page
// ends before it.
std::optional<std::size_t> page_line_start(std::span<const std::uint8_t> text, int n);
