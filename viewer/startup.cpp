#include "viewer/startup.h"

#include <cstdio>
#include <utility>

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/message.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "viewer/colours.h"

using namespace platform;
using namespace screen;

namespace tqview {

const char missing_name_message[] = "\n     Require help file name!\nAborting. . .\n";
const char opening_status_text[] = " Opening Help file. . .";
const char host_status_text[] = " Press ~F1~ to get started        ~F10~ to quit program. . .";

namespace {

inline constexpr std::uint16_t F1_FIRST_COL = 7, F1_LAST_COL = 8;
inline constexpr std::uint16_t F10_FIRST_COL = 32, F10_LAST_COL = 34;

void shut_down() {
  screen_restore_all();
  hide_pointer();
  cursor_restore_shape();
}

}  // namespace

bool help_file_named(int argc) { return argc >= 2; }

void Viewer::host_loop() {
  cursor_hide();
  for (;;) {
    show_pointer();
    input_state.input_event();
    hide_pointer();
    // A left click on the status line's F1 or F10 stands for the key.
    if (input_state.event_kind == EV_LEFT_RELEASE && input_state.mouse_row == STATUS_ROW) {
      if (input_state.mouse_col >= F1_FIRST_COL && input_state.mouse_col <= F1_LAST_COL)
        input_state.key_code = KEY_F1;
      else if (input_state.mouse_col >= F10_FIRST_COL && input_state.mouse_col <= F10_LAST_COL)
        input_state.key_code = KEY_F10;
    }
    if (input_state.key_code == KEY_F1) {
      window->help_window();
    } else if (input_state.key_code == KEY_F10) {
      window->file.close_help_file();
      return;
    }
  }
}

int Viewer::run(int argc, char** argv) {
  if (!help_file_named(argc)) {
    std::fputs(missing_name_message, stdout);
    std::fflush(stdout);
    return EXIT_AFTER_QUIT;
  }
  window.reset();
  file = HelpFile{};

  video_detect();
  input_init();
  cursor_save_shape();
  HelpColours colours;
  set_colours(colours);
  screen_save_all(HOST_SCREEN_ATTR);
  status_line(opening_status_text);
  // The host screen is on show while the file opens, however long that takes.
  screen_show();

  LoadResult result = file.open_help_file(argv[1]);
  if (result != LOAD_OK) {
    message_box(load_error_message(result));
    shut_down();
    return EXIT_AFTER_LOAD_FAILURE;
  }
  window.emplace(std::exchange(file, HelpFile{}), colours);
  status_line(host_status_text);
  if (start_page) {
    window->help_window_at(*start_page);
    window->file.close_help_file();
  } else {
    host_loop();
  }
  shut_down();
  return EXIT_AFTER_QUIT;
}

}  // namespace tqview
