// Where the help window lies on the PC text screen: its frame, the page
// title in the frame, the scroll arrows, the text area and the shadow.
// Every routine that draws or hit-tests a place of the window takes it from
// here.
#pragma once

#include <cstddef>

#include "format/text_area.h"
#include "platform/screen_geometry.h"

namespace tqview {

// A frame two cells wide at the sides and one high at top and bottom, from
// (6, 2) to (71, 21), with the page title in its top row and the scroll
// arrows in its right side; inside it the text area; a shadow one cell wide
// to its right and below.
inline constexpr int HELP_FRAME_LEFT_COL = 6;
inline constexpr int HELP_FRAME_RIGHT_COL = 71;
inline constexpr int HELP_FRAME_TOP_ROW = 2;
inline constexpr int HELP_FRAME_BOTTOM_ROW = 21;
inline constexpr int HELP_INSIDE_LEFT_COL = HELP_FRAME_LEFT_COL + 2;    // the blank margin left of the text
inline constexpr int HELP_INSIDE_RIGHT_COL = HELP_FRAME_RIGHT_COL - 2;  // the text's last column
inline constexpr int HELP_SHADOW_COL = HELP_FRAME_RIGHT_COL + 1;
inline constexpr int HELP_SHADOW_ROW = HELP_FRAME_BOTTOM_ROW + 1;

// The text area: TEXT_ROWS rows of TEXT_COLS cells, ending at the frame's
// inside.
inline constexpr int TEXT_TOP_ROW = 4;
inline constexpr int TEXT_LEFT_COL = 11;
inline constexpr int TEXT_BOTTOM_ROW = TEXT_TOP_ROW + TEXT_ROWS - 1;
inline constexpr int TEXT_RIGHT_COL = TEXT_LEFT_COL + TEXT_COLS - 1;
static_assert(TEXT_BOTTOM_ROW == 19 && TEXT_RIGHT_COL == HELP_INSIDE_RIGHT_COL);

inline constexpr int TITLE_ROW = HELP_FRAME_TOP_ROW;
inline constexpr int TITLE_COL = 10;
inline constexpr int TITLE_CELLS = 32;
inline constexpr int ARROW_COL = HELP_FRAME_RIGHT_COL - 1;
inline constexpr int ARROW_TOP_ROW = HELP_FRAME_TOP_ROW + 1;

// The whole-screen save under the window: every cell, row 0 first.
inline constexpr std::size_t WHOLE_SCREEN_BYTES = platform::SCREEN_BYTES;

}  // namespace tqview
