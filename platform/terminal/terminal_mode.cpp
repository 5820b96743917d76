#include "platform/terminal/terminal_mode.h"

#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/terminal/terminal_write.h"

namespace platform {

namespace {

// All of the restore's state is fixed at entry, so that a signal handler
// only has to write bytes and set the settings.
struct termios saved_settings;
struct termios raw_settings;
int terminal_in = -1;
int terminal_out = -1;
char enter_bytes[96];
std::size_t enter_length = 0;
char restore_bytes[96];
std::size_t restore_length = 0;
volatile std::sig_atomic_t active = 0;
volatile std::sig_atomic_t started = 0;

void append(char* buffer, std::size_t& length, std::size_t capacity, const char* text) {
  std::size_t n = std::strlen(text);
  if (length + n <= capacity) {
    std::memcpy(buffer + length, text, n);
    length += n;
  }
}

void apply_program_mode() {
  int saved_errno = errno;
  tcsetattr(terminal_in, TCSADRAIN, &raw_settings);
  terminal_write_all(terminal_out, enter_bytes, enter_length);
  active = 1;
  errno = saved_errno;
}

}  // namespace

bool terminal_mode_enter(int in_fd, int out_fd, const TerminalProfile& profile) {
  if (started) return true;
  if (tcgetattr(in_fd, &saved_settings) != 0) return false;
  terminal_in = in_fd;
  terminal_out = out_fd;

  raw_settings = saved_settings;
  // Ctrl+C and Ctrl+Z keep their signals (ISIG stays); everything else
  // reaches the program byte for byte, and output goes out unchanged.
  raw_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw_settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw_settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_settings.c_cc[VMIN] = 0;
  raw_settings.c_cc[VTIME] = 0;

  enter_length = restore_length = 0;
  append(enter_bytes, enter_length, sizeof enter_bytes, "\x1b[?1049h\x1b[?7l");
  if (profile.mouse) {
    append(enter_bytes, enter_length, sizeof enter_bytes, "\x1b[?1000h\x1b[?1002h\x1b[?1006h");
    append(restore_bytes, restore_length, sizeof restore_bytes, "\x1b[?1006l\x1b[?1002l\x1b[?1000l");
  }
  append(restore_bytes, restore_length, sizeof restore_bytes, "\x1b[0m");
  if (profile.cursor_style == CursorStyle::DECSCUSR)
    append(restore_bytes, restore_length, sizeof restore_bytes, "\x1b[0 q");
  else if (profile.cursor_style == CursorStyle::LINUX_CONSOLE)
    append(restore_bytes, restore_length, sizeof restore_bytes, "\x1b[?0c");
  append(restore_bytes, restore_length, sizeof restore_bytes, "\x1b[?25h\x1b[?7h\x1b[?1049l");

  started = 1;
  apply_program_mode();
  return true;
}

void terminal_mode_resume() {
  if (started) apply_program_mode();
}

void terminal_mode_restore() {
  if (!active) return;
  active = 0;
  int saved_errno = errno;
  terminal_write_all(terminal_out, restore_bytes, restore_length);
  tcsetattr(terminal_in, TCSADRAIN, &saved_settings);
  errno = saved_errno;
}

void terminal_mode_end() {
  terminal_mode_restore();
  started = 0;
}

bool terminal_mode_active() { return active != 0; }
bool terminal_mode_started() { return started != 0; }

}  // namespace platform
