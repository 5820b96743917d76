// A real program started from a test, with its standard output and error
// going to files of its own (or standard output to a pipe that the test
// holds, or closed), its address space and file size limited on request, and
// no core file.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <vector>

struct ChildSetup {
  std::string dir = ".";      // the working directory
  bool close_stdout = false;  // standard output closed
  bool close_stderr = false;  // standard error closed
  std::string stdout_file;    // standard output into this file instead of the capture
  bool stdout_pipe = false;   // standard output into a pipe of one page that nobody reads
  rlim_t address_space = RLIM_INFINITY;
  rlim_t file_size = RLIM_INFINITY;
  std::vector<std::string> environment;  // NAME=value entries added to the test's own
};

class Child {
 public:
  explicit Child(const std::vector<std::string>& argv, const ChildSetup& setup = {});
  ~Child();  // a child still running is killed
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Waits until it ends, at most timeout_ms: true when it has ended.
  bool wait(int timeout_ms = 20000);
  bool exited() const { return ended_ && WIFEXITED(status_); }
  int exit_status() const { return exited() ? WEXITSTATUS(status_) : -1; }
  int term_signal() const { return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
  // What it wrote so far.
  std::string out() const;
  std::string err() const;
  // Bytes waiting in the standard output pipe (stdout_pipe only).
  int pipe_bytes() const;
  // Closes the test's end of that pipe: writes into it fail from now on.
  void close_pipe();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  int pipe_read_ = -1;
  std::string out_file_, err_file_;
};
