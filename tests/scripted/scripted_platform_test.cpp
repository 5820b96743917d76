// The scripted PC behaves as the real services do, so that tests on it mean
// something: a driver's counters and positions, the BIOS buffer, the
// script's pace, and the guarantees against a hanging test.
#include "tests/scripted/scripted_platform.h"

#include <gtest/gtest.h>

using namespace platform;

// The inner object is destroyed first, so each destructor puts back exactly what its own
// constructor replaced: inner gives way to outer, and outer to the back end the test started with.
TEST(ScriptedPlatform, InstallsItselfAndPutsBackThePreviousBackEnd) {
  PlatformBackend* before = platform_backend();
  {
    ScriptedPlatform outer;
    EXPECT_EQ(platform_backend(), &outer);
    {
      ScriptedPlatform inner;
      EXPECT_EQ(platform_backend(), &inner);
    }
    EXPECT_EQ(platform_backend(), &outer);
  }
  EXPECT_EQ(platform_backend(), before);
}

TEST(ScriptedPlatform, ModeSevenShowsTheMonochromeMemory) {
  ScriptedPlatform pc;
  // Both screen memories are written directly while the PC is in colour mode 3. The mode change
  // further down copies nothing; it only selects which of the two memories cell() reads.
  screen_memory(COLOUR_SEGMENT)[0] = 'C';
  screen_memory(MONO_SEGMENT)[0] = 'M';
  EXPECT_EQ(pc.cell(0, 0).character, 'C');
  pc.set_video_mode(7);
  EXPECT_EQ(video_get_mode(), 7);
  EXPECT_EQ(pc.shown_segment(), MONO_SEGMENT);
  EXPECT_EQ(pc.cell(0, 0).character, 'M');
}

TEST(ScriptedPlatform, RowHelpersShowTextAndAttributes) {
  ScriptedPlatform pc;
  pc.fill(' ', 0x1F);
  pc.set_cell(2, 3, 'H', 0x4E);
  pc.set_cell(3, 3, 0x01, 0x4E);
  // Both ends of the column range count, so 1 to 4 gives four cells: blank, H, 01h, blank.
  // row_text keeps the byte 01h as it is, while describe_row below turns it into a dot.
  EXPECT_EQ(pc.row_text(3, 1, 4), " H\x01 ");
  EXPECT_EQ(pc.row_attributes(3, 1, 4), (std::vector<std::uint8_t>{0x1F, 0x4E, 0x4E, 0x1F}));
  std::string d = pc.describe_row(3);
  // Of the three blanks after the colon, one belongs to the label and two are columns 0 and 1.
  EXPECT_NE(d.find("text:   H. "), std::string::npos) << d;
  EXPECT_NE(d.find("attr: 1F1F4E4E1F"), std::string::npos) << d;
}

TEST(ScriptedPlatform, FillPatternMakesEveryCellDifferent) {
  ScriptedPlatform pc;
  pc.fill_pattern();
  std::vector<std::uint8_t> s = pc.snapshot();
  std::vector<bool> seen(65536);
  for (int i = 0; i < SCREEN_CELLS; ++i) {
    // Character and attribute join into one 16-bit value, for example 41h with 1Fh gives 411Fh, so
    // one flag for each of the 65536 values is enough to find a repeated pair.
    int v = s[i * 2] << 8 | s[i * 2 + 1];
    ASSERT_FALSE(seen[v]) << "cell " << i;
    seen[v] = true;
  }
}

TEST(ScriptedPlatform, CursorServicesKeepAndRecordPositionAndShape) {
  ScriptedPlatform pc;
  pc.set_cursor(5, 6);
  pc.set_cursor_shape(0x0B0C);
  CursorInfo c = video_read_cursor(0);
  EXPECT_EQ(c.col, 5);
  EXPECT_EQ(c.row, 6);
  EXPECT_EQ(c.shape, 0x0B0C);
  video_set_cursor_position(0, 10, 20);
  video_set_cursor_position(1, 30, 2);  // another page: the shown cursor stays
  video_set_cursor_shape(0x2607);
  EXPECT_EQ(pc.cursor_col(), 10);
  EXPECT_EQ(pc.cursor_row(), 20);
  EXPECT_EQ(pc.cursor_shape(), 0x2607);
  // The call for page 1 is in the log although it left the shown cursor at 10,20: the log keeps
  // what was asked, not what took effect.
  EXPECT_EQ(pc.cursor_position_log(), (std::vector<CursorPositionCall>{{0, 10, 20}, {1, 30, 2}}));
  // Shape 0B0Ch is absent because it was set through the test's own set-up method, and only calls
  // made by the program are recorded.
  EXPECT_EQ(pc.cursor_shape_log(), std::vector<std::uint16_t>{0x2607});
}

TEST(ScriptedPlatform, TeletypeAndPausesAreRecordedNotPerformed) {
  ScriptedPlatform pc;
  video_teletype(7, 0, 0);
  timer_pause(172);
  timer_pause(88);
  EXPECT_EQ(pc.teletype_log(), (std::vector<TeletypeCall>{{7, 0, 0}}));
  EXPECT_EQ(pc.pause_log(), (std::vector<std::uint16_t>{172, 88}));
}

// A program can tell a null vector by its address and an IRET by its first byte, CFh. ResetFails
// looks just like Present up to that point, with E9h as first byte, and differs only in the reset
// status.
TEST(ScriptedPlatform, VectorAndResetForEachDriverForm) {
  struct Case {
    MouseDriver driver;
    bool null_vector;
    std::uint8_t first_byte;
    std::uint16_t reset_status;
  };
  const Case cases[] = {
      {MouseDriver::Present, false, 0xE9, 0xFFFF},
      {MouseDriver::NullVector, true, 0, 0},
      {MouseDriver::Iret, false, 0xCF, 0},
      {MouseDriver::ResetFails, false, 0xE9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.driver));
    ScriptedPlatform pc;
    pc.set_mouse_driver(c.driver);
    VectorInfo v = dos_get_vector(0x33);
    EXPECT_EQ(v.segment == 0 && v.offset == 0, c.null_vector);
    // A null vector has no handler behind it, so its first byte is left unchecked.
    if (!c.null_vector) {
      EXPECT_EQ(v.first_code_byte, c.first_byte);
    }
    EXPECT_EQ(mouse_reset().status, c.reset_status);
  }
}

// The counter runs -1 after the reset, 0, 0, -1, -2, -1. Because it stops at 0, the second show in
// a row is not saved up, and a single hide is enough to hide the cursor.
TEST(ScriptedPlatform, DriverCountsShowsAndHidesAsARealDriver) {
  ScriptedPlatform pc;
  mouse_reset();
  EXPECT_FALSE(pc.mouse_cursor_visible());
  mouse_show_cursor();
  mouse_show_cursor();  // the counter stops at 0
  EXPECT_TRUE(pc.mouse_cursor_visible());
  mouse_hide_cursor();
  EXPECT_FALSE(pc.mouse_cursor_visible());
  mouse_hide_cursor();
  mouse_show_cursor();  // two hides need two shows
  EXPECT_FALSE(pc.mouse_cursor_visible());
  EXPECT_EQ(pc.mouse_cursor_counter(), -1);
  mouse_define_text_cursor(0, 0xFFFF, 0x7700);
  EXPECT_EQ(pc.driver_log(), (std::vector<std::string>{"reset", "show", "show", "hide", "hide", "show",
                                                       "define 0 FFFF 7700"}));
}

// Presses and releases are counted apart for each button, so the left button's queries leave the
// right button's press waiting to be read further down.
TEST(ScriptedPlatform, ButtonCountersRestartWithEachQueryForThatButton) {
  ScriptedPlatform pc;
  pc.press_now(MOUSE_LEFT, 3, 4);
  pc.release_now(MOUSE_LEFT, 5, 6);
  pc.press_now(MOUSE_LEFT, 7, 8);
  pc.press_now(MOUSE_RIGHT, 9, 10);
  pc.release_now(MOUSE_LEFT, 11, 12);

  MouseButtonData left_press = mouse_press_data(MOUSE_LEFT);
  // The state has one bit for each button, 1 for left and 2 for right, and tells what is down at
  // the query, not at the press that is reported.
  EXPECT_EQ(left_press.state, 2);  // only the right button is down now
  EXPECT_EQ(left_press.count, 2);
  // The driver answers in pixels of 8 by 8 to a cell, and for the last press only: column 7 gives
  // x 56, and the earlier press at column 3 shows only in the count.
  EXPECT_EQ(left_press.x, 7 * 8);
  EXPECT_EQ(left_press.y, 8 * 8);
  EXPECT_EQ(mouse_press_data(MOUSE_LEFT).count, 0);
  EXPECT_EQ(mouse_press_data(MOUSE_LEFT).x, 7 * 8) << "the position of the last press stays";

  MouseButtonData left_release = mouse_release_data(MOUSE_LEFT);
  EXPECT_EQ(left_release.count, 2);
  EXPECT_EQ(left_release.x, 11 * 8);
  EXPECT_EQ(left_release.y, 12 * 8);
  EXPECT_EQ(mouse_release_data(MOUSE_LEFT).count, 0);

  EXPECT_EQ(mouse_release_data(MOUSE_RIGHT).count, 0);
  MouseButtonData right_press = mouse_press_data(MOUSE_RIGHT);
  EXPECT_EQ(right_press.count, 1);
  EXPECT_EQ(right_press.x, 9 * 8);

  pc.press_now(MOUSE_RIGHT, 0, 0);  // already down: no transition
  EXPECT_EQ(mouse_press_data(MOUSE_RIGHT).count, 0);
  // The right button is still down here, so a state of 0 afterwards shows that the reset also
  // clears the buttons held.
  mouse_reset();
  EXPECT_EQ(mouse_press_data(MOUSE_RIGHT).state, 0);
}

TEST(ScriptedPlatform, KeyboardCheckPeeksAndReadTakes) {
  ScriptedPlatform pc;
  pc.key_now(bios_key::F1);
  pc.key_now(bios_key::ascii('a'));
  std::uint16_t w = 0;
  EXPECT_TRUE(keyboard_check(&w));
  // A key word has the scan code in its high byte and the ASCII code in its low byte: F1 is 3Bh
  // with 0, and the letter a below is 1Eh with 61h.
  EXPECT_EQ(w, 0x3B00);
  EXPECT_TRUE(keyboard_check(&w));
  EXPECT_EQ(w, 0x3B00);
  EXPECT_EQ(keyboard_read(), 0x3B00);
  EXPECT_EQ(keyboard_read(), 0x1E61);
  EXPECT_EQ(pc.keys_waiting(), 0u);
}

// Shift changes only the low byte, so a and A share scan code 1Eh. Ctrl accepts either case: Z is
// the 26th letter and gives 1Ah.
TEST(ScriptedPlatform, KeyWordsOfTheUsKeyboard) {
  struct Case {
    std::uint16_t got, want;
  };
  const Case cases[] = {
      {bios_key::ascii('a'), 0x1E61}, {bios_key::ascii('A'), 0x1E41}, {bios_key::ascii('1'), 0x0231},
      {bios_key::ascii(' '), 0x3920}, {bios_key::ascii('/'), 0x352F}, {bios_key::ascii('\r'), 0x1C0D},
      {bios_key::ctrl('a'), 0x1E01},  {bios_key::ctrl('Z'), 0x2C1A},  {bios_key::alt('a'), 0x1E00},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ScriptedPlatform, OneScriptStepHappensEachTimeTheProgramWaits) {
  ScriptedPlatform pc;
  pc.key(bios_key::ESC);
  pc.click(MOUSE_LEFT, 10, 5);
  pc.key(bios_key::ENTER);
  std::uint16_t w = 0;
  // The step happens inside the check, before it answers, so a key typed by that step is already
  // reported by the same call.
  EXPECT_TRUE(keyboard_check(&w));  // the first wait types Esc
  EXPECT_EQ(keyboard_read(), bios_key::ESC);
  EXPECT_FALSE(keyboard_check(&w));  // the second wait clicks
  MouseButtonData r = mouse_release_data(MOUSE_LEFT);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.state, 0) << "a click is pressed and released within one step";
  EXPECT_EQ(keyboard_read(), bios_key::ENTER);  // a blocking read moves the script on
  EXPECT_TRUE(pc.script_empty());
}

TEST(ScriptedPlatform, HoldKeepsTheButtonDownForItsPressQueries) {
  ScriptedPlatform pc;
  pc.press(MOUSE_LEFT, 70, 5);
  pc.hold(3);
  // The release is one row below the press, so that the y of 48 checked at the end can only come
  // from the release.
  pc.release(MOUSE_LEFT, 70, 6);
  std::uint16_t w;
  EXPECT_FALSE(keyboard_check(&w));  // the press happens
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // No keyboard check is made in this loop; during a hold the press query itself counts as a
    // wait. Three queries use up hold(3), and the fourth lets the release happen before it
    // answers.
    EXPECT_EQ(mouse_press_data(MOUSE_LEFT).state, 1);
  }
  EXPECT_EQ(mouse_press_data(MOUSE_LEFT).state, 0) << "the release follows the third held query";
  MouseButtonData r = mouse_release_data(MOUSE_LEFT);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.y, 6 * 8);
}

TEST(ScriptedPlatform, WaitingWithNothingLeftThrowsInsteadOfHanging) {
  ScriptedPlatform pc;
  std::uint16_t w;
  EXPECT_THROW(keyboard_check(&w), ScriptExhausted);
  EXPECT_THROW(keyboard_read(), ScriptExhausted);
}

TEST(ScriptedPlatform, HookAddsInputWhenTheScriptRunsOut) {
  ScriptedPlatform pc;
  int calls = 0;
  // Input counts whether the hook queues it as a script step or puts it straight into the BIOS
  // buffer. Its third call does neither, and that ends the wait with the exception.
  pc.set_input_hook([&](ScriptedPlatform& p) {
    if (++calls == 1) p.key(bios_key::F10);
    if (calls == 2) p.key_now(bios_key::ESC);
  });
  EXPECT_EQ(keyboard_read(), bios_key::F10);
  EXPECT_EQ(keyboard_read(), bios_key::ESC);
  try {
    keyboard_read();
    ADD_FAILURE() << "a hook that adds nothing must end the wait";
  } catch (const ScriptExhausted& e) {
    EXPECT_NE(std::string(e.what()).find("hook added none"), std::string::npos) << e.what();
  }
  EXPECT_EQ(calls, 3);
}

TEST(ScriptedPlatform, HookMayScriptAHoldOrActOnTheMouseDirectly) {
  ScriptedPlatform pc;
  int calls = 0;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    ++calls;
    if (calls == 1) {
      p.hold(1);  // the first wait passes with nothing, the next presses
      p.press(MOUSE_LEFT, 70, 4);
    } else if (calls == 2) {
      // The left button is down before and after this pair, so comparing button states would miss
      // it; the back end has to notice the actions themselves.
      p.release_now(MOUSE_LEFT, 70, 4);
      p.press_now(MOUSE_LEFT, 70, 4);  // a release and a new press: same buttons, but input
    }
  });
  std::uint16_t w;
  EXPECT_FALSE(keyboard_check(&w));  // the hold
  EXPECT_EQ(pc.mouse_buttons_down(), 0);
  EXPECT_FALSE(keyboard_check(&w));  // the press
  EXPECT_EQ(pc.mouse_buttons_down(), 1);
  EXPECT_FALSE(keyboard_check(&w));  // the hook acts directly
  EXPECT_EQ(mouse_release_data(MOUSE_LEFT).count, 1);
  // The scripted press and the hook's press add up, since no press query came between them to
  // restart the count.
  EXPECT_EQ(mouse_press_data(MOUSE_LEFT).count, 2);
  EXPECT_THROW(keyboard_check(&w), ScriptExhausted);
  EXPECT_EQ(calls, 3);
}

// Without a hold under way a press query is not a wait, so the script and the hook are never
// asked. Only the poll limit, lowered here from 100000 to keep the test quick, ends the loop.
TEST(ScriptedPlatform, PollingWithoutProgressHitsTheLimit) {
  ScriptedPlatform pc;
  pc.set_poll_limit(50);
  pc.press_now(MOUSE_LEFT, 70, 5);  // held on a zone: no wait is ever seen
  EXPECT_THROW(
      {
        for (;;) mouse_press_data(MOUSE_LEFT);
      },
      ScriptExhausted);
}
