// A small program for the end-to-end tests of the terminal back end: it
// draws a screen with every glyph and a row of colours through the screen
// library, shows a message box, and then writes every input event it gets
// to a log file, one line each (a wheel event with a second line of its
// steps).
//
// Keys with a meaning: q ends normally, p pauses 300 ms, x throws an
// exception nobody catches, s raises a crash signal, c shows a block
// cursor, r gives the terminal back and takes it again, z sets a scroll zone
// on column 79 from row 0 (the wheel gives events only then), d writes the
// screen's 4000 bytes of cells to the file LOG.cells.
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/terminal_backend.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/video.h"

using namespace platform;
using namespace screen;

namespace {

std::FILE* log_file = nullptr;

void log_line(const char* format, unsigned a = 0, unsigned b = 0, unsigned c = 0, unsigned d = 0) {
  std::fprintf(log_file, format, a, b, c, d);
  std::fputc('\n', log_file);
  std::fflush(log_file);
}

void put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  std::uint8_t* cell = screen_memory(video_state.screen_segment) + row * 160 + col * 2;
  cell[0] = ch;
  cell[1] = attr;
}

void draw_screen() {
  screen_clear(0x1F);
  hide_pointer();
  // Rows 1-4: the 256 characters, 64 a row, from column 8.
  for (int ch = 0; ch < 256; ++ch) put(8 + ch % 64, 1 + ch / 64, static_cast<std::uint8_t>(ch), 0x1F);
  // Row 6: the 16 foregrounds on black, then the 8 backgrounds, then blink.
  for (int c = 0; c < 16; ++c) put(8 + c, 6, 'A' + c, static_cast<std::uint8_t>(c));
  for (int b = 0; b < 8; ++b) put(30 + b, 6, 'a' + b, static_cast<std::uint8_t>(b << 4 | 0x0F));
  put(40, 6, 'Z', 0x8E);
  show_pointer();
  status_line(" Probe ~ready~");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: terminal_probe LOG\n");
    return 2;
  }
  PlatformBackend* terminal = terminal_backend_start();
  if (terminal == nullptr) {
    std::fprintf(stderr, "terminal_probe: standard input and output must be a terminal\n");
    return 1;
  }
  log_file = std::fopen(argv[1], "a");
  if (log_file == nullptr) {
    terminal_backend_stop();
    std::perror(argv[1]);
    return 2;
  }
  platform_install(terminal);
  log_line("pid %u", static_cast<unsigned>(getpid()));
  video_detect();
  cursor_save_shape();
  input_init();
  message_state.status_attr = 0x31;
  message_state.status_attr_hi = 0x3F;
  message_state.msgbox_attr = 0x4E;
  log_line("mode %u mouse %u", video_get_mode(), input_state.mouse_present);
  draw_screen();
  log_line("ready");
  message_box("Probe message");
  log_line("closed");
  for (;;) {
    show_pointer();
    input_state.input_event();
    hide_pointer();
    log_line("event %u %04X %u %u", input_state.event_kind, input_state.key_code, input_state.mouse_col,
             input_state.mouse_row);
    if (input_state.event_kind == EV_WHEEL) {
      std::fprintf(log_file, "wheel %d\n", input_state.wheel_steps);
      std::fflush(log_file);
    }
    if (input_state.event_kind != EV_KEY) continue;
    if (input_state.key_code == 'q') break;
    if (input_state.key_code == 'p') {
      timer_pause(300);
      log_line("paused");
    }
    if (input_state.key_code == 'x') throw std::runtime_error("probe exception");
    if (input_state.key_code == 's') std::raise(SIGSEGV);
    if (input_state.key_code == 'r') {
      terminal_backend_stop();
      log_line("stopped");
      if (terminal_backend_start() != terminal) return 3;
      log_line("restarted");
    }
    if (input_state.key_code == 'z') input_set_scroll_zone(79, 0);
    if (input_state.key_code == 'd') {
      std::FILE* cells = std::fopen((std::string(argv[1]) + ".cells").c_str(), "wb");
      if (cells != nullptr) {
        std::fwrite(screen_memory(video_state.screen_segment), 1, 4000, cells);
        std::fclose(cells);
      }
      log_line("dumped");
    }
    if (input_state.key_code == 'c') {
      cursor_set(5, 7);
      video_set_cursor_shape(0x0007);
    }
  }
  cursor_restore_shape();
  terminal_backend_stop();
  log_line("end");
  std::fclose(log_file);
  return 0;
}
