#include "screen/library_reset.h"

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/video.h"
#include "screen/windows.h"

void screen_library_reset() {
  for (WindowRecord& w : window_stack) {
    delete[] w.saved_cells;
    w = WindowRecord{};
  }
  window_count = 0;
  window_overflow = 0;
  delete[] saved_screen.cells;
  saved_screen = SavedScreen{nullptr, 0, 0};

  screen_segment = COLOUR_SEGMENT;
  cursor_col = 0;
  cursor_row = 0;
  cursor_shape_saved = 0;
  cursor_shape_current = 0;
  beep_enabled = 1;

  status_attr = 0;
  status_attr_hi = 0;
  msgbox_attr = 0;

  event_kind = EV_KEY;
  mouse_col = 0;
  mouse_row = 0;
  key_code = 0;
  wheel_steps = 0;
  mouse_present = 0;
  pointer_visible = 0;
  zone_col = 0;
  zone_row = 0;
  release_x = 0;
  release_y = 0;
  input_event = wait_event_keyboard;
}
