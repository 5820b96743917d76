/*
 * Finds a line by stepping over whole items, so an operand byte equal to a line end is not
 * counted.
 */
#include "format/page_text_reader.h"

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
