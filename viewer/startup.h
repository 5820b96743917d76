// The program's top level: start-up, the host screen's loop and shut-down.
#pragma once

namespace tqview {

inline constexpr int EXIT_AFTER_QUIT = 0;
inline constexpr int EXIT_AFTER_LOAD_FAILURE = 1;

extern const char missing_name_message[];
extern const char opening_status_text[];
extern const char host_status_text[];

// Whether the command line names a help file.
bool help_file_named(int argc);

// Runs the viewer on the installed platform back end and returns the exit
// status. Without a help file name it prints a message on standard output
// and returns 0 without touching the platform. Can run more than once in a
// process: the viewer's state is reset at its start.
int run(int argc, char** argv);

// The host screen's wait loop, until F10 has closed the help file.
void host_loop();

// Resets all of the viewer's module-level state to its start values.
void viewer_reset();

}  // namespace tqview
