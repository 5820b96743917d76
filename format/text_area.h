// The help window's text area, in cells: the width a page line may take
// before it continues on the next row, and the rows on show at a time. The
// viewer draws pages into it; the author tools measure lines against it.
#pragma once

inline constexpr int TEXT_COLS = 59;
inline constexpr int TEXT_ROWS = 16;
