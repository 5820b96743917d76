// xterm mouse reports and the state of a PC mouse driver built from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

// One report as the terminal sends it.
struct MouseReport {
  int code;  // xterm's button code: button in bits 0-1, +4 Shift, +8 Alt, +16 Ctrl, +32 motion, +64 wheel
  int x;     // the cell, counted from 1 as the terminal counts
  int y;
  bool release;  // a button went up
};

// The parameters of an SGR report "\E[<b;x;yM" (or "m" for a release):
// the bytes between '<' and the final byte. False when they are not three
// decimal numbers.
bool mouse_parse_sgr(const char* params, std::size_t length, char final_byte, MouseReport* report);

// A legacy report "\E[M" with its three bytes (each value + 32); button
// code 3 is a release that does not say which button.
MouseReport mouse_report_from_legacy(std::uint8_t b, std::uint8_t x, std::uint8_t y);

inline constexpr int MOUSE_BUTTONS = 3;  // the PC's: 0 left, 1 right, 2 middle
inline constexpr int MOUSE_UNITS_PER_CELL = 8;

// What the driver keeps: the buttons down now, and for each button the
// presses and releases since the last query of that button and the
// position of its last press and release, in driver units; the wheel's
// steps since it was last asked.
struct MouseState {
  std::uint16_t buttons;  // bit 0 left, bit 1 right, bit 2 middle
  std::uint16_t x;        // where the pointer was last reported
  std::uint16_t y;
  std::uint16_t press_count[MOUSE_BUTTONS];
  std::uint16_t press_x[MOUSE_BUTTONS];
  std::uint16_t press_y[MOUSE_BUTTONS];
  std::uint16_t release_count[MOUSE_BUTTONS];
  std::uint16_t release_x[MOUSE_BUTTONS];
  std::uint16_t release_y[MOUSE_BUTTONS];
  // Presses that no press query has yet seen as a button down: a press and
  // its release can arrive in one read, before any query, and the program
  // that asks whether the button is down must still see it down once.
  std::uint16_t unseen_presses[MOUSE_BUTTONS];
  std::int16_t wheel;
};

// As after a driver reset: no button down, nothing counted, the pointer in
// the middle of the screen.
void mouse_state_reset(MouseState& state);

// Applies one report. xterm's middle (1) and right (2) become the PC's 2
// and 1; wheel steps are counted; extra buttons only move the pointer.
// A report from outside the 80 x 25 cells (a larger terminal) is no press,
// release, motion or wheel step: only a release there lets the button go
// up, without counting it, so that no button stays down for ever. Every
// cell of 80 x 25 can be expressed in both report forms; a legacy report
// from beyond its reach (column or row above 223) comes with a coordinate
// below 1 and is outside too.
void mouse_apply_report(MouseState& state, const MouseReport& report);

// INT 33h AX=0005h / 0006h: answers for one button and restarts its count.
// A press that no press query has seen yet shows its button down in the
// state of the press query, even when its release has come in as well; a
// release query for the button forgets such presses.
MouseButtonData mouse_take_press_data(MouseState& state, std::uint16_t button);
MouseButtonData mouse_take_release_data(MouseState& state, std::uint16_t button);
// The wheel's steps since the last call (up negative), and restarts them.
std::int16_t mouse_take_wheel_steps(MouseState& state);

}  // namespace platform
