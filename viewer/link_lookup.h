// Links under a cell of the text area, and the width of a page line.
#pragma once

#include <cstdint>

#include "format/page_links.h"

namespace tqview {

using ::MAX_LINK_TEXT;

extern std::uint8_t (&link_text)[MAX_LINK_TEXT + 1];  // the last link text found, NUL-terminated

// Follows the link at a screen cell of the text area, or moves the cursor
// there when it holds none; a row below the page's last line is ignored.
void go_to_position(std::uint8_t col, std::uint8_t row);
// 1 when cell `cell` (from 1) of line `line` lies on a link, with its text
// copied into link_text; 0 otherwise.
int find_link_at(std::int16_t line, std::int16_t cell);
// The cells that line `line` takes, at least 1.
int line_width(std::int16_t line);
// End: the cursor to the last cell of its line.
void cursor_to_line_end();

}  // namespace tqview
