// Keyboard and mouse input as one stream of events.
#pragma once

#include <cstdint>

namespace screen {

inline constexpr std::uint16_t EV_KEY = 0;
inline constexpr std::uint16_t EV_LEFT_RELEASE = 1;
inline constexpr std::uint16_t EV_RIGHT_RELEASE = 2;
inline constexpr std::uint16_t EV_MIDDLE_RELEASE = 3;
inline constexpr std::uint16_t EV_ZONE_HOLD = 4;
// The mouse wheel turned over a window with a scroll zone; wheel_steps says
// how far.
inline constexpr std::uint16_t EV_WHEEL = 5;
// The platform's wake descriptor was ready (set_wake_descriptor): news from
// outside that the program waits on besides its input, such as a watched
// file that changed.
inline constexpr std::uint16_t EV_WAKE = 6;

void wait_event_keyboard();

// The input layer's state, with its start values.
struct InputState {
  std::uint16_t event_kind = EV_KEY;
  std::uint16_t mouse_col = 0;
  std::uint16_t mouse_row = 0;
  std::uint16_t key_code = 0;    // ASCII, or 256 + scan code when the ASCII code is 0
  std::int16_t wheel_steps = 0;  // for EV_WHEEL: steps up (negative) or down (positive)
  std::uint16_t mouse_present = 0;
  std::uint16_t pointer_visible = 0;
  std::uint16_t zone_col = 0;
  std::uint16_t zone_row = 0;
  // Whether the next waits report a wake (EV_WAKE). Only the loops that
  // act on one ask for it; a wake that comes while another waits (a prompt
  // opened from such a loop) is kept for the next wait that asks.
  bool wake_wanted = false;
  // Until input_init chooses, the keyboard alone is safe to wait on.
  void (*input_event)() = wait_event_keyboard;  // the installed input routine
  // The driver position of the release that poll_release last found.
  std::uint16_t release_x = 0;
  std::uint16_t release_y = 0;
};
extern InputState input_state;

void input_init();
void mouse_detect();
void show_pointer();
void hide_pointer();
void set_text_pointer();
void input_set_scroll_zone(std::uint16_t col, std::uint16_t row);
void input_clear_scroll_zone();
void wait_event_mouse();
void wait_event_zone();
void poll_release();
void poll_wheel();
void store_mouse_position(std::uint16_t x, std::uint16_t y);
void read_key();
// One pass's first step: EV_WAKE when the platform was woken and a wake
// is wanted.
bool wake_step();
// input_event with wakes reported: for the loops that act on them.
void input_event_or_wake();

}  // namespace screen
