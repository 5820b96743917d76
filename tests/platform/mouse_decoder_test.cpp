#include "platform/terminal/mouse_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace platform;

namespace {

MouseReport sgr(const std::string& params, char final_byte) {
  MouseReport r{};
  EXPECT_TRUE(mouse_parse_sgr(params.data(), params.size(), final_byte, &r)) << params;
  return r;
}

MouseState fresh() {
  MouseState s;
  mouse_state_reset(s);
  return s;
}

TEST(MouseDecoder, ParsesSgrReports) {
  MouseReport r = sgr("2;80;25", 'm');
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.x, 80);
  EXPECT_EQ(r.y, 25);
  EXPECT_TRUE(r.release);
  EXPECT_FALSE(sgr("32;1;1", 'M').release);
  const char* bad[] = {"", "0;1", "0;1;2;3", "0;;2", "a;1;2", "0;1;2;", "99999999;1;1"};
  for (const char* p : bad) {
    SCOPED_TRACE(p);
    MouseReport ignored;
    EXPECT_FALSE(mouse_parse_sgr(p, std::strlen(p), 'M', &ignored));
  }
  MouseReport ignored;
  EXPECT_FALSE(mouse_parse_sgr("0;1;1", 5, 'x', &ignored));
}

// xterm numbers left 0, middle 1, right 2; the PC left 0, right 1, middle 2.
TEST(MouseDecoder, PressAndReleaseOfEachButton) {
  struct Case {
    int xterm_button;
    int pc_button;
  };
  for (Case c : {Case{0, 0}, Case{1, 2}, Case{2, 1}}) {
    SCOPED_TRACE(c.xterm_button);
    MouseState s = fresh();
    std::string b = std::to_string(c.xterm_button);
    mouse_apply_report(s, sgr(b + ";11;6", 'M'));
    EXPECT_EQ(s.buttons, 1u << c.pc_button);
    MouseButtonData press = mouse_take_press_data(s, static_cast<std::uint16_t>(c.pc_button));
    EXPECT_EQ(press.state, 1u << c.pc_button);
    EXPECT_EQ(press.count, 1);
    EXPECT_EQ(press.x, 80);  // column 10, 8 units a cell
    EXPECT_EQ(press.y, 40);  // row 5
    // The other buttons saw nothing.
    for (std::uint16_t other = 0; other < 3; ++other)
      if (other != c.pc_button) {
        EXPECT_EQ(mouse_take_press_data(s, other).count, 0);
      }

    mouse_apply_report(s, sgr(b + ";21;7", 'm'));
    EXPECT_EQ(s.buttons, 0);
    MouseButtonData rel = mouse_take_release_data(s, static_cast<std::uint16_t>(c.pc_button));
    EXPECT_EQ(rel.state, 0);
    EXPECT_EQ(rel.count, 1);
    EXPECT_EQ(rel.x, 160);
    EXPECT_EQ(rel.y, 48);
    // Asking again: the count restarted, the position stays.
    rel = mouse_take_release_data(s, static_cast<std::uint16_t>(c.pc_button));
    EXPECT_EQ(rel.count, 0);
    EXPECT_EQ(rel.x, 160);
    EXPECT_EQ(mouse_take_press_data(s, static_cast<std::uint16_t>(c.pc_button)).count, 0);
  }
}

TEST(MouseDecoder, CountsEveryPressUntilAsked) {
  MouseState s = fresh();
  for (int i = 1; i <= 3; ++i) {
    mouse_apply_report(s, sgr("0;" + std::to_string(i) + ";1", 'M'));
    mouse_apply_report(s, sgr("0;" + std::to_string(i) + ";1", 'm'));
  }
  MouseButtonData d = mouse_take_release_data(s, 0);
  EXPECT_EQ(d.count, 3);
  EXPECT_EQ(d.x, 16);  // the last release, column 2
  EXPECT_EQ(mouse_take_press_data(s, 0).count, 3);
}

TEST(MouseDecoder, MotionMovesThePointerOnly) {
  MouseState s = fresh();
  mouse_apply_report(s, sgr("0;5;5", 'M'));
  // Motion with the left button down (32), with none (35), with Ctrl (48).
  for (const char* motion : {"32;30;10", "35;40;12", "48;41;12"}) {
    SCOPED_TRACE(motion);
    mouse_apply_report(s, sgr(motion, 'M'));
    EXPECT_EQ(s.buttons, 1);
  }
  EXPECT_EQ(s.x, 320);
  EXPECT_EQ(s.y, 88);
  MouseButtonData press = mouse_take_press_data(s, 0);
  EXPECT_EQ(press.count, 1);
  EXPECT_EQ(press.x, 32);  // where it was pressed, not where it went
}

TEST(MouseDecoder, ModifiersKeepTheButton) {
  MouseState s = fresh();
  mouse_apply_report(s, sgr("18;3;3", 'M'));  // Ctrl + right
  EXPECT_EQ(s.buttons, 2);
  mouse_apply_report(s, sgr("6;3;3", 'm'));  // Shift + right
  EXPECT_EQ(mouse_take_release_data(s, 1).count, 1);
}

TEST(MouseDecoder, WheelStepsAreCountedAndExtraButtonsAreNotButtons) {
  MouseState s = fresh();
  // Up (64), down (65), sideways (66, 67), with Shift (68), extra buttons.
  for (const char* r : {"65;2;2", "65;2;2", "64;2;2", "66;2;2", "67;2;2", "69;2;2", "128;2;2", "129;2;2"})
    mouse_apply_report(s, sgr(r, 'M'));
  EXPECT_EQ(s.buttons, 0);
  for (std::uint16_t b = 0; b < 3; ++b) EXPECT_EQ(mouse_take_press_data(s, b).count, 0);
  EXPECT_EQ(mouse_take_wheel_steps(s), 2) << "two down and one up, Shift included";
  EXPECT_EQ(mouse_take_wheel_steps(s), 0) << "asking restarts the count";
  // The legacy form: 64 + 32, and up a hundred times.
  mouse_apply_report(s, mouse_report_from_legacy(32 + 65, 32 + 3, 32 + 3));
  EXPECT_EQ(mouse_take_wheel_steps(s), 1);
  for (int i = 0; i < 100; ++i) mouse_apply_report(s, mouse_report_from_legacy(32 + 64, 32 + 3, 32 + 3));
  EXPECT_EQ(mouse_take_wheel_steps(s), -100);
}

// A terminal larger than 80 x 25 reports cells beyond the PC screen: they
// make no press, release, motion or wheel step; a release there only lets
// the button go up, so that it does not stay held.
TEST(MouseDecoder, ReportsOutsideTheScreenAreIgnored) {
  struct Case {
    int x, y;
    bool on_screen;
  };
  const Case cases[] = {{1, 1, true},  {80, 25, true},    {81, 25, false}, {80, 26, false}, {0, 5, false},
                        {5, 0, false}, {500, 300, false}, {40, 99, false}, {-32, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    MouseState s = fresh();
    mouse_apply_report(s, MouseReport{0, c.x, c.y, false});
    mouse_apply_report(s, MouseReport{32, c.x, c.y, false});
    mouse_apply_report(s, MouseReport{65, c.x, c.y, false});
    mouse_apply_report(s, MouseReport{0, c.x, c.y, true});
    MouseButtonData press = mouse_take_press_data(s, 0);
    MouseButtonData release = mouse_take_release_data(s, 0);
    EXPECT_EQ(press.count, c.on_screen ? 1 : 0);
    EXPECT_EQ(release.count, c.on_screen ? 1 : 0);
    EXPECT_EQ(mouse_take_wheel_steps(s), c.on_screen ? 1 : 0);
    if (c.on_screen) {
      EXPECT_EQ(release.x, (c.x - 1) * 8);
      EXPECT_EQ(release.y, (c.y - 1) * 8);
    } else {
      EXPECT_EQ(s.x, 320) << "the pointer did not move";
      EXPECT_EQ(s.y, 96);
    }
  }
  // Pressed on the screen, released beyond it (SGR, and the legacy release
  // that names no button): the button is up, and no release is counted.
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "SGR");
    MouseState s = fresh();
    mouse_apply_report(s, sgr("0;71;5", 'M'));
    if (legacy)
      mouse_apply_report(s, mouse_report_from_legacy(32 + 3, 32 + 100, 32 + 5));
    else
      mouse_apply_report(s, sgr("0;100;5", 'm'));
    EXPECT_EQ(s.buttons, 0);
    EXPECT_EQ(mouse_take_release_data(s, 0).count, 0);
    EXPECT_EQ(mouse_take_press_data(s, 0).state, 0);
  }
}

// A press and its release that arrive before the program asks: the next
// press query still sees the button down, once a press; a release query
// forgets presses that no press query saw.
TEST(MouseDecoder, APressSeenDownOnceThoughReleasedBeforeTheQuery) {
  MouseState s = fresh();
  mouse_apply_report(s, sgr("0;71;7", 'M'));
  mouse_apply_report(s, sgr("0;71;7", 'm'));
  EXPECT_EQ(s.buttons, 0);
  MouseButtonData d = mouse_take_press_data(s, 0);
  EXPECT_EQ(d.state, 1);
  EXPECT_EQ(d.count, 1);
  EXPECT_EQ(d.x, 560);
  EXPECT_EQ(d.y, 48);
  EXPECT_EQ(mouse_take_press_data(s, 0).state, 0) << "seen once";
  EXPECT_EQ(mouse_take_release_data(s, 0).count, 1);

  // Two quick clicks: two queries see the button down.
  for (int i = 0; i < 2; ++i) {
    mouse_apply_report(s, sgr("0;71;7", 'M'));
    mouse_apply_report(s, sgr("0;71;7", 'm'));
  }
  EXPECT_EQ(mouse_take_press_data(s, 0).state, 1);
  EXPECT_EQ(mouse_take_press_data(s, 0).state, 1);
  EXPECT_EQ(mouse_take_press_data(s, 0).state, 0);

  // A press held while queried is seen once as it is, not again after it
  // is let go.
  mouse_apply_report(s, sgr("0;71;7", 'M'));
  EXPECT_EQ(mouse_take_press_data(s, 0).state, 1);
  mouse_apply_report(s, sgr("0;71;7", 'm'));
  EXPECT_EQ(mouse_take_press_data(s, 0).state, 0);

  // A click already taken by a release query is over.
  mouse_take_release_data(s, 0);
  mouse_apply_report(s, sgr("0;71;7", 'M'));
  mouse_apply_report(s, sgr("0;71;7", 'm'));
  EXPECT_EQ(mouse_take_release_data(s, 0).count, 1);
  EXPECT_EQ(mouse_take_press_data(s, 0).state, 0);

  // Only the button asked about: a quick right click leaves the left up.
  mouse_apply_report(s, sgr("2;71;7", 'M'));
  mouse_apply_report(s, sgr("2;71;7", 'm'));
  EXPECT_EQ(mouse_take_press_data(s, 0).state, 0);
  EXPECT_EQ(mouse_take_press_data(s, 1).state, 2);
}

TEST(MouseDecoder, LegacyReports) {
  MouseState s = fresh();
  // Press of the right button (2) at 10,4, then the nameless release (3).
  mouse_apply_report(s, mouse_report_from_legacy(32 + 2, 32 + 10, 32 + 4));
  EXPECT_EQ(s.buttons, 2);
  MouseReport up = mouse_report_from_legacy(32 + 3, 32 + 12, 32 + 4);
  EXPECT_TRUE(up.release);
  mouse_apply_report(s, up);
  EXPECT_EQ(s.buttons, 0);
  MouseButtonData d = mouse_take_release_data(s, 1);
  EXPECT_EQ(d.count, 1);
  EXPECT_EQ(d.x, 88);
  EXPECT_EQ(mouse_take_release_data(s, 0).count, 0);
  // Motion with no button (35) is not a release.
  EXPECT_FALSE(mouse_report_from_legacy(32 + 35, 40, 40).release);
}

TEST(MouseDecoder, ResetAndButtonsBeyondThree) {
  MouseState s = fresh();
  mouse_apply_report(s, sgr("0;3;3", 'M'));
  MouseButtonData none = mouse_take_press_data(s, 3);
  EXPECT_EQ(none.state, 1);
  EXPECT_EQ(none.count, 0);
  mouse_state_reset(s);
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(mouse_take_press_data(s, 0).count, 0);
  EXPECT_EQ(s.x, 320);
  EXPECT_EQ(s.y, 96);
}

}  // namespace
