/*
 * Turns xterm mouse reports into the polled state of a PC mouse driver. Both report forms are
 * first brought to a MouseReport, which mouse_apply_report() folds into a MouseState: pointer,
 * buttons down, counters and wheel steps. The mouse_take_ functions read that state and clear what
 * they hand out, so each call changes what the next one sees. mouse_state_reset() gives the state
 * its starting values.
 */
#include "platform/terminal/mouse_decoder.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int XTERM_MOTION = 32;
constexpr int XTERM_WHEEL = 64;
constexpr int XTERM_EXTRA_BUTTONS = 128;
constexpr int XTERM_NO_BUTTON = 3;

// xterm counts left 0, middle 1, right 2; the PC left 0, right 1, middle 2.
constexpr int PC_BUTTON_OF_XTERM[3] = {0, 2, 1};

constexpr int XTERM_WHEEL_DOWN = 1;  // the button bits of a wheel report: 0 up, 1 down, 2-3 sideways

// Cells count from 1 and driver units from 0: column 1 gives 0 and column 80 gives 632. Callers
// check on_screen() first, so the result is never negative.
std::uint16_t driver_units(int cell_from_one) {
  return static_cast<std::uint16_t>((cell_from_one - 1) * MOUSE_UNITS_PER_CELL);
}

bool on_screen(const MouseReport& r) {
  return r.x >= 1 && r.x <= SCREEN_COLUMNS && r.y >= 1 && r.y <= SCREEN_ROWS;
}

// Stops at the highest value, since wrapping to 0 would report that nothing happened.
void count(std::uint16_t& counter) {
  if (counter != 0xFFFF) ++counter;
}

void press(MouseState& s, int button) {
  s.buttons = static_cast<std::uint16_t>(s.buttons | (1u << button));
  count(s.press_count[button]);
  count(s.unseen_presses[button]);
  s.press_x[button] = s.x;
  s.press_y[button] = s.y;
}

// unseen_presses stays untouched here, so a press released before the next query can still be
// shown as down.
void release(MouseState& s, int button) {
  s.buttons = static_cast<std::uint16_t>(s.buttons & ~(1u << button));
  count(s.release_count[button]);
  s.release_x[button] = s.x;
  s.release_y[button] = s.y;
}

bool parse_number(const char*& p, const char* end, int* value) {
  if (p == end || *p < '0' || *p > '9') return false;
  long v = 0;
  while (p != end && *p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    // Checked after each digit, which stops a long run of digits before v can overflow.
    if (v > 1000000) return false;
    ++p;
  }
  *value = static_cast<int>(v);
  return true;
}

}  // namespace

bool mouse_parse_sgr(const char* params, std::size_t length, char final_byte, MouseReport* report) {
  if (final_byte != 'M' && final_byte != 'm') return false;
  const char* p = params;
  const char* end = params + length;
  int values[3];
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != ';') return false;
      ++p;
    }
    if (!parse_number(p, end, &values[i])) return false;
  }
  // Anything after the third number rejects the report; *report is written only once the whole
  // text has been accepted.
  if (p != end) return false;
  report->code = values[0];
  report->x = values[1];
  report->y = values[2];
  report->release = final_byte == 'm';
  return true;
}

MouseReport mouse_report_from_legacy(std::uint8_t b, std::uint8_t x, std::uint8_t y) {
  MouseReport r;
  r.code = b - 32;
  r.x = x - 32;
  r.y = y - 32;
  // Byte 35 gives code 3, a release. Byte 67 gives code 35, whose motion bit makes it plain
  // movement with no button held.
  r.release =
      (r.code & (XTERM_MOTION | XTERM_WHEEL | XTERM_EXTRA_BUTTONS)) == 0 && (r.code & 3) == XTERM_NO_BUTTON;
  return r;
}

void mouse_state_reset(MouseState& state) {
  state = MouseState{};
  state.x = SCREEN_COLUMNS * MOUSE_UNITS_PER_CELL / 2;
  // Dividing before multiplying keeps the pointer on a cell boundary: 25 / 2 is 12, times 8 is 96.
  state.y = SCREEN_ROWS / 2 * MOUSE_UNITS_PER_CELL;
}

void mouse_apply_report(MouseState& state, const MouseReport& report) {
  int xterm_button = report.code & 3;
  bool button_report = !(report.code & (XTERM_MOTION | XTERM_WHEEL | XTERM_EXTRA_BUTTONS));
  if (!on_screen(report)) {
    if (!button_report || !report.release) return;
    // A release that names no button clears them all; otherwise only the bit of the translated
    // button goes, so xterm's 2 clears bit 1.
    std::uint16_t up = xterm_button == XTERM_NO_BUTTON ? 0xFFFF : 1u << PC_BUTTON_OF_XTERM[xterm_button];
    state.buttons = static_cast<std::uint16_t>(state.buttons & ~up);
    return;
  }
  // The position must be set before press() and release(), which copy it as the place of the
  // event.
  state.x = driver_units(report.x);
  state.y = driver_units(report.y);
  if ((report.code & (XTERM_WHEEL | XTERM_EXTRA_BUTTONS)) == XTERM_WHEEL && !report.release &&
      xterm_button <= XTERM_WHEEL_DOWN) {
    // The sum is made in int and then clamped, so a wheel that is never queried stops at the limit
    // instead of changing sign.
    int steps = state.wheel + (xterm_button == XTERM_WHEEL_DOWN ? 1 : -1);
    state.wheel = static_cast<std::int16_t>(std::clamp(steps, -32767, 32767));
    return;
  }
  if (!button_report) return;
  if (xterm_button == XTERM_NO_BUTTON) {
    // A legacy release names no button: every button that is down goes up.
    if (!report.release) return;
    // Only buttons that are down are released, so the others gain no release count or position.
    for (int b = 0; b < MOUSE_BUTTONS; ++b)
      if (state.buttons & (1u << b)) release(state, b);
    return;
  }
  int button = PC_BUTTON_OF_XTERM[xterm_button];
  if (report.release)
    release(state, button);
  else
    press(state, button);
}

MouseButtonData mouse_take_press_data(MouseState& state, std::uint16_t button) {
  MouseButtonData d{state.buttons, 0, 0, 0};
  // An unknown button number gets the current button state with zeros, and no counter is cleared.
  if (button >= MOUSE_BUTTONS) return d;
  d.count = state.press_count[button];
  d.x = state.press_x[button];
  d.y = state.press_y[button];
  state.press_count[button] = 0;
  // The count is cleared at once, but unseen presses are used up one per query. After two full
  // clicks with no query between, the first query gives count 2 and the button down, the second
  // count 0 and still down, the third shows it up.
  if (state.unseen_presses[button] > 0) {
    d.state = static_cast<std::uint16_t>(d.state | (1u << button));
    --state.unseen_presses[button];
  }
  return d;
}

MouseButtonData mouse_take_release_data(MouseState& state, std::uint16_t button) {
  MouseButtonData d{state.buttons, 0, 0, 0};
  if (button >= MOUSE_BUTTONS) return d;
  d.count = state.release_count[button];
  d.x = state.release_x[button];
  d.y = state.release_y[button];
  state.release_count[button] = 0;
  state.unseen_presses[button] = 0;
  return d;
}

std::int16_t mouse_take_wheel_steps(MouseState& state) {
  std::int16_t steps = state.wheel;
  state.wheel = 0;
  return steps;
}

}  // namespace platform
