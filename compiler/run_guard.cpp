#include "compiler/run_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

namespace tqc {

namespace {

constexpr int CLEAN_UP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int IGNORED_SIGNALS[] = {SIGXFSZ, SIGPIPE};

// What the handlers read; each member is written in one store of a
// sig_atomic_t, so a handler sees it either before or after.
struct GuardState {
  volatile sig_atomic_t temp_fd = -1;  // the run's temporary file
  const char* volatile temp_name = nullptr;
  volatile sig_atomic_t help_fd = -1;    // a descriptor of its own for the help file
  volatile sig_atomic_t header_fd = -1;  // and for the header file
  const char* volatile header_name = nullptr;
  const char* volatile head_line = nullptr;
  volatile sig_atomic_t head_length = 0;
  const char* out_of_memory_report = nullptr;
  bool armed = false;
  struct sigaction saved_clean_up[std::size(CLEAN_UP_SIGNALS)];
  bool caught[std::size(CLEAN_UP_SIGNALS)];
  struct sigaction saved_ignored[std::size(IGNORED_SIGNALS)];
  std::new_handler saved_new_handler = nullptr;
};

GuardState guard;

void forget_file(volatile sig_atomic_t& fd) {
  int was = fd;
  fd = -1;
  if (was >= 0) ::close(was);
}

// A descriptor of the guard's own, so that the file can still be reached
// after the compile has closed its handle.
void keep_file(volatile sig_atomic_t& fd, FileHandle file) {
  forget_file(fd);
  if (file != NO_FILE) fd = ::fcntl(file, F_DUPFD_CLOEXEC, 3);
}

void on_signal(int sig) {
  int saved_errno = errno;
  guard_clean_up();
  end_by_signal(sig);
  errno = saved_errno;  // not reached
}

// Allocation failure: there is no way to go on without the memory, and no
// exception to unwind with. The report, the clean-up of a failed compile,
// status 1.
void on_allocation_failure() {
  std::fflush(stdout);
  if (guard.out_of_memory_report != nullptr) std::fputs(guard.out_of_memory_report, stderr);
  guard_clean_up();
  std::fflush(stdout);
  ::_exit(1);
}

// The header as a failed compile leaves it: its head line and nothing else.
void clean_up_header() {
  const char* name = guard.header_name;
  const char* head = guard.head_line;
  std::size_t length = static_cast<std::size_t>(guard.head_length);
  if (name == nullptr || head == nullptr) return;
  int fd = guard.header_fd;
  if (fd >= 0) {
    if (::pwrite(fd, head, length, 0) == static_cast<ssize_t>(length))
      ::ftruncate(fd, static_cast<off_t>(length));
    return;
  }
  // Not made yet: made now, as the header generator makes it.
  struct stat st;
  if (::lstat(name, &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return;
    if (::unlink(name) != 0) return;
  }
  fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return;
  ssize_t put = ::write(fd, head, length);
  static_cast<void>(put);  // nothing more can be done about a failure here
  ::close(fd);
}

}  // namespace

void guard_clean_up() {
  // Nothing of the help file was made by this run until it was created.
  if (guard.help_fd >= 0) {
    ::ftruncate(guard.help_fd, 0);
    clean_up_header();
  }
  const char* temp_name = guard.temp_name;
  if (guard.temp_fd >= 0 && temp_name != nullptr) {
    struct stat by_name, open_file;
    if (::fstat(guard.temp_fd, &open_file) == 0 && ::lstat(temp_name, &by_name) == 0 &&
        by_name.st_dev == open_file.st_dev && by_name.st_ino == open_file.st_ino)
      ::unlink(temp_name);
  }
}

void end_by_signal(int sig) {
  ::signal(sig, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(sig);
}

void guard_run_begin(const char* out_of_memory_report) {
  guard_run_end();
  guard.out_of_memory_report = out_of_memory_report;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : CLEAN_UP_SIGNALS) sigaddset(&action.sa_mask, sig);  // one clean-up at a time
  for (std::size_t i = 0; i < std::size(CLEAN_UP_SIGNALS); ++i) {
    ::sigaction(CLEAN_UP_SIGNALS[i], nullptr, &guard.saved_clean_up[i]);
    // A signal ignored from the start (a background job, nohup) stays so.
    guard.caught[i] = guard.saved_clean_up[i].sa_handler != SIG_IGN;
    if (guard.caught[i]) ::sigaction(CLEAN_UP_SIGNALS[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (std::size_t i = 0; i < std::size(IGNORED_SIGNALS); ++i)
    ::sigaction(IGNORED_SIGNALS[i], &ignore, &guard.saved_ignored[i]);
  guard.saved_new_handler = std::set_new_handler(on_allocation_failure);
  guard.armed = true;
}

void guard_run_end() {
  if (!guard.armed) return;
  std::set_new_handler(guard.saved_new_handler);
  for (std::size_t i = 0; i < std::size(CLEAN_UP_SIGNALS); ++i)
    if (guard.caught[i]) ::sigaction(CLEAN_UP_SIGNALS[i], &guard.saved_clean_up[i], nullptr);
  for (std::size_t i = 0; i < std::size(IGNORED_SIGNALS); ++i)
    ::sigaction(IGNORED_SIGNALS[i], &guard.saved_ignored[i], nullptr);
  guard.temp_fd = -1;
  guard.temp_name = nullptr;
  guard.out_of_memory_report = nullptr;
  forget_file(guard.help_fd);
  guard.header_name = nullptr;
  guard.head_line = nullptr;
  forget_file(guard.header_fd);
  guard.armed = false;
}

void guard_temp_file(FileHandle file, const char* name) {
  guard.temp_fd = -1;
  guard.temp_name = name;
  guard.temp_fd = file;
}

void guard_help_file(FileHandle file) { keep_file(guard.help_fd, file); }

void guard_header(const char* name, const char* head_line, std::size_t head_length) {
  guard.head_line = nullptr;
  guard.head_length = static_cast<sig_atomic_t>(head_length);
  guard.head_line = head_line;
  guard.header_name = name;
}

void guard_header_file(FileHandle file) { keep_file(guard.header_fd, file); }

}  // namespace tqc
