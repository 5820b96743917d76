// tqview: shows a help file the way a program with context help would.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/terminal/terminal_backend.h"
#include "tq_version.h"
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
        "Usage: tqview FILE\n"
        "Show the help file FILE, made by tqc, in a help window.\n"
        "F1 opens the help window, F10 ends the viewer; see tqview(1).\n"
        "\n"
        "  --help     print this text and end\n"
        "  --version  print the version and end\n",
        stdout);
    return tqview::EXIT_AFTER_QUIT;
  }
  tqview::Viewer viewer;
  // Without a file name the viewer only prints its message: no terminal set-up.
  if (!tqview::help_file_named(argc)) return viewer.run(argc, argv);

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
  platform_install(terminal);
  int status = viewer.run(argc, argv);
  terminal_backend_stop();
  return status;
}
