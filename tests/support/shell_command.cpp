/*
 * Runs a command through popen, collecting its output until the pipe ends, and quotes text for use
 * in such a command.
 */
#include "tests/support/shell_command.h"

#include <sys/wait.h>

#include <cstdio>

CommandResult run_command(const std::string& command) {
  CommandResult result{-1, ""};
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = pclose(pipe);
  // A command ended by signal 9 gives 137; when pclose fails, status stays -1.
  if (status != -1) result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  // A quote inside closes the quoted part, adds an escaped quote and opens it again: a'b becomes
  // 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
