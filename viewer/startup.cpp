/*
 * Runs the viewer from start to finish, over a help file named on the command line or over a
 * source that can be built again when it changes. Once the screen is set up, control goes to a
 * window at the start page or to host_loop, and shut_down puts the screen back. With a source,
 * refresh builds, take_build hands the result to the window and show_problem holds the error box.
 * window stays empty until a first load or build succeeds, so host_loop tests it before use.
 */
#include "viewer/startup.h"

#include <algorithm>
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

// Columns counted from 0 in host_status_text, the tildes left out; a change to that text must be
// followed here.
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
    input_event_or_wake();
    hide_pointer();
    if (input_state.event_kind == EV_WAKE) {
      // mended means a problem box was on show, so the help is opened; after a plain rebuild the
      // host screen stays, and F1 shows the new file.
      if (source != nullptr && source_woke() == Refresh::mended) window->help_window();
      continue;
    }
    // A left click on the status line's F1 or F10 stands for the key.
    if (input_state.event_kind == EV_LEFT_RELEASE && input_state.mouse_row == STATUS_ROW) {
      if (input_state.mouse_col >= F1_FIRST_COL && input_state.mouse_col <= F1_LAST_COL)
        input_state.key_code = KEY_F1;
      else if (input_state.mouse_col >= F10_FIRST_COL && input_state.mouse_col <= F10_LAST_COL)
        input_state.key_code = KEY_F10;
    }
    if (input_state.key_code == KEY_F1) {
      if (window) {
        window->help_window();
      } else {
        // Nothing has been built yet: the problem again, and its mending
        // shows the help.
        if (show_problem() && refresh() != Refresh::broken) window->help_window();
      }
    } else if (input_state.key_code == KEY_F10) {
      if (window) window->file.close_help_file();
      return;
    }
  }
}

void Viewer::start_screen() {
  window.reset();
  file = HelpFile{};
  problem.clear();

  video_detect();
  input_init();
  cursor_save_shape();
  set_colours(colours);
  screen_save_all(HOST_SCREEN_ATTR);
  status_line(opening_status_text);
  // The host screen is on show while the file opens, however long that takes.
  screen_show();
}

int Viewer::run(int argc, char** argv) {
  if (!help_file_named(argc)) {
    std::fputs(missing_name_message, stdout);
    std::fflush(stdout);
    return EXIT_AFTER_QUIT;
  }
  source = nullptr;
  start_screen();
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

void Viewer::take_build(HelpFile&& built) {
  problem.clear();
  if (window) {
    window->replace_file(std::move(built));
    return;
  }
  window.emplace(std::move(built), colours);
  // Set once, as a later build keeps this window. The callback holds this Viewer's address, so the
  // Viewer must not move while the window lives.
  window->on_wake = [this] { source_woke(); };
}

bool Viewer::show_problem() {
  for (;;) {
    // The box closes on the next change too.
    input_state.wake_wanted = true;
    message_box(problem.c_str());
    input_state.wake_wanted = false;
    if (input_state.event_kind != EV_WAKE) return false;
    if (source->take_change()) return true;
  }
}

Viewer::Refresh Viewer::refresh() {
  // shown tells whether a box came first: failure, change, success gives mended; success at the
  // first try gives on_show.
  for (bool shown = false;; shown = true) {
    HelpFile built;
    if (source->build(&built, &problem)) {
      take_build(std::move(built));
      return shown ? Refresh::mended : Refresh::on_show;
    }
    // The help shown before stays under the box, and after it.
    if (!show_problem()) return Refresh::broken;
  }
}

Viewer::Refresh Viewer::source_woke() { return source->take_change() ? refresh() : Refresh::unchanged; }

int Viewer::run_source(HelpSource& help_source) {
  source = &help_source;
  start_screen();
  const bool watched = source->change_descriptor() >= 0;
  // Set before the first build, so that a change can close that build's problem box.
  set_wake_descriptor(source->change_descriptor());
  Refresh first = refresh();
  int status = EXIT_AFTER_QUIT;
  // With nothing to watch, or a start page asked for, a failed first build ends the run; otherwise
  // host_loop waits for a mending change.
  if (first == Refresh::broken && (!watched || start_page)) {
    status = EXIT_AFTER_LOAD_FAILURE;
  } else if (start_page) {
    // Straight into the window, as over a help file; its Esc ends the run.
    status_line(host_status_text);
    // A start page past the end opens the last page: 40 in a file whose last page is 12 gives 12.
    window->help_window_at(std::min(*start_page, window->file.last_page));
    window->file.close_help_file();
  } else {
    status_line(host_status_text);
    if (window) window->help_window();
    host_loop();
  }
  set_wake_descriptor(-1);
  source = nullptr;
  shut_down();
  return status;
}

}  // namespace tqview
