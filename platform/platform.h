// The PC platform layer: the one place where the program reaches the machine.
// Each call stands for one PC service (screen memory, INT 10h, INT 16h,
// INT 21h AH=35h, INT 33h, the timer pause) and goes to the installed back
// end: the terminal back end in the programs, a scripted one in tests.
#pragma once

#include <cstdint>

#include "platform/screen_geometry.h"

namespace platform {

inline constexpr std::uint16_t COLOUR_SEGMENT = 0xB800;
inline constexpr std::uint16_t MONO_SEGMENT = 0xB000;
inline constexpr std::uint8_t VIDEO_MODE_MONO = 7;
inline constexpr std::uint8_t VIDEO_MODE_COLOUR = 3;
inline constexpr std::uint16_t CURSOR_OFF_BIT = 0x2000;

// INT 10h AH=03h: cursor position and shape (start line high, end line low).
struct CursorInfo {
  std::uint8_t col;
  std::uint8_t row;
  std::uint16_t shape;
};

// INT 21h AH=35h: the vector, and the first byte of the code it points to.
struct VectorInfo {
  std::uint16_t segment;
  std::uint16_t offset;
  std::uint8_t first_code_byte;
};

// INT 33h AX=0005h / 0006h: current button state (bit 0 left, 1 right,
// 2 middle), presses or releases of that button since the last such call for
// it, and the driver position (8 units a cell) of its last press or release.
struct MouseButtonData {
  std::uint16_t state;
  std::uint16_t count;
  std::uint16_t x;
  std::uint16_t y;
};

// INT 33h AX=0000h: status 0 when no driver answers, FFFFh when one does.
struct MouseResetInfo {
  std::uint16_t status;
  std::uint16_t buttons;
};

class PlatformBackend {
 public:
  virtual ~PlatformBackend() = default;

  // INT 10h
  virtual std::uint8_t video_get_mode() = 0;
  virtual void video_set_cursor_position(std::uint8_t page, std::uint8_t col, std::uint8_t row) = 0;
  virtual CursorInfo video_read_cursor(std::uint8_t page) = 0;
  virtual void video_set_cursor_shape(std::uint16_t shape) = 0;
  virtual void video_teletype(std::uint8_t ch, std::uint8_t page, std::uint8_t colour) = 0;

  // INT 16h: AH=01h tells whether a key waits (and which, without taking
  // it); AH=00h waits for a key and takes it. Key words: scan code in the
  // high byte, ASCII in the low byte.
  virtual bool keyboard_check(std::uint16_t* key_word) = 0;
  virtual std::uint16_t keyboard_read() = 0;

  // INT 21h AH=35h
  virtual VectorInfo dos_get_vector(std::uint8_t vector) = 0;

  // INT 33h
  virtual MouseResetInfo mouse_reset() = 0;
  virtual void mouse_show_cursor() = 0;
  virtual void mouse_hide_cursor() = 0;
  virtual MouseButtonData mouse_press_data(std::uint16_t button) = 0;
  virtual MouseButtonData mouse_release_data(std::uint16_t button) = 0;
  virtual void mouse_define_text_cursor(std::uint16_t type, std::uint16_t screen_mask,
                                        std::uint16_t cursor_mask) = 0;
  // The wheel, as the wheel extension of mouse drivers counts it: the steps
  // since the last call, negative away from the user (up), positive
  // towards the user (down). A driver without a wheel answers 0.
  virtual std::int16_t mouse_wheel_steps() { return 0; }

  // The millisecond pause of the programmable interval timer.
  virtual void timer_pause(std::uint16_t milliseconds) = 0;

  // Screen memory on show now. A PC shows it as it is written; a back end
  // that copies it out (a terminal) does so here too, before the program
  // does something that may take a while other than waiting for input.
  virtual void screen_show() {}

  // Something besides the keyboard and the mouse that the program waits on
  // as well (a watched file): a descriptor that becomes readable when it
  // has news, or -1 for none. Its readiness ends a wait for input as input
  // would; the descriptor stays the program's, which empties it.
  virtual void set_wake_descriptor(int) {}
  // Whether the wake descriptor was ready since the last call.
  virtual bool take_wake() { return false; }
};

// Installs the back end that every call below goes to; returns the one
// installed before (nullptr at first).
PlatformBackend* platform_install(PlatformBackend* backend);
PlatformBackend* platform_backend();

// Screen memory: 4000 bytes of cells (character, attribute) at B800h and a
// separate 4000 bytes at B000h. Any other segment gives nullptr.
std::uint8_t* screen_memory(std::uint16_t segment);
// Blanks both areas (zero bytes), as at power-on.
void screen_memory_reset();

std::uint8_t video_get_mode();
void video_set_cursor_position(std::uint8_t page, std::uint8_t col, std::uint8_t row);
CursorInfo video_read_cursor(std::uint8_t page);
void video_set_cursor_shape(std::uint16_t shape);
void video_teletype(std::uint8_t ch, std::uint8_t page, std::uint8_t colour);

bool keyboard_check(std::uint16_t* key_word);
std::uint16_t keyboard_read();

VectorInfo dos_get_vector(std::uint8_t vector);

MouseResetInfo mouse_reset();
void mouse_show_cursor();
void mouse_hide_cursor();
MouseButtonData mouse_press_data(std::uint16_t button);
MouseButtonData mouse_release_data(std::uint16_t button);
void mouse_define_text_cursor(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask);
std::int16_t mouse_wheel_steps();

void timer_pause(std::uint16_t milliseconds);

void screen_show();

void set_wake_descriptor(int fd);
bool take_wake();

}  // namespace platform
