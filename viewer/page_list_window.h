// The page list over the help window: a framed window of every page title
// in file order, opened on the screen library's window stack, from which
// the reader picks a page by the keys, the wheel or a click.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "format/help_format.h"

namespace tqview {

inline constexpr char PAGE_LIST_TITLE[] = "Pages";
// The frame: the 31 characters of a title with a mark and blanks beside
// them, over the text area, its shadow within the help window's.
inline constexpr int PAGE_LIST_LEFT_COL = 22;
inline constexpr int PAGE_LIST_RIGHT_COL = 57;
inline constexpr int PAGE_LIST_TOP_ROW = 3;
inline constexpr int PAGE_LIST_BOTTOM_ROW = 21;
inline constexpr int PAGE_LIST_ROWS = PAGE_LIST_BOTTOM_ROW - PAGE_LIST_TOP_ROW - 1;
inline constexpr int PAGE_LIST_MARK_COL = PAGE_LIST_LEFT_COL + 2;
inline constexpr int PAGE_LIST_TITLE_COL = PAGE_LIST_MARK_COL + 2;
inline constexpr std::uint8_t CURRENT_PAGE_MARK = 0xFB;  // a check mark in code page 437
// The rows the wheel moves the selection by a step.
inline constexpr int PAGE_LIST_WHEEL_ROWS = 3;

// Opens the list with the current page selected and marked, runs it until
// Enter, a click on a title or Esc, and closes it, which gives back every
// cell under it. The page chosen, or none.
std::optional<std::uint16_t> choose_page(std::span<const PageEntry> index, std::uint16_t current_page,
                                         std::uint8_t attr);

}  // namespace tqview
