/*
 * Checks how scripted keys, clicks and wheel steps turn into events of the screen library. A test
 * queues input on the scripted platform, then calls the wait routine through the pointer in
 * input_state and compares the fields that routine left there. Which routine the pointer holds
 * (keyboard, mouse or zone) depends on input_init and on setting or clearing the scroll zone, so
 * most tests begin with those calls. The state is global: cases run in a loop reset the library
 * and take a fresh platform, or one case would leak into the next.
 */
#include <string>
#include <vector>

#include "screen/input.h"
#include "tests/screen/screen_fixture.h"

using namespace platform;
using namespace screen;

namespace {

using ScreenInput = ScreenTest;

// The result of one wait as a single value, in the order kind, column, row, key. For EV_ZONE_HOLD
// the row is the offset from the top of the zone, for a release it is the screen row.
struct Event {
  std::uint16_t kind, col, row, key;
  bool operator==(const Event&) const = default;
};

// Lets a failed EXPECT_EQ print readable fields. std::hex stays set on a stream, so the output
// goes back to decimal at the end, or later numbers in the same message would come out in hex.
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{kind " << e.kind << ", col " << e.col << ", row " << e.row << ", key " << std::hex << e.key
            << std::dec << "}";
}

// For a key the mouse variables carry no meaning and are left out.
Event next_event() {
  // Calls through the pointer, so the same helper exercises whichever routine is installed at that
  // moment.
  input_state.input_event();
  if (input_state.event_kind == EV_KEY) return {input_state.event_kind, 0, 0, input_state.key_code};
  return {input_state.event_kind, input_state.mouse_col, input_state.mouse_row, input_state.key_code};
}

// Takes the library's key code, not the BIOS word: F1 is expected as 0x13B.
Event key_event(std::uint16_t key) { return {EV_KEY, 0, 0, key}; }

// With a null vector or a bare return the driver must not even be asked to reset. Only the form
// whose reset fails sees one call.
TEST_F(ScreenInput, NoDriverInAnyOfItsThreeFormsMeansKeyboardOnly) {
  const struct {
    MouseDriver driver;
    std::size_t resets;
  } cases[] = {{MouseDriver::NullVector, 0}, {MouseDriver::Iret, 0}, {MouseDriver::ResetFails, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.driver));
    screen_library_reset();
    ScriptedPlatform fresh;
    fresh.set_mouse_driver(c.driver);
    input_init();
    EXPECT_EQ(input_state.mouse_present, 0);
    EXPECT_EQ(input_state.input_event, &wait_event_keyboard);
    EXPECT_EQ(fresh.count(CallKind::MouseReset), c.resets);

    // Without a mouse a zone request must change nothing: had the zone routine been installed
    // here, waits would start to call a driver that is not there.
    input_set_scroll_zone(70, 3);
    EXPECT_EQ(input_state.input_event, &wait_event_keyboard);
    EXPECT_EQ(input_state.zone_col, 0);
    EXPECT_EQ(input_state.zone_row, 0);
    show_pointer();
    hide_pointer();
    set_text_pointer();
    EXPECT_EQ(input_state.pointer_visible, 0);

    // The click is scripted ahead of both keys, yet the first event is 'x', because the keyboard
    // routine never asks for buttons.
    fresh.click(MOUSE_LEFT, 70, 4);
    fresh.key(bios_key::ascii('x'));
    fresh.key(bios_key::F1);
    EXPECT_EQ(next_event(), key_event('x'));
    EXPECT_EQ(next_event(), key_event(0x13B));
    EXPECT_EQ(fresh.driver_log().size(), c.resets) << "the driver is not called beyond its reset";
    EXPECT_EQ(fresh.count(CallKind::MousePressData) + fresh.count(CallKind::MouseReleaseData), 0u);
  }
}

// The whole driver log is compared, so both the order and the absence of a further call count: the
// pointer is defined before it is shown.
TEST_F(ScreenInput, WithADriverTheTextPointerIsDefinedAndShown) {
  input_init();
  EXPECT_EQ(input_state.mouse_present, 1);
  EXPECT_EQ(input_state.pointer_visible, 1);
  EXPECT_EQ(input_state.input_event, &wait_event_mouse);
  EXPECT_EQ(pc.driver_log(), (std::vector<std::string>{"reset", "define 0 FFFF 7700", "show"}));
  EXPECT_TRUE(pc.mouse_cursor_visible());
}

// The first input_init finds a driver and sets both flags to 1, so the zeros after mouse_detect
// prove that it clears old values and does not rely on the start state.
TEST_F(ScreenInput, DetectionStartsFromNoMouseAndAHiddenPointer) {
  input_init();
  pc.set_mouse_driver(MouseDriver::Iret);
  mouse_detect();
  EXPECT_EQ(input_state.mouse_present, 0);
  EXPECT_EQ(input_state.pointer_visible, 0);
}

// A word with a low byte other than zero gives that byte, so 0x48E0 gives 0xE0. With a low byte of
// zero the code is the scan code plus 0x100: F10 has scan code 0x44 and gives 0x144.
TEST_F(ScreenInput, KeyCodes) {
  const struct {
    const char* name;
    std::uint16_t word, code;
  } cases[] = {
      {"a", bios_key::ascii('a'), 0x61},    {"Ctrl+A", bios_key::ctrl('a'), 0x01},
      {"F1", bios_key::F1, 0x13B},          {"Alt+F1", bios_key::ALT_F1, 0x168},
      {"Esc", bios_key::ESC, 0x1B},         {"Enter", bios_key::ENTER, 0x0D},
      {"F10", bios_key::F10, 0x144},        {"Ctrl+PgDn", bios_key::CTRL_PGDN, 0x176},
      {"Alt+X", bios_key::alt('x'), 0x12D}, {"code page byte E1h", 0x00E1, 0xE1},
      {"grey key with E0h", 0x48E0, 0xE0},
  };
  for (bool mouse : {false, true}) {
    screen_library_reset();
    ScriptedPlatform fresh;
    fresh.set_mouse_driver(mouse ? MouseDriver::Present : MouseDriver::NullVector);
    input_init();
    // The keys are queued together and read back in order, so one that is lost or doubled shifts
    // the codes after it and shows up.
    for (const auto& c : cases) fresh.key(c.word);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (mouse ? " with mouse" : " keyboard only"));
      EXPECT_EQ(next_event(), key_event(c.code));
    }
  }
}

// Pressed at row 5 with the zone starting at row 3, the hold reports offset 5 - 3 = 2 on each
// pass. The offset belongs to the press, which is why the move to (10, 20) does not alter it.
TEST_F(ScreenInput, LeftButtonHeldOnTheZoneRepeatsTheSameOffsetUntilReleased) {
  input_init();
  input_set_scroll_zone(70, 3);
  EXPECT_EQ(input_state.input_event, &wait_event_zone);
  pc.press_now(MOUSE_LEFT, 70, 5);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(next_event(), (Event{EV_ZONE_HOLD, 70, 2, 0}));
    if (i == 1) pc.move_now(10, 20);  // moving away does not end the hold
  }
  pc.key_now(bios_key::ESC);  // neither keys nor other releases come through
  pc.press_now(MOUSE_RIGHT, 0, 0);
  pc.release_now(MOUSE_RIGHT, 1, 1);
  EXPECT_EQ(next_event(), (Event{EV_ZONE_HOLD, 70, 2, 0}));

  // The release is reported where it happened, in screen cells and not as an offset. It also ends
  // the hold, so what had piled up meanwhile comes out: first the right release, then Esc.
  pc.release_now(MOUSE_LEFT, 12, 13);
  EXPECT_EQ(next_event(), (Event{EV_LEFT_RELEASE, 12, 13, 0}));
  EXPECT_EQ(next_event(), (Event{EV_RIGHT_RELEASE, 1, 1, 0})) << "the right release waited in the driver";
  EXPECT_EQ(next_event(), key_event(0x1B));
}

TEST_F(ScreenInput, ScriptedHoldGivesExactlyItsPassesOnTheZone) {
  input_init();
  input_set_scroll_zone(70, 3);
  pc.press(MOUSE_LEFT, 70, 3);
  pc.hold(3);
  pc.release(MOUSE_LEFT, 70, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(next_event(), (Event{EV_ZONE_HOLD, 70, 0, 0})) << i;
  EXPECT_EQ(next_event(), (Event{EV_LEFT_RELEASE, 70, 3, 0}));
}

// The zone is one column wide and five rows high. Starting at row 3 it covers rows 3 to 7, offsets
// 0 to 4, so row 8 is already outside.
TEST_F(ScreenInput, PressesOnAndOffTheZone) {
  const struct {
    const char* name;
    std::uint16_t col, row;
    bool hold;
    std::uint16_t offset;
  } cases[] = {
      {"top row", 70, 3, true, 0},          {"bottom row", 70, 7, true, 4},
      {"five rows below", 70, 8, false, 0}, {"far below", 70, 24, false, 0},
      {"above", 70, 2, false, 0},           {"left beside", 69, 5, false, 0},
      {"right beside", 71, 5, false, 0},    {"top left corner", 0, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen_library_reset();
    ScriptedPlatform fresh;
    input_init();
    input_set_scroll_zone(70, 3);
    fresh.press_now(MOUSE_LEFT, c.col, c.row);
    // The waiting key tells the cases apart: a hold leaves it in the buffer, while a press off the
    // zone lets it through.
    fresh.key_now(bios_key::ascii('k'));
    if (c.hold) {
      EXPECT_EQ(next_event(), (Event{EV_ZONE_HOLD, 70, c.offset, 0}));
      EXPECT_EQ(fresh.keys_waiting(), 1u);
    } else {
      EXPECT_EQ(next_event(), key_event('k')) << "no zone event while held off the zone";
    }
    fresh.release_now(MOUSE_LEFT, c.col, c.row);
    // In the hold cases 'k' is still waiting here, and the release must come before it.
    EXPECT_EQ(next_event(), (Event{EV_LEFT_RELEASE, c.col, c.row, 0}));
  }
}

// A hold needs the left button alone. With the right one down as well the wait falls through to
// the keyboard, and 'k' arrives although the press is on the zone.
TEST_F(ScreenInput, BothButtonsDownOnTheZoneGiveNoHoldAndTheirReleasesComeOneACall) {
  input_init();
  input_set_scroll_zone(70, 3);
  pc.press_now(MOUSE_LEFT, 70, 4);
  pc.press_now(MOUSE_RIGHT, 70, 4);
  pc.key_now(bios_key::ascii('k'));
  EXPECT_EQ(next_event(), key_event('k'));
  pc.release_now(MOUSE_LEFT, 70, 5);
  pc.release_now(MOUSE_RIGHT, 71, 6);
  pc.key_now(bios_key::ENTER);
  EXPECT_EQ(next_event(), (Event{EV_LEFT_RELEASE, 70, 5, 0}));
  EXPECT_EQ(next_event(), (Event{EV_RIGHT_RELEASE, 71, 6, 0}));
  EXPECT_EQ(next_event(), key_event(0x0D));
}

// The order is by button, not by time: the middle button went up first but is reported after the
// right one, and the key pressed before both comes last.
TEST_F(ScreenInput, ReleasesComeInButtonOrderOnePerCallBeforeAWaitingKey) {
  input_init();
  pc.key_now(bios_key::ascii('a'));
  pc.press_now(MOUSE_MIDDLE, 1, 2);
  pc.release_now(MOUSE_MIDDLE, 3, 4);
  pc.press_now(MOUSE_RIGHT, 5, 6);
  pc.release_now(MOUSE_RIGHT, 7, 8);
  EXPECT_EQ(next_event(), (Event{EV_RIGHT_RELEASE, 7, 8, 0}));
  EXPECT_EQ(pc.keys_waiting(), 1u) << "the key stays in the BIOS buffer";
  EXPECT_EQ(next_event(), (Event{EV_MIDDLE_RELEASE, 3, 4, 0}));
  EXPECT_EQ(next_event(), key_event('a'));
}

// The release at (2, 2) is lost on purpose of the rule tested here: one poll gives one event for a
// button, with the position of its latest release.
TEST_F(ScreenInput, SeveralReleasesOfOneButtonBetweenPollsGiveOneEventAtTheLast) {
  input_init();
  pc.press_now(MOUSE_LEFT, 1, 1);
  pc.release_now(MOUSE_LEFT, 2, 2);
  pc.press_now(MOUSE_LEFT, 3, 3);
  pc.release_now(MOUSE_LEFT, 40, 20);
  EXPECT_EQ(next_event(), (Event{EV_LEFT_RELEASE, 40, 20, 0}));
  // Esc arriving next proves that no second left release was kept back.
  pc.key(bios_key::ESC);
  EXPECT_EQ(next_event(), key_event(0x1B));
}

// The wheel: under the zone routine its steps since the last pass are one
// event, after the releases and before the keys; under the mouse routine
// they are taken and let go, so none is left for a zone set later.
TEST_F(ScreenInput, WheelStepsAreEventsOnlyWithAScrollZone) {
  input_init();
  pc.wheel_now(3);
  pc.key_now(bios_key::ascii('a'));
  EXPECT_EQ(next_event(), key_event('a'));
  input_set_scroll_zone(70, 3);
  pc.key_now(bios_key::ascii('b'));
  EXPECT_EQ(next_event(), key_event('b')) << "no steps left over";
  pc.key_now(bios_key::ascii('c'));
  pc.wheel_now(2);
  pc.wheel_now(-5);
  pc.press_now(MOUSE_RIGHT, 7, 8);
  pc.release_now(MOUSE_RIGHT, 7, 8);
  EXPECT_EQ(next_event(), (Event{EV_RIGHT_RELEASE, 7, 8, 0}));
  // Called directly, since Event has no field for the wheel. The two movements add up to 2 - 5 =
  // -3.
  input_state.input_event();
  EXPECT_EQ(input_state.event_kind, EV_WHEEL);
  EXPECT_EQ(input_state.wheel_steps, -3);
  EXPECT_EQ(input_state.key_code, 0);
  EXPECT_EQ(next_event(), key_event('c'));
}

// Scripted input is met step by step, so F1 stays ahead of the clicks. Input given with the _now
// calls is all pending at once, and there releases overtake keys.
TEST_F(ScreenInput, ScriptedClickAndKeyAfterEachOther) {
  input_init();
  pc.key(bios_key::F1);
  pc.click(MOUSE_LEFT, 79, 24);
  pc.click(MOUSE_RIGHT, 0, 0);
  pc.key(bios_key::F10);
  EXPECT_EQ(next_event(), key_event(0x13B));
  EXPECT_EQ(next_event(), (Event{EV_LEFT_RELEASE, 79, 24, 0}));
  EXPECT_EQ(next_event(), (Event{EV_RIGHT_RELEASE, 0, 0, 0}));
  EXPECT_EQ(next_event(), key_event(0x144));
  // Waiting past the end of the script throws instead of hanging, which also shows that no surplus
  // event was left.
  EXPECT_THROW(next_event(), ScriptExhausted);
}

// A mouse driver counts hide requests, so two hides would need two shows. The library passes on
// only real changes of visibility: of the six calls here just one hide and one show reach the
// driver.
TEST_F(ScreenInput, ShowAndHideNeverStackTheDriversRequests) {
  input_init();
  show_pointer();
  show_pointer();
  hide_pointer();
  EXPECT_EQ(input_state.pointer_visible, 0);
  EXPECT_FALSE(pc.mouse_cursor_visible());

  hide_pointer();
  hide_pointer();
  show_pointer();
  EXPECT_EQ(input_state.pointer_visible, 1);
  EXPECT_TRUE(pc.mouse_cursor_visible()) << "one show always makes it visible";
  EXPECT_EQ(pc.driver_log(),
            (std::vector<std::string>{"reset", "define 0 FFFF 7700", "show", "hide", "show"}));
}

TEST_F(ScreenInput, ClearingTheZoneGoesBackToTheMouseRoutineAndKeepsTheZone) {
  input_init();
  input_set_scroll_zone(70, 3);
  input_set_scroll_zone(12, 9);
  EXPECT_EQ(input_state.zone_col, 12);
  EXPECT_EQ(input_state.zone_row, 9);
  input_clear_scroll_zone();
  EXPECT_EQ(input_state.input_event, &wait_event_mouse);
  EXPECT_EQ(input_state.zone_col, 12);
  EXPECT_EQ(input_state.zone_row, 9);
  // Row 10 would be offset 1 of the zone at (12, 9). The remembered position alone has no effect;
  // the installed routine decides.
  pc.press_now(MOUSE_LEFT, 12, 10);
  pc.key_now(bios_key::SPACE);
  EXPECT_EQ(next_event(), key_event(' ')) << "no zone without the zone routine";
}

// A cell is 8 units each way: 639 / 8 = 79 and 199 / 8 = 24. The last case fails if the values are
// taken as signed, since 0xFFFF would then be -1 and not give column 8191.
TEST_F(ScreenInput, DriverPositionsBecomeCellsByUnsignedDivision) {
  const struct {
    std::uint16_t x, y, col, row;
  } cases[] = {{0, 0, 0, 0}, {7, 7, 0, 0}, {8, 15, 1, 1}, {639, 199, 79, 24}, {0xFFFF, 0x8000, 8191, 4096}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    store_mouse_position(c.x, c.y);
    EXPECT_EQ(input_state.mouse_col, c.col);
    EXPECT_EQ(input_state.mouse_row, c.row);
  }
}

TEST_F(ScreenInput, PollReleaseLeavesKindZeroWithoutARelease) {
  input_init();
  // A stale kind is planted so that the poll has to clear it. No release and a key share the value
  // EV_KEY, so a caller can go on to the keyboard when it finds that kind.
  input_state.event_kind = EV_RIGHT_RELEASE;
  poll_release();
  EXPECT_EQ(input_state.event_kind, EV_KEY);
  pc.press_now(MOUSE_MIDDLE, 9, 9);
  pc.release_now(MOUSE_MIDDLE, 10, 11);
  poll_release();
  EXPECT_EQ(input_state.event_kind, EV_MIDDLE_RELEASE);
  // The raw driver position is kept here, in units and not in cells: 10 * 8 = 80 and 11 * 8 = 88.
  EXPECT_EQ(input_state.release_x, 80);
  EXPECT_EQ(input_state.release_y, 88);
}

}  // namespace
