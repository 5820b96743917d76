// tqview: shows a help file the way a program with context help would.
#include <cstdio>

#include "platform/platform.h"
#include "platform/terminal/terminal_backend.h"
#include "viewer/startup.h"

int main(int argc, char** argv) {
  // Without a file name the viewer only prints its message: no terminal set-up.
  if (!tqview::help_file_named(argc)) return tqview::run(argc, argv);

  PlatformBackend* terminal = terminal_backend_start();
  if (terminal == nullptr) {
    std::fputs("tqview: standard input and standard output must be a terminal\n", stderr);
    return 1;
  }
  platform_install(terminal);
  int status = tqview::run(argc, argv);
  terminal_backend_stop();
  return status;
}
