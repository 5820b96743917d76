#include "viewer/page_display.h"

#include <cstring>

#include "format/page_text_reader.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "viewer/colours.h"
#include "viewer/help_file.h"
#include "viewer/viewer_state.h"

using namespace platform;
using namespace screen;

namespace tqview {

const std::uint8_t scroll_arrows[4] = {0x1E, 0x18, 0x19, 0x1F};
const char help_status_text[] =
    " ~\x18\x19\x1B\x1A~ Scroll Up\\Down\\Left\\Right   ~ESCape~ End Help   ~ALT+F1~ Previous Page";
std::uint8_t& help_cursor_col = viewer_state.help_cursor_col;
std::uint8_t& help_cursor_row = viewer_state.help_cursor_row;

namespace {

std::uint8_t* cell_at(int col, int row) {
  return screen_memory(help_screen_segment) + row * SCREEN_COLUMNS * 2 + col * 2;
}

void put_cell(int col, int row, std::uint8_t character, std::uint8_t attribute) {
  std::uint8_t* cell = cell_at(col, row);
  cell[0] = character;
  cell[1] = attribute;
}

void put_blanks(int from_col, int to_col, int row, std::uint8_t attribute) {
  for (int col = from_col; col <= to_col; ++col) put_cell(col, row, ' ', attribute);
}

void set_attribute(int col, int row, std::uint8_t attribute) { cell_at(col, row)[1] = attribute; }

void blank_text_rows(int from_row, std::uint8_t attribute) {
  for (int row = from_row; row <= TEXT_BOTTOM_ROW; ++row)
    put_blanks(TEXT_LEFT_COL, TEXT_RIGHT_COL, row, attribute);
}

}  // namespace

void save_whole_screen(std::uint8_t* buffer) {
  std::memcpy(buffer, screen_memory(help_screen_segment), WHOLE_SCREEN_BYTES);
}

void restore_whole_screen(const std::uint8_t* buffer) {
  std::memcpy(screen_memory(help_screen_segment), buffer, WHOLE_SCREEN_BYTES);
}

void draw_help_frame() {
  hide_pointer();
  put_blanks(HELP_FRAME_LEFT_COL, HELP_FRAME_RIGHT_COL, HELP_FRAME_TOP_ROW, frame_attr);
  for (int row = HELP_FRAME_TOP_ROW + 1; row < HELP_FRAME_BOTTOM_ROW; ++row) {
    put_blanks(HELP_FRAME_LEFT_COL, HELP_INSIDE_LEFT_COL - 1, row, frame_attr);
    put_blanks(HELP_INSIDE_LEFT_COL, HELP_INSIDE_RIGHT_COL, row, text_attr);
    put_blanks(HELP_INSIDE_RIGHT_COL + 1, HELP_FRAME_RIGHT_COL, row, frame_attr);
    set_attribute(HELP_SHADOW_COL, row, HELP_SHADOW_ATTR);
  }
  put_blanks(HELP_FRAME_LEFT_COL, HELP_FRAME_RIGHT_COL, HELP_FRAME_BOTTOM_ROW, frame_attr);
  set_attribute(HELP_SHADOW_COL, HELP_FRAME_BOTTOM_ROW, HELP_SHADOW_ATTR);
  // The shadow below starts one cell right of the frame, as a cast shadow does.
  for (int col = HELP_FRAME_LEFT_COL + 1; col <= HELP_SHADOW_COL; ++col)
    set_attribute(col, HELP_SHADOW_ROW, HELP_SHADOW_ATTR);
  for (int i = 0; i < 4; ++i) put_cell(ARROW_COL, ARROW_TOP_ROW + i, scroll_arrows[i], frame_attr);
  show_pointer();
}

void draw_page_title(const char* title) {
  int cell = 0;
  for (; cell < TITLE_CELLS && title[cell] != '\0'; ++cell)
    put_cell(TITLE_COL + cell, TITLE_ROW, static_cast<std::uint8_t>(title[cell]), frame_attr);
  put_blanks(TITLE_COL + cell, TITLE_COL + TITLE_CELLS - 1, TITLE_ROW, frame_attr);
}

std::uint8_t style_attr(std::uint8_t code, std::uint8_t attr) {
  switch (code) {
    case PT_LINK1_ON:
      return link_attr;
    case PT_LINK2_ON:
      return link2_attr;
    case PT_EMPH_ON:
      return bold_attr;
    case PT_LINK1_OFF:
    case PT_LINK2_OFF:
    case PT_EMPH_OFF:
      return text_attr;
    default:
      return attr;  // reserved codes change nothing
  }
}

std::optional<std::size_t> line_start(std::int16_t n) { return page_line_start(page_text_bytes(), n); }

void render_page(std::int16_t top) {
  hide_pointer();
  std::optional<std::size_t> start = line_start(top);
  if (!start) {
    blank_text_rows(TEXT_TOP_ROW, text_attr);
    show_pointer();
    return;
  }
  PageTextReader reader(page_text_bytes(), *start);
  std::uint8_t attr = text_attr;
  // Blanks of a space run that did not fit the row they began on; they
  // continue on the next row, as the characters of a long line do.
  int blanks_left = 0;
  for (int row = TEXT_TOP_ROW; row <= TEXT_BOTTOM_ROW; ++row) {
    int col = TEXT_LEFT_COL;
    bool line_ended = false;
    while (col <= TEXT_RIGHT_COL && !line_ended) {
      if (blanks_left > 0) {
        put_cell(col++, row, ' ', attr);
        --blanks_left;
        continue;
      }
      PageItem item = reader.next();
      switch (item.token) {
        case PageToken::character:
        case PageToken::glyph:
          put_cell(col++, row, item.value, attr);
          break;
        case PageToken::style_code:
          attr = style_attr(item.value, attr);
          break;
        case PageToken::space_run:
          blanks_left = item.value;
          break;
        case PageToken::line_end:
          put_blanks(col, TEXT_RIGHT_COL, row, attr);
          line_ended = true;
          break;
        case PageToken::page_end:
          put_blanks(col, TEXT_RIGHT_COL, row, attr);
          blank_text_rows(row + 1, attr);
          show_pointer();
          return;
        case PageToken::other_code:
          break;  // never written as codes; passed over
      }
    }
  }
  show_pointer();
}

void show_page(const PageEntry* entry) {
  draw_page_title(entry->title);
  render_page(0);
}

void help_status_line() {
  hide_pointer();
  std::uint8_t attr = frame_attr;
  int col = 0;
  for (const char* c = help_status_text; *c != '\0' && col < SCREEN_COLUMNS; ++c) {
    if (*c == '~')
      attr = attr == frame_attr ? bold_attr : frame_attr;
    else
      put_cell(col++, STATUS_ROW, static_cast<std::uint8_t>(*c), attr);
  }
  put_blanks(col, SCREEN_COLUMNS - 1, STATUS_ROW, attr);
  show_pointer();
}

void place_help_cursor() { video_set_cursor_position(0, help_cursor_col, help_cursor_row); }

}  // namespace tqview
