// The PC screen for host programs: tqhelp_screen_* over the screen library.
#include <cstring>

#include "screen/input.h"
#include "screen/video.h"
#include "tqhelp/pc_screen.h"
#include "tqhelp/tqhelp.h"

using namespace platform;
using namespace screen;

namespace {

bool on_screen(int col, int row) { return col >= 0 && col < SCREEN_COLUMNS && row >= 0 && row < SCREEN_ROWS; }

}  // namespace

// The screen calls allocate nothing, so no exception can come out of them.
extern "C" {

int tqhelp_screen_start(void) {
  tqhelp::PcScreen& s = tqhelp::pc_screen();
  // A window that borrows the terminal for one call sets window_open but not started, so both
  // marks are tested. A second take would overwrite the one saved back end.
  if (s.started || s.window_open) return TQHELP_E_SCREEN_STARTED;
  if (!tqhelp::take_screen()) return TQHELP_E_NO_TERMINAL;
  s.started = true;
  return 0;
}

void tqhelp_screen_end(void) {
  tqhelp::PcScreen& s = tqhelp::pc_screen();
  if (!s.started || s.window_open) return;
  tqhelp::give_back_screen();
  s.started = false;
}

void tqhelp_screen_put(int col, int row, unsigned char character, unsigned char attribute) {
  if (!tqhelp::pc_screen().started || !on_screen(col, row)) return;
  screen_put_cell(static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(row), character, attribute);
}

int tqhelp_screen_text(int col, int row, const char* text, unsigned char attribute) {
  if (text == nullptr) return col;
  // A negative column is counted through without writing: "abc" from column -1 puts b and c in
  // columns 0 and 1 and returns 2. A row off the screen writes nothing, yet the column still
  // advances.
  for (; *text != '\0' && col < SCREEN_COLUMNS; ++text, ++col)
    tqhelp_screen_put(col, row, static_cast<unsigned char>(*text), attribute);
  return col;
}

void tqhelp_screen_fill(int left, int top, int right, int bottom, unsigned char character,
                        unsigned char attribute) {
  // Only the cells on the screen are walked, however large the rectangle. One whose right or
  // bottom edge lies before its left or top edge fills nothing.
  for (int row = top < 0 ? 0 : top; row <= bottom && row < SCREEN_ROWS; ++row)
    for (int col = left < 0 ? 0 : left; col <= right && col < SCREEN_COLUMNS; ++col)
      tqhelp_screen_put(col, row, character, attribute);
}

int tqhelp_screen_get(int col, int row) {
  if (!tqhelp::pc_screen().started || !on_screen(col, row)) return -1;
  const std::uint8_t* cell =
      screen_cell_address(static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(row));
  // The character is the first byte of a cell and the attribute the second: 'A' (0x41) in
  // attribute 0x1F gives 0x1F41.
  return cell[0] | cell[1] << 8;
}

void tqhelp_screen_cursor(int col, int row) {
  if (!tqhelp::pc_screen().started || !on_screen(col, row)) return;
  cursor_set(static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(row));
}

void tqhelp_screen_cursor_shape(int shape) {
  if (!tqhelp::pc_screen().started) return;
  // The mode's own underline is the shape saved at the start; the block
  // runs from its top line to the underline's last.
  std::uint16_t underline = video_state.cursor_shape_saved & ~CURSOR_OFF_BIT;
  switch (shape) {
    case TQHELP_CURSOR_HIDDEN:
      cursor_hide();
      return;
    case TQHELP_CURSOR_UNDERLINE:
      video_state.cursor_shape_current = underline;
      break;
    case TQHELP_CURSOR_BLOCK:
      video_state.cursor_shape_current = underline & 0x00FF;
      break;
    default:
      // An unknown shape leaves before cursor_show, so it does not make a hidden cursor visible.
      return;
  }
  cursor_show();
}

int tqhelp_screen_event(tqhelp_event* event) {
  if (event == nullptr) return TQHELP_E_INVALID;
  if (!tqhelp::pc_screen().started || tqhelp::pc_screen().window_open || tqhelp::screen_lost())
    return TQHELP_E_NO_TERMINAL;
  // The pointer is shown for the wait alone, so the host draws and reads cells between events
  // without it.
  show_pointer();
  input_state.input_event();
  hide_pointer();
  std::memset(event, 0, sizeof *event);
  switch (input_state.event_kind) {
    case EV_LEFT_RELEASE:
      event->kind = TQHELP_EVENT_LEFT_CLICK;
      break;
    case EV_RIGHT_RELEASE:
      event->kind = TQHELP_EVENT_RIGHT_CLICK;
      break;
    case EV_MIDDLE_RELEASE:
      event->kind = TQHELP_EVENT_MIDDLE_CLICK;
      break;
    default:
      // Whatever is not a button release counts as a key. A terminal lost during the wait
      // therefore arrives as Esc, and the next call reports TQHELP_E_NO_TERMINAL.
      event->kind = TQHELP_EVENT_KEY;
      event->key = input_state.key_code;
      return 0;
  }
  event->col = input_state.mouse_col;
  event->row = input_state.mouse_row;
  return 0;
}

}  // extern "C"
