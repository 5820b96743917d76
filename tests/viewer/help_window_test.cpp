// The help window's keys and mouse actions and the scroll and cursor state
// they change.
#include <gtest/gtest.h>

#include <optional>

#include "screen/input.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"
#include "viewer/page_display.h"

using namespace platform;
using namespace screen;

namespace {

class HelpWindowTest : public ViewerTest {
 protected:
  // Puts a mark into the text area; a redraw wipes it out.
  void mark() { pc.set_cell(40, 12, '#', 0x07); }
  bool redrawn() const { return pc.cell(40, 12).character != '#'; }
  void expect_state(int top, int line, int col, int row) {
    EXPECT_EQ(win().top_line, top);
    EXPECT_EQ(win().cursor_line, line);
    EXPECT_EQ(win().help_cursor_col, col);
    EXPECT_EQ(win().help_cursor_row, row);
    EXPECT_EQ(pc.cursor_col(), col);
    EXPECT_EQ(pc.cursor_row(), row);
    EXPECT_EQ(text_row(4), "Line " + std::to_string(top));
  }
};

TEST_F(HelpWindowTest, PageDownAndUpOnAFiftyLinePage) {
  open_window(numbered_page("Long", 50));
  EXPECT_EQ(win().last_line, 49);
  key(KEY_DOWN);  // the cursor on row 5 keeps its place on the screen
  for (int want : {16, 32, 34}) {
    SCOPED_TRACE("page down to " + std::to_string(want));
    key(KEY_PGDN);
    expect_state(want, want + 1, 11, 5);
  }
  mark();
  key(KEY_PGDN);
  EXPECT_FALSE(redrawn()) << "page down at the end must not even redraw";
  expect_state(34, 35, 11, 5);
  EXPECT_EQ(text_row(19), "Line 49");
  for (int want : {18, 2, 0}) {
    SCOPED_TRACE("page up to " + std::to_string(want));
    key(KEY_PGUP);
    expect_state(want, want + 1, 11, 5);
  }
  mark();
  key(KEY_PGUP);
  EXPECT_FALSE(redrawn());
  expect_state(0, 1, 11, 5);
}

TEST_F(HelpWindowTest, PageDownOnShortPages) {
  {
    SCOPED_TRACE("20 lines");
    open_window(numbered_page("", 20));
    key(KEY_DOWN);
    key(KEY_DOWN);
    key(KEY_PGDN);
    expect_state(4, 6, 11, 6);
    EXPECT_EQ(text_row(19), "Line 19");
  }
  {
    SCOPED_TRACE("17 lines: one line below the window");
    open_window(numbered_page("", 17));
    mark();
    key(KEY_PGDN);
    mouse(EV_ZONE_HOLD, 70, 2);  // the page-down arrow
    EXPECT_FALSE(redrawn());
    expect_state(0, 0, 11, 4);
    EXPECT_EQ(pc.pause_log(), std::vector<std::uint16_t>{172});
    mouse(EV_ZONE_HOLD, 70, 3);  // the line-down arrow brings it in
    expect_state(1, 1, 11, 4);
    EXPECT_EQ(pc.pause_log(), (std::vector<std::uint16_t>{172, 88}));
    mouse(EV_ZONE_HOLD, 70, 3);
    expect_state(1, 1, 11, 4);
    EXPECT_EQ(pc.pause_log(), (std::vector<std::uint16_t>{172, 88})) << "no pause without a scroll";
  }
}

TEST_F(HelpWindowTest, ScrollArrowsMoveTheTextUnderAStillCursor) {
  open_window(numbered_page("", 50));
  key(KEY_DOWN);
  struct Hold {
    std::uint16_t offset;
    int top;
    std::vector<std::uint16_t> pauses;
  };
  const std::vector<Hold> holds = {
      {0, 0, {}},     // up at the top: nothing, no pause
      {1, 0, {172}},  // page up at the top: a pause all the same
      {3, 1, {88}},  {3, 2, {88}},  {2, 18, {172}},
      {0, 17, {88}}, {1, 1, {172}}, {4, 1, {}},  // the row below the arrows
  };
  for (const Hold& h : holds) {
    SCOPED_TRACE("arrow " + std::to_string(h.offset) + " to top " + std::to_string(h.top));
    pc.clear_log();
    EXPECT_FALSE(mouse(EV_ZONE_HOLD, 70, h.offset));
    expect_state(h.top, h.top + 1, 11, 5);
    EXPECT_EQ(pc.pause_log(), h.pauses);
  }
}

// Each wheel step scrolls three lines as the line arrows do, as far as the
// page goes, without a pause.
TEST_F(HelpWindowTest, TheWheelScrollsThreeLinesAStep) {
  open_window(numbered_page("", 50));  // the last top line is 34
  key(KEY_DOWN);
  struct Turn {
    int steps;
    int top;
  };
  const Turn turns[] = {{-1, 0}, {1, 3},  {2, 9},   {-1, 6},  {8, 30},
                        {2, 34}, {1, 34}, {-20, 0}, {11, 33}, {-32767, 0}};
  for (const Turn& t : turns) {
    SCOPED_TRACE("steps " + std::to_string(t.steps) + " to top " + std::to_string(t.top));
    pc.clear_log();
    mark();
    int before = win().top_line;
    input_state.wheel_steps = static_cast<std::int16_t>(t.steps);
    EXPECT_FALSE(mouse(EV_WHEEL, 40, 12));
    expect_state(t.top, t.top + 1, 11, 5);
    EXPECT_EQ(redrawn(), before != t.top) << "a redraw only when the text moved";
    EXPECT_TRUE(pc.pause_log().empty());
  }
  // A page that fits the window does not move.
  open_window(numbered_page("", 16));
  input_state.wheel_steps = 1;
  mouse(EV_WHEEL, 40, 12);
  expect_state(0, 0, 11, 4);
}

TEST_F(HelpWindowTest, UpAndDownMoveTheCursorAndScrollAtTheEdges) {
  open_window(numbered_page("", 20));
  mark();
  key(KEY_UP);
  EXPECT_FALSE(redrawn());
  expect_state(0, 0, 11, 4);
  for (int i = 0; i < 15; ++i) key(KEY_DOWN);
  expect_state(0, 15, 11, 19);
  EXPECT_FALSE(redrawn()) << "moving the cursor does not redraw";
  key(KEY_DOWN);
  expect_state(1, 16, 11, 19);
  for (int i = 0; i < 3; ++i) key(KEY_DOWN);
  expect_state(4, 19, 11, 19);
  key(KEY_DOWN);  // on the last line
  expect_state(4, 19, 11, 19);
  for (int i = 0; i < 15; ++i) key(KEY_UP);
  expect_state(4, 4, 11, 4);
  key(KEY_UP);
  expect_state(3, 3, 11, 4);
}

TEST_F(HelpWindowTest, LeftRightHomeAndTheWrapAtTheRightEdge) {
  open_window(numbered_page("", 20));
  key(KEY_LEFT);
  expect_state(0, 0, 11, 4);
  key(KEY_RIGHT);
  key(KEY_RIGHT);
  expect_state(0, 0, 13, 4);
  key(KEY_LEFT);
  expect_state(0, 0, 12, 4);
  key(KEY_HOME);
  expect_state(0, 0, 11, 4);

  // Right at column 67 on row 10 goes to the next line's start.
  for (int i = 0; i < 6; ++i) key(KEY_DOWN);
  for (int i = 0; i < 56; ++i) key(KEY_RIGHT);
  expect_state(0, 6, 67, 10);
  key(KEY_RIGHT);
  expect_state(0, 7, 11, 11);

  // On row 19 the text scrolls by a line instead.
  for (int i = 0; i < 8; ++i) key(KEY_DOWN);
  for (int i = 0; i < 56; ++i) key(KEY_RIGHT);
  expect_state(0, 15, 67, 19);
  key(KEY_RIGHT);
  expect_state(1, 16, 11, 19);

  // On the last line nothing happens.
  for (int i = 0; i < 3; ++i) key(KEY_DOWN);
  for (int i = 0; i < 56; ++i) key(KEY_RIGHT);
  expect_state(4, 19, 67, 19);
  key(KEY_RIGHT);
  expect_state(4, 19, 67, 19);
}

TEST_F(HelpWindowTest, EndGoesToTheLastCellOfTheLine) {
  const std::vector<std::pair<std::string, int>> lines = {
      {"Hello", 15},
      {"", 11},
      {"    ab", 16},  // a space run of 4, then two letters
      {letters(70), 69},
      {"\x9D"
       "ab\x9C\xE1\x01\xE1",
       13},                               // style codes take no cell, a glyph takes one
      {std::string(70, ' ') + "ab", 69},  // wider than the text area by a space run: kept inside it
  };
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i].first;
  open_window(page("", text));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    key(KEY_END);
    EXPECT_EQ(win().help_cursor_col, lines[i].second);
    EXPECT_EQ(win().help_cursor_row, 4 + static_cast<int>(i));
    EXPECT_EQ(pc.cursor_col(), lines[i].second);
    key(KEY_HOME);
    key(KEY_DOWN);
  }
}

TEST_F(HelpWindowTest, PageCommandsAndThePreviousPage) {
  std::string source;
  for (int i = 0; i < 9; ++i) source += numbered_page("Page " + std::to_string(i), 30);
  open_window(source);
  auto expect_page = [&](int current, int previous) {
    EXPECT_EQ(win().current_page, current);
    EXPECT_EQ(win().previous_page, previous);
    EXPECT_EQ(pc.row_text(2, 10, 15), "Page " + std::to_string(current));
    expect_state(0, 0, 11, 4);  // always from the first line
  };
  key(KEY_ALT_F1);  // both numbers are 0 at first
  expect_page(0, 0);
  key(KEY_CTRL_PGDN);  // nothing before page 0
  expect_page(0, 0);
  for (int i = 1; i <= 7; ++i) key(KEY_CTRL_PGUP);
  expect_page(7, 6);
  key(KEY_PGDN);
  key(KEY_F1);
  expect_page(0, 7);
  key(KEY_CTRL_PGDN);  // leaves the previous page as it is
  expect_page(0, 7);
  key(KEY_PGDN);
  key(KEY_ALT_F1);
  expect_page(7, 0);
  key(KEY_ALT_F1);
  expect_page(0, 7);
  key(KEY_ALT_F1);
  key(KEY_CTRL_PGUP);
  expect_page(8, 7);
  key(KEY_CTRL_PGUP);  // the last page
  expect_page(8, 7);
  key(KEY_CTRL_PGDN);
  expect_page(7, 8);
  key(KEY_PGDN);
  key(KEY_F1);  // F1 on page 0 loads it again
  key(KEY_PGDN);
  key(KEY_F1);
  expect_page(0, 0);
}

// Opened on a given page, as a program asks for help on one of its own
// screens: the window runs until Esc, gives the screen back cell for cell
// and tells the page it showed last.
TEST_F(HelpWindowTest, OpenedOnAGivenPageItReturnsThePageShownLast) {
  std::string path =
      write_file(compile(numbered_page("Zero", 3) + numbered_page("One", 3) + numbered_page("Two", 3)));
  struct Case {
    const char* name;
    std::uint16_t page;
    std::vector<std::uint16_t> keys;
    std::string title;  // on show at the opening
    std::uint16_t last;
    std::uint16_t previous;
  };
  const Case cases[] = {
      {"Esc at once", 2, {bios_key::ESC}, "Two", 2, 0},
      {"on to the page after", 1, {bios_key::CTRL_PGUP, bios_key::ESC}, "One", 2, 1},
      {"back with Alt+F1", 1, {bios_key::ALT_F1, bios_key::ESC}, "One", 0, 1},
      {"the page it is on", 0, {bios_key::CTRL_PGUP, bios_key::CTRL_PGDN, bios_key::ESC}, "Zero", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(load(path), tqview::LOAD_OK);
    pc.fill_pattern();
    std::vector<std::uint8_t> before = pc.snapshot();
    std::string shown;
    pc.set_input_hook([&](ScriptedPlatform& p) {
      if (!shown.empty()) return;  // the keys are in: a further wait is a fault
      shown = p.row_text(2, 10, 10 + static_cast<int>(c.title.size()) - 1);
      for (std::uint16_t k : c.keys) p.key(k);
    });
    std::optional<std::uint16_t> last;
    try {
      last = win().help_window_at(c.page);
    } catch (const ScriptExhausted& e) {
      ADD_FAILURE() << "the window did not close: " << e.what();
    }
    pc.set_input_hook(nullptr);
    EXPECT_EQ(shown, c.title);
    EXPECT_EQ(last, std::optional<std::uint16_t>{c.last});
    EXPECT_EQ(win().current_page, c.last);
    EXPECT_EQ(win().previous_page, c.previous);
    EXPECT_EQ(pc.snapshot(), before);
    EXPECT_EQ(win().window_buffer, nullptr);
  }
}

TEST_F(HelpWindowTest, APageBeyondTheFileOpensNoWindow) {
  ASSERT_EQ(load(write_file(compile(numbered_page("Zero", 3) + numbered_page("One", 3)))), tqview::LOAD_OK);
  pc.fill_pattern();
  std::vector<std::uint8_t> before = pc.snapshot();
  pc.clear_log();
  for (std::uint16_t page : {2, 0xFFFF}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(win().help_window_at(page), std::nullopt);
    EXPECT_TRUE(pc.calls().empty()) << pc.calls().front().text();
    EXPECT_EQ(pc.snapshot(), before);
    EXPECT_EQ(win().current_page, 0);
    EXPECT_EQ(win().previous_page, 0);
  }
}

TEST_F(HelpWindowTest, PageChangesReadThePageFromTheFileEachTime) {
  std::vector<std::uint8_t> file = compile(page("Only", "before"));
  std::string path = write_file(file);
  ASSERT_EQ(load(path), tqview::LOAD_OK);
  win().display.draw_help_frame();
  win().load_page();
  EXPECT_EQ(text_row(4), "before");
  // Change the file under the open viewer: F1 shows the new text.
  std::size_t at = page_text_offset(file, 0);
  std::memcpy(file.data() + at, "after!", 6);
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, static_cast<long>(at), SEEK_SET);
  std::fwrite("after!", 1, 6, f);
  std::fclose(f);
  key(KEY_F1);
  EXPECT_EQ(text_row(4), "after!");
}

TEST_F(HelpWindowTest, MouseButtonsAndTheStatusLine) {
  open_window(numbered_page("Zero", 30) + numbered_page("One", 30));
  key(KEY_CTRL_PGUP);
  // Clicks that do nothing: columns 68 and 69 of the text area, the frame,
  // the title, the arrows (their release), the status line beside its words.
  for (auto [col, row] : std::vector<std::pair<int, int>>{{68, 8},
                                                          {69, 8},
                                                          {6, 10},
                                                          {71, 10},
                                                          {20, 2},
                                                          {70, 3},
                                                          {70, 6},
                                                          {10, 5},
                                                          {33, 24},
                                                          {40, 24},
                                                          {51, 24},
                                                          {58, 24}}) {
    SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
    pc.clear_log();
    mark();
    EXPECT_FALSE(mouse(EV_LEFT_RELEASE, col, row));
    EXPECT_FALSE(redrawn());
    EXPECT_TRUE(pc.cursor_position_log().empty());
    EXPECT_EQ(win().current_page, 1);
  }
  EXPECT_FALSE(mouse(EV_LEFT_RELEASE, 52, 24));  // ALT+F1
  EXPECT_EQ(win().current_page, 0);
  EXPECT_FALSE(mouse(EV_LEFT_RELEASE, 57, 24));
  EXPECT_EQ(win().current_page, 1);
  EXPECT_FALSE(mouse(EV_MIDDLE_RELEASE, 50, 15));  // page 0
  EXPECT_EQ(win().current_page, 0);
  EXPECT_EQ(win().previous_page, 1);
  EXPECT_TRUE(mouse(EV_LEFT_RELEASE, 34, 24));  // ESCape
  EXPECT_TRUE(mouse(EV_LEFT_RELEASE, 39, 24));
  EXPECT_TRUE(mouse(EV_RIGHT_RELEASE, 0, 0));
  EXPECT_TRUE(mouse(EV_RIGHT_RELEASE, 40, 12));
  EXPECT_TRUE(key(KEY_ESC));
  EXPECT_FALSE(key(KEY_F10));  // not a key of the window
  EXPECT_FALSE(key('a'));
}

TEST_F(HelpWindowTest, AClickInTheTextAreaMovesTheCursor) {
  open_window(numbered_page("", 30));
  key(KEY_PGDN);
  mouse(EV_LEFT_RELEASE, 67, 19);
  expect_state(14, 29, 67, 19);
  mouse(EV_LEFT_RELEASE, 11, 4);
  expect_state(14, 14, 11, 4);
}

}  // namespace
