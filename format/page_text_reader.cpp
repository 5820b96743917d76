#include "format/page_text_reader.h"

namespace {

std::uint8_t byte_at(std::span<const std::uint8_t> text, std::size_t i) {
  return i < text.size() ? text[i] : PT_PAGE_END;
}

}  // namespace

PageItem page_item_at(std::span<const std::uint8_t> text, std::size_t position) {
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
  } else if (b == PT_SPACE_RUN) {
    item.token = PageToken::space_run;
    item.size = 2;
    item.value = byte_at(text, position + 1);
    item.intact = position + 1 < text.size();
  } else if (b == PT_GLYPH) {
    item.token = PageToken::glyph;
    item.size = 3;
    item.value = byte_at(text, position + 1);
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

std::optional<std::size_t> page_line_start(std::span<const std::uint8_t> text, int n) {
  if (n < 0) return std::nullopt;
  PageTextReader reader(text);
  for (int line = 0; line < n;) {
    PageItem item = reader.next();
    if (item.token == PageToken::page_end) return std::nullopt;
    if (item.token == PageToken::line_end) ++line;
  }
  return reader.position();
}
