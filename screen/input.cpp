#include "screen/input.h"

#include "platform/pc_keys.h"
#include "platform/platform.h"

namespace screen {

using namespace platform;

InputState input_state;

namespace {

constexpr std::uint8_t MOUSE_VECTOR = 0x33;
constexpr std::uint8_t IRET_OPCODE = 0xCF;
constexpr std::uint16_t LEFT_BUTTON_ONLY = 1;
constexpr std::uint16_t ZONE_HEIGHT = 5;

// The first check of a zone pass: the left button alone held down on the zone.
bool zone_check() {
  MouseButtonData d = mouse_press_data(0);
  if (d.state != LEFT_BUTTON_ONLY) return false;
  store_mouse_position(d.x, d.y);
  if (input_state.mouse_col != input_state.zone_col || input_state.mouse_row < input_state.zone_row)
    return false;
  input_state.mouse_row = static_cast<std::uint16_t>(input_state.mouse_row - input_state.zone_row);
  if (input_state.mouse_row >= ZONE_HEIGHT) return false;
  input_state.event_kind = EV_ZONE_HOLD;
  input_state.key_code = 0;
  return true;
}

bool release_step() {
  poll_release();
  if (input_state.event_kind == EV_KEY) return false;
  store_mouse_position(input_state.release_x, input_state.release_y);
  input_state.key_code = 0;
  return true;
}

// After the buttons and before the keyboard: the wheel's steps since the
// last pass, all in one event.
bool wheel_step() {
  poll_wheel();
  if (input_state.event_kind != EV_WHEEL) return false;
  input_state.key_code = 0;
  return true;
}

bool keyboard_step() {
  std::uint16_t word = 0;
  if (!keyboard_check(&word)) return false;
  read_key();
  input_state.event_kind = EV_KEY;
  return true;
}

}  // namespace

bool wake_step() {
  if (!input_state.wake_wanted || !take_wake()) return false;
  input_state.event_kind = EV_WAKE;
  input_state.key_code = 0;
  return true;
}

void input_event_or_wake() {
  input_state.wake_wanted = true;
  input_state.input_event();
  input_state.wake_wanted = false;
}

void mouse_detect() {
  input_state.mouse_present = 0;
  input_state.pointer_visible = 0;
  VectorInfo v = dos_get_vector(MOUSE_VECTOR);
  if (v.segment == 0 && v.offset == 0) return;
  if (v.first_code_byte == IRET_OPCODE) return;
  if (mouse_reset().status != 0) input_state.mouse_present = 1;
}

void input_init() {
  mouse_detect();
  if (input_state.mouse_present == 1) {
    set_text_pointer();
    show_pointer();
    input_state.input_event = wait_event_mouse;
  } else {
    input_state.input_event = wait_event_keyboard;
  }
}

// The flag, not the driver's counter, says whether the pointer is shown, so
// the driver is never asked to hide what is already hidden.
void show_pointer() {
  if (input_state.mouse_present == 1 && input_state.pointer_visible != 1) {
    input_state.pointer_visible = 1;
    mouse_show_cursor();
  }
}

void hide_pointer() {
  if (input_state.mouse_present == 1 && input_state.pointer_visible != 0) {
    mouse_hide_cursor();
    input_state.pointer_visible = 0;
  }
}

// A software text cursor that keeps the cell's character and its bright
// and blink bits and inverts its colours.
void set_text_pointer() {
  if (input_state.mouse_present == 1) mouse_define_text_cursor(0, 0xFFFF, 0x7700);
}

void input_set_scroll_zone(std::uint16_t col, std::uint16_t row) {
  if (input_state.mouse_present != 1) return;
  input_state.zone_col = col;
  input_state.zone_row = row;
  input_state.input_event = wait_event_zone;
}

void input_clear_scroll_zone() {
  input_state.input_event = input_state.mouse_present == 1 ? wait_event_mouse : wait_event_keyboard;
}

// Each routine polls in passes until a step has an event; within a pass a
// wake comes first, and the mouse (its buttons, then its wheel) always
// before the keyboard.
// Only a window with a scroll zone has something for the wheel to scroll:
// elsewhere (the host screen, the message box) its steps are taken from the
// driver and let go, so that none is an event and none is left over for the
// next window.
void wait_event_keyboard() {
  while (!wake_step() && !keyboard_step()) {
  }
}

void wait_event_mouse() {
  for (;;) {
    if (wake_step()) return;
    if (release_step()) return;
    mouse_wheel_steps();
    if (keyboard_step()) return;
  }
}

void wait_event_zone() {
  for (;;) {
    if (wake_step()) return;
    if (zone_check()) return;
    if (release_step()) return;
    if (wheel_step()) return;
    if (keyboard_step()) return;
  }
}

// The first button with a release since its last query wins; the others
// keep their counts in the driver for later passes.
void poll_release() {
  for (std::uint16_t button = 0; button < 3; ++button) {
    MouseButtonData d = mouse_release_data(button);
    if (d.count >= 1) {
      input_state.event_kind = button + 1;
      input_state.release_x = d.x;
      input_state.release_y = d.y;
      return;
    }
  }
  input_state.event_kind = EV_KEY;
}

void poll_wheel() {
  input_state.wheel_steps = mouse_wheel_steps();
  input_state.event_kind = input_state.wheel_steps != 0 ? EV_WHEEL : EV_KEY;
}

// In 80-column text modes the driver counts 8 units a cell both ways.
void store_mouse_position(std::uint16_t x, std::uint16_t y) {
  input_state.mouse_col = x / 8;
  input_state.mouse_row = y / 8;
}

void read_key() { input_state.key_code = key_code_of_word(keyboard_read()); }

}  // namespace screen
