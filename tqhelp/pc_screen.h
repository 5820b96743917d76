// The one PC screen that the library's calls share, and where its terminal
// comes from: the real one in programs, a scripted PC in tests.
#pragma once

#include "platform/platform.h"

namespace tqhelp {

// How the screen takes a terminal and gives it back. `take` returns the
// back end to install, or nullptr when there is no terminal; `give_back`
// undoes everything `take` did; `lost` says whether the terminal went away
// while taken (its reads are then all Esc).
struct TerminalSource {
  platform::PlatformBackend* (*take)();
  void (*give_back)();
  bool (*lost)();
};

// The source the next take uses; nullptr puts back the terminal of the
// process (standard input and output), borrowed: its settings, its signal
// dispositions and the terminate handler are the host program's again after
// give_back, and a terminal that goes away does not end the program. For
// tests.
void use_terminal_source(const TerminalSource* source);

// The one screen: whether a host program started it, and whether a help
// window is open on it.
struct PcScreen {
  bool started = false;                         // tqhelp_screen_start, until tqhelp_screen_end
  bool window_open = false;                     // tqhelp_show is running
  const TerminalSource* source = nullptr;       // the source that gave the terminal in use
  platform::PlatformBackend* before = nullptr;  // the back end installed before ours
};
PcScreen& pc_screen();

// Takes the terminal and sets the screen library up on it: the video mode,
// the mouse, the cursor shape saved, every cell blank in attribute 07h.
// False, with nothing changed, when there is no terminal.
bool take_screen();
// The cursor shape and the pointer as they were, then the terminal given
// back and the back end before ours installed again.
void give_back_screen();
// Whether the terminal in use went away.
bool screen_lost();

}  // namespace tqhelp
