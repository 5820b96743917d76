/*
 * Runs the cell, cursor and beep routines against the text screen of the scripted PC. Each test
 * sets up `pc`, calls a routine and reads back the screen bytes, the shared `video_state` or the
 * log of service calls. The memory segment is chosen by video_detect, so a case that changes the
 * mode resets the library, sets the mode and detects again, in that order. Tests of exact call
 * sequences clear the log after their own setup.
 */
#include <cstring>
#include <functional>
#include <vector>

#include "screen/input.h"
#include "screen/video.h"
#include "tests/screen/screen_fixture.h"

using namespace platform;
using namespace screen;

namespace {

using ScreenVideo = ScreenTest;

TEST_F(ScreenVideo, RowOffsetsAreRowTimes160) {
  // A row is 80 cells of two bytes, character then attribute, so row 24 starts at byte 3840.
  for (int y = 0; y < 25; ++y) EXPECT_EQ(row_offset[y], y * 160) << y;
}

TEST_F(ScreenVideo, ModeSevenSelectsMonochromeMemoryAndEveryOtherModeColour) {
  const struct {
    std::uint8_t mode;
    std::uint16_t segment;
  } cases[] = {{7, 0xB000}, {3, 0xB800}, {2, 0xB800}, {0, 0xB800}, {0x13, 0xB800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // The PC and the library outlive one case. Four cases expect B800h, so without the reset a
    // detection that did nothing could pass on the value left by the case before.
    screen_library_reset();
    pc.set_video_mode(c.mode);
    video_detect();
    EXPECT_EQ(video_state.screen_segment, c.segment);
  }
}

TEST_F(ScreenVideo, InModeSevenTheCellsGoToMonochromeMemoryOnly) {
  pc.set_video_mode(7);
  video_detect();
  screen_clear(0x07);
  // Byte 3998 is 24 * 160 + 79 * 2, the character of the bottom right cell, so the clear is seen
  // to reach the end of the screen.
  EXPECT_EQ(screen_memory(MONO_SEGMENT)[3998], ' ');
  EXPECT_EQ(screen_memory(MONO_SEGMENT)[3999], 0x07);
  for (int i = 0; i < SCREEN_BYTES; ++i) ASSERT_EQ(screen_memory(COLOUR_SEGMENT)[i], 0) << i;
}

TEST_F(ScreenVideo, PutCellWritesItsOneCellOfTheMemoryInUse) {
  const struct {
    std::uint8_t mode;
    std::uint16_t segment, other;
    std::uint16_t col, row;
  } cases[] = {
      {3, COLOUR_SEGMENT, MONO_SEGMENT, 0, 0},
      {3, COLOUR_SEGMENT, MONO_SEGMENT, 79, 24},
      {7, MONO_SEGMENT, COLOUR_SEGMENT, 41, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " at " << c.col << "," << c.row);
    screen_library_reset();
    pc.set_video_mode(c.mode);
    video_detect();
    pc.fill_pattern();
    std::vector<std::uint8_t> expected(screen_memory(c.segment), screen_memory(c.segment) + SCREEN_BYTES);
    // The memory not in use is copied rather than taken to be zero, because an earlier case may
    // have left its pattern there.
    const std::vector<std::uint8_t> other(screen_memory(c.other), screen_memory(c.other) + SCREEN_BYTES);
    // Column 41 of row 12 lies at bytes 2002 and 2003. The whole screen is compared afterwards, so
    // a write to a neighbouring cell fails as well as a missing one.
    expected[c.row * 160 + c.col * 2] = 0xDB;
    expected[c.row * 160 + c.col * 2 + 1] = 0x9E;
    screen_put_cell(c.col, c.row, 0xDB, 0x9E);
    EXPECT_EQ(std::vector<std::uint8_t>(screen_memory(c.segment), screen_memory(c.segment) + SCREEN_BYTES),
              expected);
    EXPECT_EQ(std::vector<std::uint8_t>(screen_memory(c.other), screen_memory(c.other) + SCREEN_BYTES),
              other);
  }
}

TEST_F(ScreenVideo, SavedRectangleHoldsItsCellsInRowOrderAndRestoresInPlace) {
  const struct {
    const char* name;
    std::uint16_t left, top, right, bottom;
  } cases[] = {
      {"one cell", 40, 12, 40, 12},
      {"partial", 5, 3, 9, 6},
      {"bottom right corner", 70, 20, 79, 24},
      {"full screen", 0, 0, 79, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc.fill_pattern();
    const std::vector<std::uint8_t> before = pc.snapshot();
    // All four bounds are inclusive: columns 5 to 9 and rows 3 to 6 make 5 by 4, or 20 cells. The
    // caller owns the buffer and must make it that large.
    const int width = c.right - c.left + 1;
    std::vector<Cell> buffer(static_cast<std::size_t>(width) * (c.bottom - c.top + 1));
    screen_save_rect(c.left, c.top, c.right, c.bottom, buffer.data());
    for (int y = c.top; y <= c.bottom; ++y)
      for (int x = c.left; x <= c.right; ++x) {
        // Cells are packed by the width of the rectangle, not of the screen. In the partial case
        // column 6 of row 4 is at index (4 - 3) * 5 + 1 = 6.
        const Cell& got = buffer[(y - c.top) * width + (x - c.left)];
        ASSERT_EQ(got.character, before[y * 160 + x * 2]) << x << "," << y;
        ASSERT_EQ(got.attribute, before[y * 160 + x * 2 + 1]) << x << "," << y;
      }

    // With the whole screen overwritten, a cell the restore misses stays '#', and a cell restored
    // outside the rectangle shows as well.
    pc.fill('#', 0x99);
    screen_restore_rect(c.left, c.top, c.right, c.bottom, buffer.data());
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x) {
        bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        CellValue want =
            inside ? CellValue{before[y * 160 + x * 2], before[y * 160 + x * 2 + 1]} : CellValue{'#', 0x99};
        ASSERT_EQ(pc.cell(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(ScreenVideo, ClearBlanksEveryCellAndLeavesTheCursor) {
  pc.fill_pattern();
  pc.set_cursor(12, 7);
  screen_clear(0x1F);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(pc.cell(x, y), (CellValue{' ', 0x1F})) << x << "," << y;
  EXPECT_TRUE(pc.cursor_position_log().empty());
  EXPECT_EQ(pc.cursor_col(), 12);
  EXPECT_EQ(pc.cursor_row(), 7);
  // The test moved the cursor on the PC without telling the library, so these values show that
  // screen_clear read the position back.
  EXPECT_EQ(video_state.cursor_col, 12);
  EXPECT_EQ(video_state.cursor_row, 7);
}

TEST_F(ScreenVideo, CursorSetUsesPageZeroAndTheLowBytes) {
  // 105h is cut to 5 and 20Ah to 10; the first value in the logged call is the page.
  cursor_set(0x105, 0x20A);
  EXPECT_EQ(pc.cursor_position_log(), (std::vector<CursorPositionCall>{{0, 5, 10}}));
  pc.set_cursor(33, 22);
  cursor_get();
  EXPECT_EQ(video_state.cursor_col, 33);
  EXPECT_EQ(video_state.cursor_row, 22);
}

TEST_F(ScreenVideo, HiddenCursorComesFromTheSavedShapeAndShowBringsBackTheCurrent) {
  pc.set_cursor_shape(0x0607);
  cursor_save_shape();
  EXPECT_EQ(video_state.cursor_shape_saved, 0x0607);
  EXPECT_EQ(video_state.cursor_shape_current, 0x0607);
  cursor_hide();
  cursor_hide();
  // 2607h is 0607h with bit 13 set, the bit by which the BIOS hides a text cursor. The second hide
  // gives the same shape because it starts from the saved shape, not from what is on screen.
  EXPECT_EQ(pc.cursor_shape(), 0x2607);
  cursor_show();
  EXPECT_EQ(pc.cursor_shape(), 0x0607);

  // A caller's own current shape is what show gives; hiding still derives
  // from the saved one, and restoring gives the saved one back.
  video_state.cursor_shape_current = 0x0007;
  cursor_hide();
  cursor_show();
  cursor_restore_shape();
  EXPECT_EQ(video_state.cursor_shape_current, 0x0607);
  EXPECT_EQ(video_state.cursor_shape_saved, 0x0607);
  // The six calls are hide, hide, show, then hide, show, restore. Saving the shape only reads it
  // and so adds no entry.
  EXPECT_EQ(pc.cursor_shape_log(),
            (std::vector<std::uint16_t>{0x2607, 0x2607, 0x0607, 0x2607, 0x0007, 0x0607}));
}

TEST_F(ScreenVideo, BeepSoundsOnlyWhileEnabledIsExactlyOne) {
  const struct {
    std::uint16_t enabled;
    // The whole word is compared with 1: 0101h has a low byte of 1 and still gives silence.
    bool sounds;
  } cases[] = {{1, true}, {0, false}, {2, false}, {0xFFFF, false}, {0x0101, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enabled);
    pc.clear_log();
    video_state.beep_enabled = c.enabled;
    beep();
    const std::vector<TeletypeCall> bell{{0x07, 0, 0}};
    EXPECT_EQ(pc.teletype_log(), c.sounds ? bell : std::vector<TeletypeCall>{});
  }
}

// Every routine that touches screen cells hides the pointer first and shows
// it at its end, whatever its state was before.
TEST_F(ScreenVideo, CellRoutinesHideThePointerFirstAndShowItLast) {
  Cell buffer[4];
  const struct {
    const char* name;
    std::function<void()> run;
  } routines[] = {
      {"screen_save_rect", [&] { screen_save_rect(0, 0, 3, 0, buffer); }},
      {"screen_restore_rect", [&] { screen_restore_rect(0, 0, 3, 0, buffer); }},
      {"screen_clear", [] { screen_clear(0x1F); }},
  };
  // The pointer has to be set up before any routine can hide it; clearing the log then drops the
  // calls made by the setup.
  input_init();
  for (const auto& r : routines) {
    SCOPED_TRACE(r.name);
    pc.clear_log();
    r.run();
    EXPECT_EQ(pc.driver_log(), (std::vector<std::string>{"hide", "show"}));
    EXPECT_TRUE(pc.mouse_cursor_visible());

    hide_pointer();
    pc.clear_log();
    r.run();
    // No second hide may be sent. The driver counts hides, so two of them followed by one show
    // would leave the pointer invisible.
    EXPECT_EQ(pc.driver_log(), std::vector<std::string>{"show"});
    EXPECT_EQ(input_state.pointer_visible, 1);
  }
}

}  // namespace
