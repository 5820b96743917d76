#include "screen/library_reset.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "tests/screen/screen_fixture.h"

using namespace platform;
using namespace screen;

namespace {

using ScreenLibraryReset = ScreenTest;

// Everything a run can change goes back to its start value, and the buffers
// of open windows and of a saved screen are released (the leak checker of
// the sanitizer build sees any that are not).
TEST_F(ScreenLibraryReset, GivesBackTheStartState) {
  pc.set_video_mode(7);
  pc.set_cursor(9, 9);
  video_detect();
  cursor_save_shape();
  input_init();
  input_set_scroll_zone(70, 3);
  message_state.status_attr = 0x31;
  message_state.status_attr_hi = 0x3F;
  message_state.msgbox_attr = 0x4E;
  video_state.beep_enabled = 0;
  screen_save_all(0x1F);
  window_open(1, 1, 10, 10, 0x70, 1, "A");
  window_open(2, 2, 12, 12, 0x70, 0, "B");
  for (int i = 0; i < MAX_WINDOWS; ++i) window_open(0, 0, 5, 5, 0x70, 0, "");
  pc.click(MOUSE_MIDDLE, 40, 20);
  input_state.input_event();

  screen_library_reset();
  EXPECT_EQ(video_state.screen_segment, 0xB800);
  EXPECT_EQ(video_state.cursor_col, 0);
  EXPECT_EQ(video_state.cursor_row, 0);
  EXPECT_EQ(video_state.cursor_shape_saved, 0);
  EXPECT_EQ(video_state.cursor_shape_current, 0);
  EXPECT_EQ(video_state.beep_enabled, 1);
  EXPECT_EQ(message_state.status_attr, 0);
  EXPECT_EQ(message_state.status_attr_hi, 0);
  EXPECT_EQ(message_state.msgbox_attr, 0);
  EXPECT_EQ(windows_state.window_count, 0);
  EXPECT_EQ(windows_state.window_overflow, 0);
  for (const WindowRecord& w : windows_state.window_stack) EXPECT_EQ(w.saved_cells, nullptr);
  EXPECT_EQ(windows_state.saved_screen.cells, nullptr);
  EXPECT_EQ(input_state.event_kind, EV_KEY);
  EXPECT_EQ(input_state.mouse_col, 0);
  EXPECT_EQ(input_state.mouse_row, 0);
  EXPECT_EQ(input_state.key_code, 0);
  EXPECT_EQ(input_state.mouse_present, 0);
  EXPECT_EQ(input_state.pointer_visible, 0);
  EXPECT_EQ(input_state.zone_col, 0);
  EXPECT_EQ(input_state.zone_row, 0);
  EXPECT_EQ(input_state.input_event, &wait_event_keyboard);

  // And the library works from there as after a fresh start.
  window_open(0, 0, 4, 4, 0x70, 0, "");
  EXPECT_EQ(windows_state.window_count, 1);
  window_close();
  EXPECT_EQ(windows_state.window_count, 0);
}

}  // namespace
