/*
 * Borrows a terminal for the text screen and hands it back. A single shared record keeps the
 * source that gave the terminal and the back end installed before it, so each take needs its own
 * give-back before the next one. Taking installs the back end first, because the set-up calls
 * after it work on the terminal now in force.
 */
#include "tqhelp/pc_screen.h"

#include "platform/terminal/terminal_backend.h"
#include "screen/input.h"
#include "screen/library_reset.h"
#include "screen/video.h"

using namespace platform;
using namespace screen;

namespace tqhelp {

namespace {

inline constexpr std::uint8_t BLANK_ATTR = 0x07;  // light grey on black

PlatformBackend* take_real_terminal() {
  PlatformBackend* backend = terminal_backend_start();
  if (backend != nullptr) terminal_backend_end_on_input_loss(false);
  return backend;
}
void give_back_real_terminal() { terminal_backend_release(); }

const TerminalSource real_source{take_real_terminal, give_back_real_terminal, terminal_backend_input_lost};
const TerminalSource* chosen_source = &real_source;

}  // namespace

void use_terminal_source(const TerminalSource* source) { chosen_source = source ? source : &real_source; }

PcScreen& pc_screen() {
  static PcScreen screen;
  return screen;
}

bool take_screen() {
  PcScreen& s = pc_screen();
  PlatformBackend* backend = chosen_source->take();
  if (backend == nullptr) return false;
  // Kept apart from chosen_source: a later use_terminal_source must not send this terminal back to
  // a source that never gave it.
  s.source = chosen_source;
  s.before = platform_install(backend);
  screen_library_reset();
  video_detect();
  input_init();
  cursor_save_shape();
  screen_clear(BLANK_ATTR);
  cursor_set(0, 0);
  return true;
}

bool screen_lost() {
  const TerminalSource* source = pc_screen().source;
  return source != nullptr && source->lost();
}

void give_back_screen() {
  PcScreen& s = pc_screen();
  hide_pointer();
  cursor_restore_shape();
  // Shown while the terminal is still held.
  screen_show();
  s.source->give_back();
  platform_install(s.before);
  screen_library_reset();
  s.before = nullptr;
  s.source = nullptr;
}

}  // namespace tqhelp
