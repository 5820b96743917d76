// A tmux server of a test's own, with one 80 x 25 window running a command:
// keys and bytes go in, the screen and the terminal's state come out.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/shell_command.h"

struct TmuxSessionOptions {
  std::string session = "e2e";
  std::string program = "tmux";
  bool manual_window_size = false;  // the window keeps its size whatever the clients do
  std::string pipe_to;              // a file that gets every byte the pane's program writes, if not empty
};

struct CaptureOptions {
  bool trailing_spaces = false;  // each line keeps the blanks at its end (-N)
  bool attributes = false;       // colours and attributes as escape sequences (-e)
};

class TmuxSession {
 public:
  // Starts the server (with no configuration file and no escape delay)
  // and the window, which runs command with the shell. The socket's name is
  // socket_prefix with the process id and a count: no two servers share one.
  TmuxSession(const std::string& socket_prefix, const std::string& command,
              const TmuxSessionOptions& options = {});
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Ends the server and everything in its window; the destructor does it
  // too, if it has not been done before.
  void kill_server();

  // Any tmux command on this server; its output with its errors.
  CommandResult tmux(const std::string& args);
  // Keys by tmux's names ("Enter", "C-a", "M-F1"), several separated by blanks.
  void keys(const std::string& names);
  // Bytes typed as they are, such as a terminal's mouse report.
  void literal(const std::string& bytes);
  // A tmux format ("#{alternate_on}") expanded for the window, without its line end.
  std::string display(const std::string& format);
  // The visible screen, a line each row.
  std::string capture(const CaptureOptions& options = {});
  // The pane's 25 rows, every character outside ASCII as '?', trailing
  // blanks dropped.
  std::vector<std::string> screen();
  // Waits up to five seconds for the screen to satisfy ok; the failure
  // shows the screen as it was last.
  testing::AssertionResult wait_for(const std::string& what,
                                    const std::function<bool(const std::vector<std::string>&)>& ok);
  void resize(int columns, int rows);

 private:
  std::string program_;
  std::string socket_;
  std::string target_;
  bool running_ = true;
};
