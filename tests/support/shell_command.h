// Running shell commands from a test.
#pragma once

#include <string>

// What one shell command wrote to its standard output, and how it ended.
struct CommandResult {
  int status;  // the exit status, or 128 + the signal that ended it
  std::string output;
};

// Runs a command with /bin/sh and waits for it to end.
CommandResult run_command(const std::string& command);

// s as one word for the shell, whatever it holds.
std::string shell_quoted(const std::string& s);
