/*
 * Starts a program by fork and exec and lets a test follow it. The constructor prepares names,
 * arguments and environment in the parent, then the forked child redirects its output, sets its
 * limits and signals, and turns into the program. wait() polls for the end and stores the status
 * that the exit queries decode. The capture files can be read at any time and last as long as the
 * Child object.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/compile_help_source.h"

namespace {

// mkstemp creates the file and writes its unique name over the X's in pattern. Only the name is
// kept, because the child opens the file again by name.
std::string capture_file(const char* what) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/tq-child-" + what + "-XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    ADD_FAILURE() << "cannot make " << pattern;
    return "";
  }
  ::close(fd);
  return pattern;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const ChildSetup& setup) {
  out_file_ = capture_file("out");
  err_file_ = capture_file("err");
  int pipe_fds[2] = {-1, -1};
  if (setup.stdout_pipe) {
    // O_CLOEXEC drops the child's copy of the read end at the exec, leaving the test as the only
    // reader; otherwise close_pipe() could not make writes fail. The dup2 copy on descriptor 1
    // does not inherit the flag.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) ADD_FAILURE() << "cannot make a pipe";
    ::fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);
    pipe_read_ = pipe_fds[0];
  }
  std::vector<char*> words;
  for (const std::string& w : argv) words.push_back(const_cast<char*>(w.c_str()));
  words.push_back(nullptr);
  // Everything that allocates is done before the fork. A relative stdout_file is opened after the
  // chdir, so it counts from setup.dir.
  std::string out_name = setup.stdout_file.empty() ? out_file_ : setup.stdout_file;
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  for (const std::string& e : setup.environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to the exec.
    if (::chdir(setup.dir.c_str()) != 0) ::_exit(126);
    int err = ::open(err_file_.c_str(), O_WRONLY | O_TRUNC);
    if (err < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (setup.close_stdout) {
      ::close(1);
    } else if (setup.stdout_pipe) {
      if (::dup2(pipe_fds[1], 1) < 0) ::_exit(126);
    } else {
      int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || ::dup2(out, 1) < 0) ::_exit(126);
    }
    if (setup.close_stderr) ::close(2);  // last, so that no other open takes its number
    struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (setup.file_size != RLIM_INFINITY) {
      struct rlimit limit = {setup.file_size, setup.file_size};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (setup.address_space != RLIM_INFINITY) {
      struct rlimit limit = {setup.address_space, setup.address_space};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    // Signals as a shell would leave them for a program it starts.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // Ignored signals and the signal mask survive an exec, so the program would otherwise inherit
    // the test runner's.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(words[0], words.data(), env.data());
    ::_exit(127);
  }
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  if (pid_ < 0) ADD_FAILURE() << "cannot fork";
}

Child::~Child() {
  // The test for a positive pid matters: after a failed fork pid_ is -1, and kill(-1) signals
  // every process it may reach. Once the child is reaped, its number may belong to another
  // process.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (pipe_read_ >= 0) ::close(pipe_read_);
  std::remove(out_file_.c_str());
  std::remove(err_file_.c_str());
}

bool Child::wait(int timeout_ms) {
  if (ended_ || pid_ <= 0) return ended_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Polled before the deadline is looked at, so a timeout of 0 still notices a child that has
    // ended.
    pid_t got = ::waitpid(pid_, &status_, WNOHANG);
    if (got == pid_) return ended_ = true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string Child::out() const { return read_file_text(out_file_); }
std::string Child::err() const { return read_file_text(err_file_); }

// Counts the bytes without taking them; -1 means there is no open pipe.
int Child::pipe_bytes() const {
  int n = 0;
  if (pipe_read_ < 0 || ::ioctl(pipe_read_, FIONREAD, &n) != 0) return -1;
  return n;
}

void Child::close_pipe() {
  if (pipe_read_ >= 0) ::close(pipe_read_);
  // Keeps the destructor from closing the descriptor a second time.
  pipe_read_ = -1;
}
