/*
 * Exercises the window stack, the frame drawing and the whole-screen save, mostly by comparing
 * snapshots of screen memory taken before and after. Opening a window stores the cells and the
 * cursor position it will disturb, and closing puts back those of the newest window, so windows
 * must be closed in reverse order. The tests place the cursor directly on `pc`, so the library can
 * know the position only by reading it. Screens are filled with a pattern first, which makes a
 * cell restored to the wrong place visible.
 */
#include <string>
#include <vector>

#include "screen/input.h"
#include "screen/windows.h"
#include "tests/screen/screen_fixture.h"

using namespace platform;
using namespace screen;

namespace {

using ScreenWindows = ScreenTest;

// The top row of a frame as one string of character bytes.
std::string top_row(const ScriptedPlatform& pc, int row, int left, int right) {
  return pc.row_text(row, left, right);
}

// CDh is the double horizontal line of the PC character set; the count is in cells.
std::string frame_line(int cd_count) { return std::string(static_cast<std::size_t>(cd_count), '\xCD'); }

TEST_F(ScreenWindows, OpenAndCloseLeaveEveryCellAndTheCursorAsTheyWere) {
  const struct {
    const char* name;
    // The shadow is 0 or 1 and is added to the right and bottom edges. In the edge case 78 + 1 and
    // 23 + 1 give column 79 and row 24, the last ones on the screen.
    std::uint16_t left, top, right, bottom, shadow;
    const char* title;
  } cases[] = {
      {"plain", 10, 5, 30, 10, 0, ""},          {"shadow and title", 10, 5, 30, 10, 1, "Index"},
      {"smallest", 0, 0, 2, 2, 0, ""},          {"shadow at the edge", 60, 15, 78, 23, 1, "~Edge~"},
      {"whole screen", 0, 0, 79, 24, 0, "All"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc.fill_pattern();
    pc.set_cursor(33, 17);
    const std::vector<std::uint8_t> before = pc.snapshot();

    window_open(c.left, c.top, c.right, c.bottom, 0x4E, c.shadow, c.title);
    EXPECT_EQ(windows_state.window_count, 1);
    EXPECT_EQ(pc.cell(c.left, c.top), (CellValue{0xC9, 0x4E}));
    const WindowRecord& w = windows_state.window_stack[0];
    // The record's bounds take in the shadow, 30 + 1 = 31 in the second case. If they stopped at
    // the frame, closing would leave the darkened cells behind.
    EXPECT_EQ(w.right_col, c.right + c.shadow);
    EXPECT_EQ(w.bottom_row, c.bottom + c.shadow);
    EXPECT_EQ(w.saved_col, 33);
    EXPECT_EQ(w.saved_row, 17);

    pc.set_cursor(1, 1);  // the program moves the cursor meanwhile
    window_close();
    EXPECT_EQ(windows_state.window_count, 0);
    EXPECT_EQ(pc.snapshot(), before);
    EXPECT_EQ(pc.cursor_col(), 33);
    EXPECT_EQ(pc.cursor_row(), 17);
  }
}

TEST_F(ScreenWindows, OverlappingWindowsClosedInReverseOrderGiveBackTheScreen) {
  pc.fill_pattern();
  pc.set_cursor(4, 20);
  const std::vector<std::uint8_t> before = pc.snapshot();
  window_open(10, 4, 40, 14, 0x1E, 1, "First");
  // Taken with the first window already open. The second covers columns 30 to 40 of it and part of
  // its shadow, so closing the second must bring back that frame, not the pattern.
  const std::vector<std::uint8_t> with_first = pc.snapshot();
  // A different position before each opening shows that every window keeps its own cursor.
  pc.set_cursor(50, 2);
  window_open(30, 8, 60, 18, 0x4F, 1, "Second");
  EXPECT_EQ(windows_state.window_count, 2);
  EXPECT_EQ(pc.cell(30, 8).character, 0xC9);

  window_close();
  EXPECT_EQ(pc.snapshot(), with_first);
  EXPECT_EQ(pc.cursor_col(), 50);
  EXPECT_EQ(pc.cursor_row(), 2);
  window_close();
  EXPECT_EQ(pc.snapshot(), before);
  EXPECT_EQ(pc.cursor_col(), 4);
  EXPECT_EQ(pc.cursor_row(), 20);
  EXPECT_EQ(windows_state.window_count, 0);
}

TEST_F(ScreenWindows, SmallestMessageBoxTopRow) {
  frame_draw(28, 9, 50, 12, 0x4E, 1, "ERROR");
  // Columns 28 to 50 are 23 cells: corner, one line, blank, five letters, blank, 13 lines and
  // corner.
  EXPECT_EQ(top_row(pc, 9, 28, 50), "\xC9\xCD ERROR " + frame_line(13) + "\xBB");
  EXPECT_EQ(pc.row_attributes(9, 28, 50), std::vector<std::uint8_t>(23, 0x4E));
}

TEST_F(ScreenWindows, TitlesInTheTopBorder) {
  // A frame of width 10: six cells for the title after C9h, CDh and a blank.
  const struct {
    // An empty title gets no blanks at all. A title of six letters fills the space and loses its
    // closing blank, and a longer one is cut there. A tilde takes no cell, so "A~B~C" needs three
    // and leaves two for the line. A lone tilde still counts as a title, hence its two blanks with
    // nothing between them.
    const char* title;
    std::string row;
  } cases[] = {
      {"", std::string("\xC9").append(frame_line(8)) + "\xBB"},
      {"ABCDE", "\xC9\xCD ABCDE \xBB"},
      {"ABCDEF", "\xC9\xCD ABCDEF\xBB"},
      {"ABCDEFGHIJ", "\xC9\xCD ABCDEF\xBB"},
      {"A~B~C", "\xC9\xCD ABC " + frame_line(2) + "\xBB"},
      {"~AB~CDEF", "\xC9\xCD ABCDEF\xBB"},
      {"ABCDEF~", "\xC9\xCD ABCDEF\xBB"},
      {"~", "\xC9\xCD  " + frame_line(5) + "\xBB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    pc.fill_pattern();
    frame_draw(10, 2, 19, 5, 0x74, 0, c.title);
    EXPECT_EQ(top_row(pc, 2, 10, 19), c.row);
    // The colour is the same across the row, so tildes in the title do not change it.
    EXPECT_EQ(pc.row_attributes(2, 10, 19), std::vector<std::uint8_t>(10, 0x74));
    // The pattern gives these two neighbours the attributes AAh and B5h, so 74h could come only
    // from the frame.
    EXPECT_NE(pc.cell(9, 2).attribute, 0x74) << "nothing left of the frame";
    EXPECT_NE(pc.cell(20, 2).attribute, 0x74) << "nothing right of the frame";
  }
}

TEST_F(ScreenWindows, FrameSidesInteriorBottomAndShadow) {
  pc.fill_pattern();
  const std::vector<std::uint8_t> before = pc.snapshot();
  auto old = [&](int x, int y) { return CellValue{before[y * 160 + x * 2], before[y * 160 + x * 2 + 1]}; };
  frame_draw(10, 5, 20, 9, 0x70, 1, "");

  for (int y = 6; y <= 8; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(pc.row_text(y, 10, 20), std::string("\xBA").append(9, ' ') + "\xBA");
    EXPECT_EQ(pc.row_attributes(y, 10, 20), std::vector<std::uint8_t>(11, 0x70));
  }
  EXPECT_EQ(pc.row_text(9, 10, 20), std::string("\xC8").append(frame_line(9)) + "\xBC");
  EXPECT_EQ(pc.row_attributes(9, 10, 20), std::vector<std::uint8_t>(11, 0x70));

  std::vector<std::pair<int, int>> shadow;
  // The shadow lies one cell right and one down: column 21 beside rows 6 to 9, then row 10 from
  // column 11. The corner at 21,10 is in the second loop only. Shadowed cells keep their character
  // and change just the attribute.
  for (int y = 6; y <= 9; ++y) shadow.push_back({21, y});
  for (int x = 11; x <= 21; ++x) shadow.push_back({x, 10});
  for (auto [x, y] : shadow) {
    SCOPED_TRACE(testing::Message() << "shadow " << x << "," << y);
    EXPECT_EQ(pc.cell(x, y), (CellValue{old(x, y).character, 0x08}));
  }
  // These cells border the frame and its shadow, including the two ends where the shadow starts
  // one cell late, at 21,5 and 10,10.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{21, 5}, {10, 10}, {22, 7}, {15, 11}, {9, 10}}) {
    SCOPED_TRACE(testing::Message() << "untouched " << x << "," << y);
    EXPECT_EQ(pc.cell(x, y), old(x, y));
  }
}

TEST_F(ScreenWindows, WithoutShadowNothingOutsideTheFrameChanges) {
  pc.fill_pattern();
  const std::vector<std::uint8_t> before = pc.snapshot();
  frame_draw(10, 5, 20, 9, 0x70, 0, "T");
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) {
      if (x >= 10 && x <= 20 && y >= 5 && y <= 9) continue;
      ASSERT_EQ(pc.cell(x, y), (CellValue{before[y * 160 + x * 2], before[y * 160 + x * 2 + 1]}))
          << x << "," << y;
    }
}

TEST_F(ScreenWindows, FrameDrawRefreshesTheCursorVariablesWithoutMovingIt) {
  pc.set_cursor(44, 3);
  frame_draw(0, 0, 5, 5, 0x70, 0, "");
  EXPECT_EQ(video_state.cursor_col, 44);
  EXPECT_EQ(video_state.cursor_row, 3);
  // No position call was made, so 44 and 3 were read from the PC and not written to it.
  EXPECT_TRUE(pc.cursor_position_log().empty());
}

TEST_F(ScreenWindows, WholeScreenSaveClearsAndRestoreGivesScreenAndCursorBack) {
  pc.fill_pattern();
  pc.set_cursor(5, 6);
  const std::vector<std::uint8_t> before = pc.snapshot();
  screen_save_all(0x1F);
  // A non-null pointer marks a held copy of the screen; the restore is expected to set it back to
  // null.
  ASSERT_NE(windows_state.saved_screen.cells, nullptr);
  EXPECT_EQ(pc.cell(0, 0), (CellValue{' ', 0x1F}));
  EXPECT_EQ(pc.cell(79, 24), (CellValue{' ', 0x1F}));
  EXPECT_EQ(windows_state.saved_screen.col, 5);
  EXPECT_EQ(windows_state.saved_screen.row, 6);

  pc.fill('x', 0x47);
  // The cursor moves after the save, so the restore has to use the position kept with the cells
  // and not the latest one.
  cursor_set(70, 20);
  screen_restore_all();
  EXPECT_EQ(pc.snapshot(), before);
  EXPECT_EQ(pc.cursor_col(), 5);
  EXPECT_EQ(pc.cursor_row(), 6);
  EXPECT_EQ(windows_state.saved_screen.cells, nullptr);
}

TEST_F(ScreenWindows, OpenAndCloseKeepThePointerDiscipline) {
  input_init();
  pc.clear_log();
  window_open(10, 5, 20, 9, 0x70, 1, "T");
  // One pair belongs to saving the cells underneath and one to drawing the frame. Closing only
  // puts cells back and needs a single pair.
  EXPECT_EQ(pc.driver_log(), (std::vector<std::string>{"hide", "show", "hide", "show"}));
  pc.clear_log();
  window_close();
  EXPECT_EQ(pc.driver_log(), (std::vector<std::string>{"hide", "show"}));
  EXPECT_TRUE(pc.mouse_cursor_visible());
}

TEST_F(ScreenWindows, ThirtyFirstWindowOpensNothingAndItsCloseDoesNothing) {
  pc.fill_pattern();
  const std::vector<std::uint8_t> before = pc.snapshot();
  std::vector<std::vector<std::uint8_t>> screens;
  for (int i = 0; i < MAX_WINDOWS; ++i) {
    // Entry i is the screen just before window i opens. Each window is 11 columns wide and one
    // column further right than the last, so they all overlap their neighbours.
    screens.push_back(pc.snapshot());
    window_open(static_cast<std::uint16_t>(i), 0, static_cast<std::uint16_t>(i + 10), 5, 0x70, 0, "");
  }
  const std::vector<std::uint8_t> with_thirty = pc.snapshot();
  window_open(40, 10, 60, 20, 0x4E, 1, "Extra");
  EXPECT_EQ(pc.snapshot(), with_thirty);
  EXPECT_EQ(windows_state.window_count, MAX_WINDOWS);

  window_close();  // pairs with the extra window
  EXPECT_EQ(pc.snapshot(), with_thirty);
  // The count stays at the limit through both the refused opening and its close, yet the next
  // close must remove a real window. Refused openings therefore have to be remembered apart from
  // window_count.
  EXPECT_EQ(windows_state.window_count, MAX_WINDOWS);
  for (int i = MAX_WINDOWS - 1; i >= 0; --i) {
    window_close();
    ASSERT_EQ(pc.snapshot(), screens[static_cast<std::size_t>(i)]) << "after closing window " << i;
  }
  EXPECT_EQ(pc.snapshot(), before);
}

TEST_F(ScreenWindows, CloseWithNoWindowOpenDoesNothing) {
  pc.fill_pattern();
  const std::vector<std::uint8_t> before = pc.snapshot();
  window_close();
  // With the stack empty the count must stay at 0 and not wrap or go negative, and no stored
  // cursor may be applied.
  EXPECT_EQ(windows_state.window_count, 0);
  EXPECT_EQ(pc.snapshot(), before);
  EXPECT_TRUE(pc.cursor_position_log().empty());
}

}  // namespace
