#include "viewer/link_lookup.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "format/help_format.h"
#include "format/page_links.h"
#include "format/page_text_reader.h"
#include "viewer/page_display.h"

namespace tqview {

namespace {

// A link's start code is found only within this many characters before the
// cell, the cell's own character included.
inline constexpr int LINK_LOOK_BACK = 32;

// Copies the link text that begins at position p (right after its start
// code) into link_text.
void copy_link_text(std::span<const std::uint8_t> page_text, std::size_t p, LinkText& link_text) {
  std::string text = page_link_text(page_text, p);
  std::memcpy(link_text, text.data(), text.size());
  link_text[text.size()] = 0;
}

}  // namespace

int find_link_at(std::span<const std::uint8_t> page_text, std::int16_t line, std::int16_t cell,
                 LinkText& link_text) {
  std::optional<std::size_t> start = line_start(page_text, line);
  if (!start || cell < 1) return 0;

  // Walk forward to the cell and keep track of where an open link began:
  // the look-back from the cell meets the start code only across
  // characters and glyphs.
  PageTextReader reader(page_text, *start);
  bool in_link = false;        // an open link began on the line
  std::size_t link_begin = 0;  // then: the position right after its start code
  int characters_since = 0;    // characters between the start code and the item
  int cells = 0;
  for (;;) {
    PageItem item = reader.next();
    switch (item.token) {
      case PageToken::character:
      case PageToken::glyph:
        if (++cells == cell) {
          // The cell's own character counts in the look-back; a glyph's does
          // not, because the look-back starts before its escape.
          int passed = characters_since + (item.token == PageToken::character ? 1 : 0);
          if (!in_link || passed > LINK_LOOK_BACK) return 0;
          copy_link_text(page_text, link_begin, link_text);
          return 1;
        }
        ++characters_since;
        break;
      case PageToken::style_code:
        in_link = is_link_start(item.value);
        link_begin = item.position + 1;
        characters_since = 0;
        break;
      case PageToken::space_run:
        cells += item.value;
        if (cells >= cell) return 0;  // a blank of the run
        in_link = false;
        break;
      default:
        return 0;  // the cell lies beyond the end of the line's text
    }
  }
}

std::optional<std::uint16_t> link_page_at(const HelpFile& file, std::int16_t line, std::int16_t cell,
                                          LinkText& link_text) {
  if (!find_link_at(file.page_text_bytes(), line, cell, link_text)) return std::nullopt;
  return file.page_titles.link_target(reinterpret_cast<const char*>(link_text));
}

int line_width(std::span<const std::uint8_t> page_text, std::int16_t line) {
  std::optional<std::size_t> start = line_start(page_text, line);
  if (!start) return 1;
  PageTextReader reader(page_text, *start);
  int width = 0;
  int budget = TEXT_COLS;
  while (budget > 0) {
    PageItem item = reader.next();
    if (item.token == PageToken::line_end || item.token == PageToken::page_end) break;
    width += item.columns();
    // Characters and glyphs use up the text area's width; space runs do not.
    if (item.token == PageToken::character || item.token == PageToken::glyph) --budget;
  }
  return width == 0 ? 1 : width;
}

}  // namespace tqview
