// The program's top level: start-up, the host screen's loop and shut-down.
#pragma once

#include <optional>

#include "viewer/help_file.h"
#include "viewer/help_window.h"

namespace tqview {

inline constexpr int EXIT_AFTER_QUIT = 0;
inline constexpr int EXIT_AFTER_LOAD_FAILURE = 1;

extern const char missing_name_message[];
extern const char opening_status_text[];
extern const char host_status_text[];

// Whether the command line names a help file.
bool help_file_named(int argc);

// tqview's run: a plain host screen that offers F1 and F10, and the help
// window over it.
struct Viewer {
  // Runs the viewer on the installed platform back end and returns the
  // exit status. Without a help file name it prints a message on standard
  // output and returns 0 without touching the platform. Can run more than
  // once: each run starts without a file or a window.
  int run(int argc, char** argv);
  // The host screen's wait loop over the loaded window, until F10 has closed
  // the help file.
  void host_loop();

  HelpFile file;  // the help file while it loads
  // When set, the run opens the help window straight at this page over the
  // host screen, and the window's Esc ends it.
  std::optional<std::uint16_t> start_page;
  std::optional<HelpWindow> window;  // over the loaded file, from the load to the run's end
};

}  // namespace tqview
