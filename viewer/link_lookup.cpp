#include "viewer/link_lookup.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "format/help_format.h"
#include "format/page_links.h"
#include "format/page_text_reader.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

using namespace platform;

namespace tqview {

std::uint8_t (&link_text)[MAX_LINK_TEXT + 1] = viewer_state.link_text;

namespace {

// A link's start code is found only within this many characters before the
// cell, the cell's own character included.
inline constexpr int LINK_LOOK_BACK = 32;

// Copies the link text that begins at position p (right after its start
// code) into link_text.
void copy_link_text(std::size_t p) {
  std::string text = page_link_text(page_text_bytes(), p);
  std::memcpy(link_text, text.data(), text.size());
  link_text[text.size()] = 0;
}

}  // namespace

int find_link_at(std::int16_t line, std::int16_t cell) {
  std::optional<std::size_t> start = line_start(line);
  if (!start || cell < 1) return 0;

  // Walk forward to the cell and keep track of where an open link began:
  // the look-back from the cell meets the start code only across
  // characters and glyphs.
  PageTextReader reader(page_text_bytes(), *start);
  std::optional<std::size_t> link_begin;  // position right after the start code
  int characters_since = 0;               // characters between the start code and the item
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
          if (!link_begin || passed > LINK_LOOK_BACK) return 0;
          copy_link_text(*link_begin);
          return 1;
        }
        ++characters_since;
        break;
      case PageToken::style_code:
        if (is_link_start(item.value))
          link_begin = item.position + 1;
        else
          link_begin.reset();
        characters_since = 0;
        break;
      case PageToken::space_run:
        cells += item.value;
        if (cells >= cell) return 0;  // a blank of the run
        link_begin.reset();
        break;
      default:
        return 0;  // the cell lies beyond the end of the line's text
    }
  }
}

int line_width(std::int16_t line) {
  std::optional<std::size_t> start = line_start(line);
  if (!start) return 1;
  PageTextReader reader(page_text_bytes(), *start);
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

void cursor_to_line_end() {
  int width = cursor_line > last_line ? 1 : line_width(cursor_line);
  // A line widened by space runs may be wider than the text area; the
  // cursor stays inside it.
  int col = TEXT_LEFT_COL - 1 + width;
  if (col > TEXT_RIGHT_COL) col = TEXT_RIGHT_COL;
  help_cursor_col = static_cast<std::uint8_t>(col);
  place_help_cursor();
}

void go_to_position(std::uint8_t col, std::uint8_t row) {
  int line = row + top_line - TEXT_TOP_ROW;
  if (line > last_line) return;  // below the page's end
  if (find_link_at(static_cast<std::int16_t>(line), static_cast<std::int16_t>(col - (TEXT_LEFT_COL - 1)))) {
    std::optional<std::uint16_t> target =
        link_target({page_index.get(), help_header.page_count}, reinterpret_cast<const char*>(link_text));
    if (target) {
      previous_page = current_page;
      current_page = *target;
      load_page();
      return;
    }
  }
  cursor_line = static_cast<std::int16_t>(line);
  help_cursor_col = col;
  help_cursor_row = row;
  place_help_cursor();
}

}  // namespace tqview
