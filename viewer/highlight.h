// The look of what the finding keys point out: a match of the search and
// the page list's selected title.
#pragma once

#include <cstdint>

namespace tqview {

// The attribute with its colours exchanged (the background's colour in
// front, the foreground's, without its brightness, behind; no blink), which
// stands out from every style of the page.
constexpr std::uint8_t highlight_attr(std::uint8_t attr) {
  return static_cast<std::uint8_t>((attr & 0x07) << 4 | (attr & 0x70) >> 4);
}

// The cells of the match that the search last showed, highlighted until the
// next command.
struct FoundCells {
  bool shown = false;
  int line = 0;  // the page line
  int cell = 1;  // its first cell, from 1
  int cells = 0;
  bool holds(int at_line, int at_cell) const {
    return shown && at_line == line && at_cell >= cell && at_cell < cell + cells;
  }
};

}  // namespace tqview
