// A program of the build started in a pseudo-terminal of its own, for the
// benches that drive tqview as a reader's terminal would: the terminal's
// master side to write keys to and read the screen's bytes from.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

class PtyProgram {
 public:
  // Starts program with one argument in a terminal of columns x rows, with
  // TERM=xterm-256color; fail is called (and must not return) when the
  // terminal or the process cannot be had.
  PtyProgram(const char* program, const std::string& argument, unsigned short columns, unsigned short rows,
             void (*fail)(const std::string&))
      : fail_(fail) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) fail_("no pseudo-terminal");
    std::string slave = ptsname(master_);
    pid_ = fork();
    if (pid_ < 0) fail_("fork");
    if (pid_ == 0) {
      setsid();
      int fd = open(slave.c_str(), O_RDWR);
      if (fd < 0) _exit(127);
      ioctl(fd, TIOCSCTTY, 0);
      struct winsize ws {};
      ws.ws_row = rows;
      ws.ws_col = columns;
      ioctl(fd, TIOCSWINSZ, &ws);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("NO_COLOR");
      execl(program, program, argument.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void write_all(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail_("write to the viewer");
      done += static_cast<std::size_t>(n);
    }
  }

  // Whether the program has ended, without waiting.
  bool has_exited() {
    int status = 0;
    if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }

  int master() const { return master_; }

 private:
  void (*fail_)(const std::string&);
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
};
