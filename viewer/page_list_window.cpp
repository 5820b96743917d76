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

int put_text(int col, int row, std::string_view text, int last_col, std::uint8_t attr) {
  for (char c : text) {
    if (col > last_col) break;
    screen_put_cell(static_cast<std::uint16_t>(col++), static_cast<std::uint16_t>(row),
                    static_cast<std::uint8_t>(c), attr);
  }
  return col;
}

void draw_list(const PageList& list, std::span<const PageEntry> index, std::uint8_t attr) {
  hide_pointer();
  const int last_col = PAGE_LIST_RIGHT_COL - 1;
  for (int row = 0; row < PAGE_LIST_ROWS; ++row) {
    int screen_row = PAGE_LIST_TOP_ROW + 1 + row;
    std::size_t entry = static_cast<std::size_t>(list.top() + row);
    bool has_title = entry < list.shown().size();
    bool selected = has_title && static_cast<int>(entry) == list.selected();
    std::uint8_t row_attr = selected ? highlight_attr(attr) : attr;
    int col = PAGE_LIST_LEFT_COL + 1;
    col = put_text(col, screen_row, " ", last_col, row_attr);
    std::uint16_t page = has_title ? list.shown()[entry] : 0;
    bool current = has_title && page == list.current_page();
    screen_put_cell(static_cast<std::uint16_t>(col++), static_cast<std::uint16_t>(screen_row),
                    current ? CURRENT_PAGE_MARK : ' ', row_attr);
    col = put_text(col, screen_row, " ", last_col, row_attr);
    if (has_title) col = put_text(col, screen_row, page_title(index[page]), last_col, row_attr);
    while (col <= last_col)
      screen_put_cell(static_cast<std::uint16_t>(col++), static_cast<std::uint16_t>(screen_row), ' ',
                      row_attr);
  }
  // The letters typed stand in the bottom line of the frame.
  int col = PAGE_LIST_LEFT_COL + 1;
  while (col < PAGE_LIST_RIGHT_COL)
    screen_put_cell(static_cast<std::uint16_t>(col++), PAGE_LIST_BOTTOM_ROW, 0xCD, attr);
  if (!list.letters().empty()) {
    col = put_text(PAGE_LIST_LEFT_COL + 2, PAGE_LIST_BOTTOM_ROW, " ", last_col, attr);
    col = put_text(col, PAGE_LIST_BOTTOM_ROW, list.letters(), last_col, attr);
    put_text(col, PAGE_LIST_BOTTOM_ROW, " ", last_col, attr);
  }
  show_pointer();
}

}  // namespace

std::optional<std::uint16_t> choose_page(std::span<const PageEntry> index, std::uint16_t current_page,
                                         std::uint8_t attr) {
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
  window_close();
  return chosen;
}

}  // namespace tqview
