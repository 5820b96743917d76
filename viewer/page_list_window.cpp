/*
 * Lets the reader pick a page from a framed list of titles. choose_page keeps a PageList for the
 * length of one call, and its loop draws the list, waits for one event and turns that event into a
 * call on the list or into the end of the loop. Selection, scrolling and typed letters live in the
 * PageList; the drawing code just reads them, so a change shows at the next turn of the loop.
 */
#include "viewer/page_list_window.h"

#include <string_view>

#include "platform/pc_keys.h"
#include "screen/input.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/highlight.h"
#include "viewer/page_list.h"

using namespace platform;
using namespace screen;

namespace tqview {

namespace {

// Gives back the column after the last cell written, so that calls can be chained. Text that would
// pass last_col is dropped, and a further call from there writes nothing.
int put_text(int col, int row, std::string_view text, int last_col, std::uint8_t attr) {
  for (char c : text) {
    if (col > last_col) break;
    screen_put_cell(static_cast<std::uint16_t>(col++), static_cast<std::uint16_t>(row),
                    static_cast<std::uint8_t>(c), attr);
  }
  return col;
}

// The frame's bottom line, as the screen library draws it (CDh).
constexpr std::uint8_t FRAME_LINE = 0xCD;

void put_blanks(int from_col, int to_col, int row, std::uint8_t attr) {
  for (int col = from_col; col <= to_col; ++col)
    screen_put_cell(static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(row), ' ', attr);
}

void draw_list(const PageList& list, std::span<const PageEntry> index, std::uint8_t attr) {
  hide_pointer();
  const int first_col = PAGE_LIST_LEFT_COL + 1, last_col = PAGE_LIST_RIGHT_COL - 1;
  for (int row = 0; row < PAGE_LIST_ROWS; ++row) {
    int screen_row = PAGE_LIST_TOP_ROW + 1 + row;
    // The list may end before the window does: with 5 titles and top at 0, rows 5 to 16 are
    // blanked, which wipes titles left from before the list was narrowed.
    std::size_t entry = static_cast<std::size_t>(list.top() + row);
    if (entry >= list.shown().size()) {
      put_blanks(first_col, last_col, screen_row, attr);
      continue;
    }
    // entry counts within the narrowed list, while page counts within the whole file and is what
    // index takes.
    std::uint16_t page = list.shown()[entry];
    std::uint8_t row_attr = static_cast<int>(entry) == list.selected() ? highlight_attr(attr) : attr;
    put_blanks(first_col, last_col, screen_row, row_attr);
    if (page == list.current_page())
      screen_put_cell(PAGE_LIST_MARK_COL, static_cast<std::uint16_t>(screen_row), CURRENT_PAGE_MARK,
                      row_attr);
    put_text(PAGE_LIST_TITLE_COL, screen_row, page_title(index[page]), last_col, row_attr);
  }
  // The letters typed stand in the frame's bottom line, between blanks.
  for (int col = first_col; col <= last_col; ++col)
    screen_put_cell(static_cast<std::uint16_t>(col), PAGE_LIST_BOTTOM_ROW, FRAME_LINE, attr);
  if (!list.letters().empty()) {
    int col = put_text(PAGE_LIST_MARK_COL, PAGE_LIST_BOTTOM_ROW, " ", last_col, attr);
    col = put_text(col, PAGE_LIST_BOTTOM_ROW, list.letters(), last_col, attr);
    put_text(col, PAGE_LIST_BOTTOM_ROW, " ", last_col, attr);
  }
  show_pointer();
}

}  // namespace

std::optional<std::uint16_t> choose_page(std::span<const PageEntry> index, std::uint16_t current_page,
                                         std::uint8_t attr) {
  // The list is told the same row count that draw_list draws, so a page key moves by one
  // windowful, 17 rows.
  PageList list(index, current_page, PAGE_LIST_ROWS);
  window_open(PAGE_LIST_LEFT_COL, PAGE_LIST_TOP_ROW, PAGE_LIST_RIGHT_COL, PAGE_LIST_BOTTOM_ROW, attr, 1,
              PAGE_LIST_TITLE);
  std::optional<std::uint16_t> chosen;
  bool open = true;
  while (open) {
    draw_list(list, index, attr);
    show_pointer();
    input_state.input_event();
    hide_pointer();
    switch (input_state.event_kind) {
      case EV_KEY:
        switch (input_state.key_code) {
          case KEY_ENTER:
            chosen = list.selected_page();
            open = !chosen;  // with no title listed Enter does nothing
            break;
          case KEY_ESC:
            open = false;
            break;
          case KEY_UP:
            list.move(-1);
            break;
          case KEY_DOWN:
            list.move(1);
            break;
          case KEY_PGUP:
            list.move_page(-1);
            break;
          case KEY_PGDN:
            list.move_page(1);
            break;
          case KEY_HOME:
            list.first();
            break;
          case KEY_END:
            list.last();
            break;
          case KEY_BACKSPACE:
            list.erase_letter();
            break;
          default:
            if (input_state.key_code >= 0x20 && input_state.key_code <= 0xFF)
              list.type_letter(static_cast<std::uint8_t>(input_state.key_code));
            break;
        }
        break;
      case EV_LEFT_RELEASE:
        // The strict comparisons leave out the frame. A click on screen row 4 asks for list row 0,
        // and one on a blank row below the titles leaves the window open.
        if (input_state.mouse_col > PAGE_LIST_LEFT_COL && input_state.mouse_col < PAGE_LIST_RIGHT_COL &&
            input_state.mouse_row > PAGE_LIST_TOP_ROW && input_state.mouse_row < PAGE_LIST_BOTTOM_ROW &&
            list.select_row(input_state.mouse_row - PAGE_LIST_TOP_ROW - 1)) {
          chosen = list.selected_page();
          open = false;
        }
        break;
      case EV_RIGHT_RELEASE:
        open = false;  // as Esc, as in the window
        break;
      case EV_WHEEL:
        list.move(input_state.wheel_steps * PAGE_LIST_WHEEL_ROWS);
        break;
      default:
        break;
    }
  }
  // Every way out of the loop comes through here, so the window opened above is closed once.
  window_close();
  return chosen;
}

}  // namespace tqview
