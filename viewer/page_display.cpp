/*
 * Draws the help window by writing character and attribute bytes straight into the screen memory
 * at help_screen_segment. That segment is chosen first, since saving, drawing and restoring all go
 * through it. Page text passes through a reader that yields items, which render_page turns into
 * coloured cells row by row until the text area is full or the page ends. Apart from the segment
 * and the colours nothing is remembered between calls, so each drawing starts from the page text
 * again.
 */
#include "viewer/page_display.h"

#include <cstring>

#include "format/page_text_reader.h"
#include "platform/platform.h"
#include "screen/input.h"

using namespace platform;
using namespace screen;

namespace tqview {

const std::uint8_t scroll_arrows[4] = {0x1E, 0x18, 0x19, 0x1F};
// A tilde takes no cell: it switches between the frame colour and the bold colour, so tildes must
// come in pairs for the rest of the row to end in the frame colour.
const char help_status_text[] =
    " ~\x18\x19\x1B\x1A~ Scroll Up\\Down\\Left\\Right   ~ESCape~ End Help   ~ALT+F1~ Previous Page";

namespace {

// The cells of one screen memory, by column and row.
class Cells {
 public:
  explicit Cells(std::uint16_t segment) : memory_(screen_memory(segment)) {}

  // Neither this nor the other writers check bounds, so callers must keep column and row on the
  // screen.
  void put(int col, int row, std::uint8_t character, std::uint8_t attribute) const {
    std::uint8_t* cell = at(col, row);
    cell[0] = character;
    cell[1] = attribute;
  }
  void put_blanks(int from_col, int to_col, int row, std::uint8_t attribute) const {
    for (int col = from_col; col <= to_col; ++col) put(col, row, ' ', attribute);
  }
  // The character stays as it was, which lets the text under the window show through its shadow.
  void set_attribute(int col, int row, std::uint8_t attribute) const { at(col, row)[1] = attribute; }
  void blank_text_rows(int from_row, std::uint8_t attribute) const {
    for (int row = from_row; row <= TEXT_BOTTOM_ROW; ++row)
      put_blanks(TEXT_LEFT_COL, TEXT_RIGHT_COL, row, attribute);
  }

 private:
  // A cell takes two bytes and rows follow one another without gaps: column 2 of row 1 lies
  // SCREEN_COLUMNS * 2 + 4 bytes in.
  std::uint8_t* at(int col, int row) const { return memory_ + row * SCREEN_COLUMNS * 2 + col * 2; }

  std::uint8_t* memory_;
};

}  // namespace

void PageDisplay::select_help_screen() {
  help_screen_segment = video_get_mode() == VIDEO_MODE_MONO ? MONO_SEGMENT : COLOUR_SEGMENT;
}

// The buffer must hold at least WHOLE_SCREEN_BYTES, and the segment must not change before the
// restore, or the saved cells would go back to other memory.
void PageDisplay::save_whole_screen(std::uint8_t* buffer) const {
  std::memcpy(buffer, screen_memory(help_screen_segment), WHOLE_SCREEN_BYTES);
}

void PageDisplay::restore_whole_screen(const std::uint8_t* buffer) const {
  std::memcpy(screen_memory(help_screen_segment), buffer, WHOLE_SCREEN_BYTES);
}

void PageDisplay::draw_help_frame() const {
  Cells cells(help_screen_segment);
  hide_pointer();
  cells.put_blanks(HELP_FRAME_LEFT_COL, HELP_FRAME_RIGHT_COL, HELP_FRAME_TOP_ROW, colours.frame_attr);
  // Starting below the top row also starts the right-hand shadow one row down, to match the shift
  // of the shadow below.
  for (int row = HELP_FRAME_TOP_ROW + 1; row < HELP_FRAME_BOTTOM_ROW; ++row) {
    cells.put_blanks(HELP_FRAME_LEFT_COL, HELP_INSIDE_LEFT_COL - 1, row, colours.frame_attr);
    cells.put_blanks(HELP_INSIDE_LEFT_COL, HELP_INSIDE_RIGHT_COL, row, colours.text_attr);
    cells.put_blanks(HELP_INSIDE_RIGHT_COL + 1, HELP_FRAME_RIGHT_COL, row, colours.frame_attr);
    cells.set_attribute(HELP_SHADOW_COL, row, HELP_SHADOW_ATTR);
  }
  cells.put_blanks(HELP_FRAME_LEFT_COL, HELP_FRAME_RIGHT_COL, HELP_FRAME_BOTTOM_ROW, colours.frame_attr);
  cells.set_attribute(HELP_SHADOW_COL, HELP_FRAME_BOTTOM_ROW, HELP_SHADOW_ATTR);
  // The shadow below starts one cell right of the frame, as a cast shadow does.
  for (int col = HELP_FRAME_LEFT_COL + 1; col <= HELP_SHADOW_COL; ++col)
    cells.set_attribute(col, HELP_SHADOW_ROW, HELP_SHADOW_ATTR);
  for (int i = 0; i < 4; ++i) cells.put(ARROW_COL, ARROW_TOP_ROW + i, scroll_arrows[i], colours.frame_attr);
  show_pointer();
}

void PageDisplay::draw_page_title(const char* title) const {
  Cells cells(help_screen_segment);
  int cell = 0;
  for (; cell < TITLE_CELLS && title[cell] != '\0'; ++cell)
    cells.put(TITLE_COL + cell, TITLE_ROW, static_cast<std::uint8_t>(title[cell]), colours.frame_attr);
  // Clears what a longer title left behind. A title that fills all TITLE_CELLS makes the range
  // empty, and nothing is written.
  cells.put_blanks(TITLE_COL + cell, TITLE_COL + TITLE_CELLS - 1, TITLE_ROW, colours.frame_attr);
}

// Styles do not nest: any end code returns to the plain text colour, whichever style was open
// before it.
std::uint8_t PageDisplay::style_attr(std::uint8_t code, std::uint8_t attr) const {
  switch (code) {
    case PT_LINK1_ON:
      return colours.link_attr;
    case PT_LINK2_ON:
      return colours.link2_attr;
    case PT_EMPH_ON:
      return colours.bold_attr;
    case PT_LINK1_OFF:
    case PT_LINK2_OFF:
    case PT_EMPH_OFF:
      return colours.text_attr;
    default:
      return attr;  // reserved codes change nothing
  }
}

std::optional<std::size_t> line_start(std::span<const std::uint8_t> page_text, std::int16_t n) {
  return page_line_start(page_text, n);
}

void PageDisplay::render_page(std::span<const std::uint8_t> page_text, std::int16_t top,
                              const FoundCells& found) const {
  Cells cells(help_screen_segment);
  hide_pointer();
  std::optional<std::size_t> start = line_start(page_text, top);
  if (!start) {
    // A top line past the end of the page still clears the text area, so no cells of an earlier
    // page remain.
    cells.blank_text_rows(TEXT_TOP_ROW, colours.text_attr);
    show_pointer();
    return;
  }
  PageTextReader reader(page_text, *start);
  // The colour is not reset at a line end, so a style left open on one line carries on into the
  // next.
  std::uint8_t attr = colours.text_attr;
  // Where the drawing is in the page, for the cells of a match shown.
  int line = top;
  int cell = 0;
  // Must be called exactly once for each cell drawn, because it advances the cell count, which it
  // does even when no match is shown. The count goes up before the test, so the first cell of a
  // line is 1.
  auto cell_attr = [&] { return found.holds(line, ++cell) ? highlight_attr(attr) : attr; };
  // Blanks of a space run that did not fit the row they began on; they
  // continue on the next row, as the characters of a long line do.
  int blanks_left = 0;
  for (int row = TEXT_TOP_ROW; row <= TEXT_BOTTOM_ROW; ++row) {
    int col = TEXT_LEFT_COL;
    bool line_ended = false;
    while (col <= TEXT_RIGHT_COL && !line_ended) {
      // Pending blanks go out before the next item is read. A run of 10 met with 4 columns left
      // puts 4 blanks on this row and 6 on the next.
      if (blanks_left > 0) {
        cells.put(col++, row, ' ', cell_attr());
        --blanks_left;
        continue;
      }
      PageItem item = reader.next();
      switch (item.token) {
        case PageToken::character:
        case PageToken::glyph:
          cells.put(col++, row, item.value, cell_attr());
          break;
        case PageToken::style_code:
          attr = style_attr(item.value, attr);
          break;
        case PageToken::space_run:
          blanks_left = item.value;
          break;
        // Only a line end moves the match position to a new line; a long line that wraps keeps its
        // line number and goes on counting cells. The padding is not counted and is never
        // highlighted.
        case PageToken::line_end:
          cells.put_blanks(col, TEXT_RIGHT_COL, row, attr);
          line_ended = true;
          ++line;
          cell = 0;
          break;
        case PageToken::page_end:
          cells.put_blanks(col, TEXT_RIGHT_COL, row, attr);
          // Rows below the end are cleared too, and this early return has to show the pointer
          // itself.
          cells.blank_text_rows(row + 1, attr);
          show_pointer();
          return;
        case PageToken::other_code:
          break;  // never written as codes; passed over
      }
    }
  }
  show_pointer();
}

void PageDisplay::show_page(std::span<const std::uint8_t> page_text, const PageEntry* entry) const {
  draw_page_title(entry->title);
  render_page(page_text, 0);
}

void PageDisplay::help_status_line() const {
  Cells cells(help_screen_segment);
  hide_pointer();
  std::uint8_t attr = colours.frame_attr;
  int col = 0;
  for (const char* c = help_status_text; *c != '\0' && col < SCREEN_COLUMNS; ++c) {
    if (*c == '~')
      attr = attr == colours.frame_attr ? colours.bold_attr : colours.frame_attr;
    else
      cells.put(col++, STATUS_ROW, static_cast<std::uint8_t>(*c), attr);
  }
  cells.put_blanks(col, SCREEN_COLUMNS - 1, STATUS_ROW, attr);
  show_pointer();
}

void PageDisplay::place_help_cursor(std::uint8_t col, std::uint8_t row) const {
  video_set_cursor_position(0, col, row);
}

}  // namespace tqview
