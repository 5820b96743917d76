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
char restore_bytes[128];
std::size_t restore_length = 0;
TerminalProfile mode_profile;
int cursor_kind_before = -1;  // the DECSCUSR kind the terminal reported; -1 none
int terminal_rows = 25;
volatile std::sig_atomic_t active = 0;
volatile std::sig_atomic_t started = 0;

void append(char* buffer, std::size_t& length, std::size_t capacity, const char* text) {
  std::size_t n = std::strlen(text);
  if (length + n <= capacity) {
    std::memcpy(buffer + length, text, n);
    length += n;
  }
}

void append_number(char* buffer, std::size_t& length, std::size_t capacity, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 11);
  char text[12];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  text[count] = '\0';
  append(buffer, length, capacity, text);
}

// The bytes that give the terminal back, made whenever what they depend
// on changes, so that a handler only has to write them.
void compose_restore() {
  restore_length = 0;
  const std::size_t cap = sizeof restore_bytes;
  if (mode_profile.mouse) append(restore_bytes, restore_length, cap, "\x1b[?1006l\x1b[?1002l\x1b[?1000l");
  append(restore_bytes, restore_length, cap, "\x1b[0m");
  if (mode_profile.cursor_style == CursorStyle::DECSCUSR) {
    // The shape the terminal said it had, or else its own default.
    append(restore_bytes, restore_length, cap, "\x1b[");
    append_number(restore_bytes, restore_length, cap, cursor_kind_before >= 0 ? cursor_kind_before : 0);
    append(restore_bytes, restore_length, cap, " q");
  } else if (mode_profile.cursor_style == CursorStyle::LINUX_CONSOLE) {
    append(restore_bytes, restore_length, cap, "\x1b[?0c");
  }
  append(restore_bytes, restore_length, cap, "\x1b[?25h\x1b[?7h");
  if (mode_profile.alternate_screen) {
    append(restore_bytes, restore_length, cap, "\x1b[?1049l");
  } else {
    // What the program drew would stay: the screen is cleared in the
    // default colours and the shell goes on from the start of the last
    // row, or from the row below the PC screen on a taller terminal.
    append(restore_bytes, restore_length, cap, "\x1b[2J\x1b[");
    append_number(restore_bytes, restore_length, cap, terminal_rows > 25 ? 26 : terminal_rows);
    append(restore_bytes, restore_length, cap, "H");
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

  mode_profile = profile;
  cursor_kind_before = -1;
  enter_length = 0;
  if (profile.alternate_screen) append(enter_bytes, enter_length, sizeof enter_bytes, "\x1b[?1049h");
  append(enter_bytes, enter_length, sizeof enter_bytes, "\x1b[?7l");
  if (profile.mouse)
    append(enter_bytes, enter_length, sizeof enter_bytes, "\x1b[?1000h\x1b[?1002h\x1b[?1006h");
  compose_restore();

  started = 1;
  apply_program_mode();
  return true;
}

void terminal_mode_set_cursor_kind(int kind) {
  cursor_kind_before = kind;
  compose_restore();
}

void terminal_mode_set_rows(int rows) {
  terminal_rows = rows > 0 ? rows : 25;
  compose_restore();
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
