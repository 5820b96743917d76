/*
 * Checks the status line and the error box by reading back characters and attributes from the
 * scripted screen. The status line is inspected after the call returns, but message_box returns
 * only when the box is closed again, so its look is checked from an input hook that runs while it
 * waits. The hook then supplies the event that closes the box, and the test compares the screen
 * with a snapshot taken before.
 */
#include <string>
#include <vector>

#include "screen/input.h"
#include "screen/message.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "tests/screen/screen_fixture.h"

using namespace platform;
using namespace screen;

namespace {

// Gives each test distinct attributes for normal text, highlighted text and the box.
// screen_library_reset sets them back to 0, so a test that resets must assign the ones it needs
// again.
class ScreenMessage : public ScreenTest {
 protected:
  ScreenMessage() {
    message_state.status_attr = 0x31;
    message_state.status_attr_hi = 0x3F;
    message_state.msgbox_attr = 0x4E;
  }
};

// The text as it should appear: tildes switch the highlight and take up no column.
std::string visible(const std::string& marked) {
  std::string s;
  for (char c : marked)
    if (c != '~') s += c;
  return s;
}

TEST_F(ScreenMessage, HostStatusLineHighlightsTheKeys) {
  const char* text = " Press ~F1~ to get started        ~F10~ to quit program. . .";
  status_line(text);
  std::string shown = visible(text);
  // The row is 80 columns, so the padding of 24 blanks expected below holds only for 56 visible
  // characters.
  ASSERT_EQ(shown.size(), 56u);
  EXPECT_EQ(pc.row_text(24), shown + std::string(24, ' '));
  EXPECT_EQ(pc.row_text(24, 7, 8), "F1");
  EXPECT_EQ(pc.row_text(24, 32, 34), "F10");
  std::vector<std::uint8_t> want(80, 0x31);
  for (int c : {7, 8, 32, 33, 34}) want[static_cast<std::size_t>(c)] = 0x3F;
  EXPECT_EQ(pc.row_attributes(24), want) << pc.describe_row(24);
}

// A mark that is never closed runs on through the padding: in "ab~cd" columns 2 to 79 are lit,
// blanks included. In the long text 70 letters leave room for 10 of the 15 marked ones, and the
// rest is dropped.
TEST_F(ScreenMessage, StatusLineMarkingAndLength) {
  const std::string long_text = std::string(70, 'a') + "~" + std::string(15, 'b') + "~" + "ccc";
  const struct {
    const char* name;
    std::string text;
    std::string row;
    int hi_from, hi_to;  // the highlighted columns, inclusive (none when from > to)
  } cases[] = {
      {"empty", "", std::string(80, ' '), 1, 0},
      {"one tilde lights the rest of the row", "ab~cd", "abcd" + std::string(76, ' '), 2, 79},
      {"a tilde as the last character", "abc~", "abc" + std::string(77, ' '), 3, 79},
      {"more than 80 visible characters", long_text, std::string(70, 'a') + std::string(10, 'b'), 70, 79},
      {"exactly 80, a tilde after them is not read", std::string(80, 'z') + "~", std::string(80, 'z'), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old pattern makes sure that the blanks after a short text are really written, not just
    // left from before.
    pc.fill_pattern();
    status_line(c.text.c_str());
    EXPECT_EQ(pc.row_text(24), c.row);
    std::vector<std::uint8_t> want(80, 0x31);
    for (int i = c.hi_from; i <= c.hi_to; ++i) want[static_cast<std::size_t>(i)] = 0x3F;
    EXPECT_EQ(pc.row_attributes(24), want) << pc.describe_row(24);
    EXPECT_NE(pc.cell(0, 23).attribute, 0x31) << "only row 24 is written";
  }
}

TEST_F(ScreenMessage, StatusLineKeepsThePointerDiscipline) {
  input_init();
  // Drops the calls made by input_init, so the log holds only what status_line does: the pointer
  // is away while the row is drawn.
  pc.clear_log();
  status_line("x");
  EXPECT_EQ(pc.driver_log(), (std::vector<std::string>{"hide", "show"}));
}

// The geometry of a box while it waits, looked at from the input hook.
struct BoxShape {
  // Column where the text starts, and the width kept for it, which can exceed the message length.
  int x, w;
};

// Must run while the box is on screen, with a snapshot from before it opened. The frame covers
// rows 9 to 12, message and prompt take rows 10 and 11, and the shadow falls on row 13 and the
// column right of the frame.
void expect_box(const ScriptedPlatform& pc, const std::vector<std::uint8_t>& before,
                const std::string& message, BoxShape b) {
  // One blank on the left and two on the right: text at 27 with width 25 puts the frame at columns
  // 25 and 54.
  const int left = b.x - 2, right = b.x + b.w + 2;
  EXPECT_EQ(pc.cell(left, 9), (CellValue{0xC9, 0x4E}));
  EXPECT_EQ(pc.cell(right, 9), (CellValue{0xBB, 0x4E}));
  EXPECT_EQ(pc.cell(left, 12), (CellValue{0xC8, 0x4E}));
  EXPECT_EQ(pc.cell(right, 12), (CellValue{0xBC, 0x4E}));
  EXPECT_EQ(pc.row_text(9, left, left + 9), "\xC9\xCD ERROR \xCD");
  EXPECT_EQ(pc.row_text(10, b.x, b.x + static_cast<int>(message.size()) - 1), message);
  EXPECT_EQ(pc.row_text(11, b.x, b.x + 17), "press any key. . .");
  // 0xCE is 0x4E with bit 7 set, the blink bit.
  EXPECT_EQ(pc.row_attributes(11, b.x, b.x + 17), std::vector<std::uint8_t>(18, 0xCE));
  EXPECT_EQ(pc.cell(b.x - 1, 10), (CellValue{' ', 0x4E})) << "one blank column after the frame line";
  // A row takes 160 bytes, character and attribute for each of 80 cells. The shadow keeps the old
  // character and changes only its attribute to 0x08.
  auto old = [&](int x, int y) { return before[static_cast<std::size_t>(y * 160 + x * 2)]; };
  for (int y = 10; y <= 13; ++y) EXPECT_EQ(pc.cell(right + 1, y), (CellValue{old(right + 1, y), 0x08})) << y;
  for (int x = left + 1; x <= right + 1; ++x) EXPECT_EQ(pc.cell(x, 13), (CellValue{old(x, 13), 0x08})) << x;
  // The shadow is shifted by one cell, so the cell right of the top corner and the one below the
  // left corner keep their old attribute.
  EXPECT_EQ(pc.cell(right + 1, 9).attribute, before[static_cast<std::size_t>(9 * 160 + (right + 1) * 2 + 1)]);
  EXPECT_EQ(pc.cell(left, 13).attribute, before[static_cast<std::size_t>(13 * 160 + left * 2 + 1)]);
}

// The width is the visible length but at least 18, the length of the prompt. The frame adds 5
// columns and is centred, rounding down: width 18 makes 23, (80 - 23) / 2 = 28 is the left edge,
// and the text starts at 30.
TEST_F(ScreenMessage, BoxGeometryForLongAndShortMessages) {
  const struct {
    const char* message;
    BoxShape box;
  } cases[] = {
      {"Could not open help file.", {27, 25}},
      {"Short", {30, 18}},
      {"", {30, 18}},
      {"Seventeen chars!!", {30, 18}},
      {"Exactly eighteen!!", {30, 18}},
      {"~Nineteen~ characters", {30, 19}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    screen_library_reset();
    message_state.status_attr = 0x31;
    message_state.msgbox_attr = 0x4E;
    pc.fill_pattern();
    pc.set_cursor(3, 4);
    pc.set_cursor_shape(0x0607);
    // Needed so that the box has a shape to put back; the shape log below expects 0x0607 as its
    // last entry.
    cursor_save_shape();
    pc.clear_log();
    const std::vector<std::uint8_t> before = pc.snapshot();
    bool looked = false;
    pc.set_input_hook([&](ScriptedPlatform& p) {
      // The hook can run more than once during a wait. The guard keeps a second Esc from being
      // queued, which would upset the check that no key is left.
      if (looked) return;
      looked = true;
      expect_box(p, before, visible(c.message), c.box);
      EXPECT_EQ(p.teletype_log(), (std::vector<TeletypeCall>{{0x07, 0, 0}}))
          << "the beep comes before the wait";
      p.key(bios_key::ESC);
    });
    message_box(c.message);
    EXPECT_TRUE(looked);
    EXPECT_EQ(pc.keys_waiting(), 0u) << "the closing key is taken";
    EXPECT_EQ(pc.snapshot(), before);
    EXPECT_EQ(pc.cursor_col(), 3);
    EXPECT_EQ(pc.cursor_row(), 4);
    // The first entry is the saved shape with the bit added that hides the cursor, the second
    // brings it back.
    EXPECT_EQ(pc.cursor_shape_log(), (std::vector<std::uint16_t>{0x2607, 0x0607}));
    EXPECT_EQ(windows_state.window_count, 0);
  }
}

TEST_F(ScreenMessage, CouldNotOpenFrameColumnsAndMessageAttributes) {
  message_state.msgbox_attr = 0xCE;  // a blinking attribute shows that normal text clears bit 7
  bool looked = false;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    if (looked) return;
    looked = true;
    EXPECT_EQ(p.cell(25, 9).character, 0xC9);
    EXPECT_EQ(p.cell(54, 9).character, 0xBB);
    EXPECT_EQ(p.cell(24, 9).attribute, 0) << "nothing left of column 25";
    EXPECT_EQ(p.row_text(10, 27, 51), "Could not open help file.");
    // The marked word starts after the 10 characters of "Could not ", so places 10 to 13 keep bit
    // 7 and the others lose it: 0xCE becomes 0x4E.
    std::vector<std::uint8_t> want(25, 0x4E);
    for (int i = 10; i < 14; ++i) want[static_cast<std::size_t>(i)] = 0xCE;
    EXPECT_EQ(p.row_attributes(10, 27, 51), want) << p.describe_row(10);
    EXPECT_EQ(p.row_text(10, 52, 53), "  ");
    EXPECT_EQ(p.cell(55, 10).attribute, 0x08);
    // The screen was not filled with a pattern, so attribute 0 means untouched: the shadow is one
    // column wide.
    EXPECT_EQ(p.cell(56, 10).attribute, 0);
    p.key(bios_key::ENTER);
  });
  pc.clear_log();
  message_box("Could not ~open~ help file.");  // the marked word blinks
  EXPECT_TRUE(looked);
}

// Of the 80 visible characters 74 remain, 70 m and 4 n. With 5 columns for frame and blanks the
// box is 79 wide, from column 0 to 78, which leaves column 79 for the shadow.
TEST_F(ScreenMessage, OverlongMessageIsCutToTheWidestBoxThatFits) {
  const std::string message = "~" + std::string(70, 'm') + "~" + std::string(10, 'n');
  pc.fill_pattern();
  const std::vector<std::uint8_t> before = pc.snapshot();
  bool looked = false;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    if (looked) return;
    looked = true;
    EXPECT_EQ(p.cell(0, 9).character, 0xC9);
    EXPECT_EQ(p.cell(78, 9).character, 0xBB);
    EXPECT_EQ(p.row_text(10, 0, 78), "\xBA " + std::string(70, 'm') + "nnnn  \xBA");
    EXPECT_EQ(p.cell(79, 10).attribute, 0x08);
    EXPECT_EQ(p.cell(79, 13).attribute, 0x08);
    EXPECT_EQ(p.cell(0, 13), (CellValue{before[13 * 160], before[13 * 160 + 1]}));
    p.key(bios_key::ESC);
  });
  message_box(message.c_str());
  EXPECT_TRUE(looked);
  EXPECT_EQ(pc.snapshot(), before);
}

// Without a closing tilde the blinking lasts to the end of the message. The 9 characters are
// shorter than the least width, so the text starts at column 30.
TEST_F(ScreenMessage, HighlightedStretchBlinksAndTheRestDoesNot) {
  bool looked = false;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    if (looked) return;
    looked = true;
    EXPECT_EQ(p.row_text(10, 30, 38), "Not found");
    std::vector<std::uint8_t> want{0x4E, 0x4E, 0x4E, 0x4E, 0xCE, 0xCE, 0xCE, 0xCE, 0xCE};
    EXPECT_EQ(p.row_attributes(10, 30, 38), want) << p.describe_row(10);
    p.key(bios_key::ESC);
  });
  message_box("Not ~found");
  EXPECT_TRUE(looked);
}

TEST_F(ScreenMessage, AnyEventClosesTheBox) {
  const struct {
    const char* name;
    bool zone;
    std::function<void(ScriptedPlatform&)> act;
  } cases[] = {
      {"a key", false, [](ScriptedPlatform& p) { p.key_now(bios_key::ascii('q')); }},
      {"a right click", false, [](ScriptedPlatform& p) { p.click(MOUSE_RIGHT, 0, 0); }},
      {"a held zone press", true, [](ScriptedPlatform& p) { p.press_now(MOUSE_LEFT, 70, 4); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen_library_reset();
    message_state.msgbox_attr = 0x4E;
    // Each case needs its own platform, because the zone press is never released and the button
    // would still be down in the next case.
    ScriptedPlatform fresh;
    input_init();
    if (c.zone) input_set_scroll_zone(70, 3);
    fresh.fill_pattern();
    const std::vector<std::uint8_t> before = fresh.snapshot();
    int waits = 0;
    fresh.set_input_hook([&](ScriptedPlatform& p) {
      // Acts on the first call only, so a single event has to be enough to close the box.
      if (waits++ == 0) c.act(p);
    });
    message_box("Closed by anything");
    EXPECT_EQ(fresh.snapshot(), before);
    EXPECT_EQ(windows_state.window_count, 0);
    EXPECT_TRUE(fresh.mouse_cursor_visible());
  }
}

TEST_F(ScreenMessage, BoxHidesFirstAndShowsLast) {
  input_init();
  pc.set_cursor_shape(0x0607);
  cursor_save_shape();
  pc.key(bios_key::ESC);
  pc.clear_log();
  message_box("Hello");
  std::vector<std::string> driver = pc.driver_log();
  // front() and back() must not be called on an empty vector, so the test stops here if the driver
  // was never called.
  ASSERT_FALSE(driver.empty());
  EXPECT_EQ(driver.front(), "hide");
  EXPECT_EQ(driver.back(), "show");
  EXPECT_TRUE(pc.mouse_cursor_visible());
  EXPECT_EQ(input_state.pointer_visible, 1);
  // The pointer and then the cursor are hidden before anything is drawn,
  // and both are shown again after the close, the cursor last.
  const std::vector<PlatformCall>& calls = pc.calls();
  // The driver log cannot show how pointer and cursor calls interleave, so the order between them
  // is read from the full call list. The size is checked first because the entries are indexed.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0].text(), "hide");
  EXPECT_EQ(calls[1].text(), "cursor shape 2607");
  EXPECT_EQ(calls.back().text(), "cursor shape 0607");
}

}  // namespace
