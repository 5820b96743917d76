// tqview: shows a help file the way a program with context help would, or
// the help file that a help text or a help source gives, built in memory.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/terminal/terminal_backend.h"
#include "tq_version.h"
#include "tqview/live_source.h"
#include "viewer/command_line.h"
#include "viewer/startup.h"

using namespace platform;

int main(int argc, char** argv) {
  // A help file named "--version" or "--help" is still opened as
  // "./--version" or "./--help".
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tqview %s\n", tq_version);
    return tqview::EXIT_AFTER_QUIT;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(
        "Usage: tqview [--watch] FILE\n"
        "       tqview [--watch] FILE --page N | --title TITLE\n"
        "Show the help file FILE, made by tqc, in a help window; a help text\n"
        "(FILE.tqt) or a help source (FILE.src) is built in memory and shown at once.\n"
        "F1 opens the help window, F10 ends the viewer; see tqview(1).\n"
        "\n"
        "  --watch        build and show FILE again whenever it changes, on the\n"
        "                 same page and line\n"
        "  --page N       open the help window at page N (0 is the first) and\n"
        "                 end when Esc closes it\n"
        "  --title TITLE  the same at the first page titled TITLE\n"
        "  --help         print this text and end\n"
        "  --version      print the version and end\n",
        stdout);
    return tqview::EXIT_AFTER_QUIT;
  }
  tqview::Viewer viewer;
  // Without a file name the viewer only prints its message: no terminal set-up.
  if (!tqview::help_file_named(argc)) return viewer.run(argc, argv);

  tqview::CommandLine line = tqview::read_command_line(argc, argv);
  if (!line.error.empty()) {
    std::fprintf(stderr, "tqview: %s (tqview --help shows the usage)\n", line.error.c_str());
    return tqview::EXIT_USAGE;
  }
  const bool built = line.watch || tqview::is_buildable_name(line.file);
  tqview::LiveSource source(line.file);
  if (line.watch && !source.watch()) {
    std::fprintf(stderr, "tqview: cannot watch %s: %s\n", line.file, std::strerror(errno));
    return tqview::EXIT_USAGE;
  }
  if (line.opens_a_page()) {
    // The page is looked up before the terminal is taken, so that a caller
    // learns of a wrong one from the message and the status alone. A file
    // that does not load or build is left to the run, which shows why as
    // ever.
    tqview::HelpFile file;
    std::string problem;
    if (built ? source.build(&file, &problem) : file.open_help_file(line.file) == tqview::LOAD_OK) {
      std::string error;
      viewer.start_page = tqview::start_page(line, file, &error);
      if (!viewer.start_page) {
        std::fprintf(stderr, "tqview: %s\n", error.c_str());
        return tqview::EXIT_USAGE;
      }
    } else {
      viewer.start_page = 0;
    }
  }
  char* run_argv[] = {argv[0], const_cast<char*>(line.file), nullptr};

  TerminalRefusal refusal = TerminalRefusal::NONE;
  PlatformBackend* terminal = terminal_backend_start(&refusal);
  if (terminal == nullptr) {
    if (refusal == TerminalRefusal::NO_CURSOR_ADDRESSING) {
      const char* term = std::getenv("TERM");
      std::fprintf(stderr,
                   "tqview: the terminal type %s cannot place the cursor; tqview needs a terminal such as "
                   "xterm or the Linux console\n",
                   term != nullptr ? term : "");
    } else {
      std::fputs("tqview: standard input and standard output must be a terminal\n", stderr);
    }
    return 1;
  }
  // The notice of a too-small terminal offers F10 to quit, which only the
  // host screen takes: Esc closes the help window and the search prompt or
  // page list over it on the way.
  terminal_backend_quit_closes_windows(2);
  platform_install(terminal);
  int status = built ? viewer.run_source(source) : viewer.run(2, run_argv);
  terminal_backend_stop();
  return status;
}
