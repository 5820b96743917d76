/*
 * Passes the layer's service calls on to the one installed back end, and itself holds the two
 * screen memory areas. A back end must be installed before any service call, since each goes
 * through backend(), which asserts that there is one. Screen memory can be used without it. This
 * state is shared by the whole program and has no locking.
 */
#include "platform/platform.h"

#include <cassert>
#include <cstring>

namespace platform {

namespace {

// Not owned: nothing here deletes it, so whoever installs a back end keeps it alive while it is
// installed.
PlatformBackend* installed_backend = nullptr;
std::uint8_t colour_memory[SCREEN_BYTES];
std::uint8_t mono_memory[SCREEN_BYTES];

PlatformBackend& backend() {
  assert(installed_backend != nullptr && "no platform back end installed");
  return *installed_backend;
}

}  // namespace

// The returned pointer lets a caller, such as a test, put the earlier back end back.
PlatformBackend* platform_install(PlatformBackend* backend) {
  PlatformBackend* before = installed_backend;
  installed_backend = backend;
  return before;
}

// May give nullptr, where backend() would assert.
PlatformBackend* platform_backend() { return installed_backend; }

// Only the exact segment values count: 0xB801 gives nullptr.
std::uint8_t* screen_memory(std::uint16_t segment) {
  if (segment == COLOUR_SEGMENT) return colour_memory;
  if (segment == MONO_SEGMENT) return mono_memory;
  return nullptr;
}

// Clears in place, so pointers from screen_memory() stay valid.
void screen_memory_reset() {
  std::memset(colour_memory, 0, sizeof colour_memory);
  std::memset(mono_memory, 0, sizeof mono_memory);
}

std::uint8_t video_get_mode() { return backend().video_get_mode(); }
void video_set_cursor_position(std::uint8_t page, std::uint8_t col, std::uint8_t row) {
  backend().video_set_cursor_position(page, col, row);
}
CursorInfo video_read_cursor(std::uint8_t page) { return backend().video_read_cursor(page); }
void video_set_cursor_shape(std::uint16_t shape) { backend().video_set_cursor_shape(shape); }
void video_teletype(std::uint8_t ch, std::uint8_t page, std::uint8_t colour) {
  backend().video_teletype(ch, page, colour);
}

bool keyboard_check(std::uint16_t* key_word) { return backend().keyboard_check(key_word); }
std::uint16_t keyboard_read() { return backend().keyboard_read(); }

VectorInfo dos_get_vector(std::uint8_t vector) { return backend().dos_get_vector(vector); }

MouseResetInfo mouse_reset() { return backend().mouse_reset(); }
void mouse_show_cursor() { backend().mouse_show_cursor(); }
void mouse_hide_cursor() { backend().mouse_hide_cursor(); }
MouseButtonData mouse_press_data(std::uint16_t button) { return backend().mouse_press_data(button); }
MouseButtonData mouse_release_data(std::uint16_t button) { return backend().mouse_release_data(button); }
void mouse_define_text_cursor(std::uint16_t type, std::uint16_t screen_mask, std::uint16_t cursor_mask) {
  backend().mouse_define_text_cursor(type, screen_mask, cursor_mask);
}

std::int16_t mouse_wheel_steps() { return backend().mouse_wheel_steps(); }

void timer_pause(std::uint16_t milliseconds) { backend().timer_pause(milliseconds); }

void screen_show() { backend().screen_show(); }

// With a back end that overrides neither call, the descriptor is ignored and take_wake() stays
// false.
void set_wake_descriptor(int fd) { backend().set_wake_descriptor(fd); }
bool take_wake() { return backend().take_wake(); }

}  // namespace platform
