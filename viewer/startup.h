// The program's top level: start-up, the host screen's loop and shut-down.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "viewer/help_file.h"
#include "viewer/help_source.h"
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
  // The same over a help file that `source` builds, with the help window
  // open at once on its first page. A build that fails shows its problem
  // in the message box; then, with a source nobody watches, the run ends
  // with EXIT_AFTER_LOAD_FAILURE. With a watched source each change is
  // built again and put on show on the same page and line, in the window
  // when it is open; a broken change shows its problem in the message box
  // over the help shown before, and the build that mends it the help again.
  // With start_page the window opens there (or on the last page) and its
  // Esc ends the run; a first build that fails then ends it too.
  int run_source(HelpSource& source);
  // The host screen's wait loop over the loaded window, until F10 has closed
  // the help file.
  void host_loop();

  HelpFile file;  // the help file while it loads
  // When set, the run opens the help window straight at this page over the
  // host screen, and the window's Esc ends it.
  std::optional<std::uint16_t> start_page;
  std::optional<HelpWindow> window;  // over the loaded file, from the load to the run's end
  HelpColours colours;

 private:
  enum class Refresh : std::uint8_t { unchanged, on_show, mended, broken };
  void start_screen();
  // Builds the source: a good build goes on show; a broken one shows its
  // problem until a key (then it is broken) or the next change, which is
  // built in turn (then it is mended when that build is good).
  Refresh refresh();
  // A wake: the source built again when it changed.
  Refresh source_woke();
  // The last problem in the message box until a key closes it (false) or
  // the source changes (true); a wake that brings no change keeps it up.
  bool show_problem();
  void take_build(HelpFile&& built);

  HelpSource* source = nullptr;  // during run_source
  std::string problem;           // of the last build that failed
};

}  // namespace tqview
