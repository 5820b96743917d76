#include "system/clean_up_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "system/end_by_signal.h"

namespace tqsys {

namespace {

constexpr int CLEAN_UP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A temporary file: its name and identity. The name is published last and
// withdrawn first, so a handler that sees it sees the identity with it.
struct Temporary {
  const char* volatile name = nullptr;
  volatile dev_t device = 0;
  volatile ino_t inode = 0;
};

// What the handlers read; each member is written in one store, so a handler
// sees it either before or after.
struct GuardState {
  Temporary temporaries[4];
  volatile sig_atomic_t empty_fd = -1;    // a descriptor of its own for the file to empty
  volatile sig_atomic_t rewrite_fd = -1;  // and for the file to rewrite
  const char* volatile rewrite_name = nullptr;
  const char* volatile rewrite_bytes = nullptr;
  volatile sig_atomic_t rewrite_length = 0;
  GuardSettings settings;
  bool armed = false;
  struct sigaction saved_clean_up[std::size(CLEAN_UP_SIGNALS)];
  bool caught[std::size(CLEAN_UP_SIGNALS)] = {};
  struct sigaction saved_file_size;
  struct sigaction saved_pipe;
  std::new_handler saved_new_handler = nullptr;
};

GuardState guard;

void forget_file(volatile sig_atomic_t& fd) {
  int was = fd;
  fd = -1;
  if (was >= 0) ::close(was);
}

void keep_file(volatile sig_atomic_t& fd, int file) {
  forget_file(fd);
  if (file >= 0) fd = ::fcntl(file, F_DUPFD_CLOEXEC, 3);
}

void on_signal(int sig) {
  int saved_errno = errno;
  guard_clean_up();
  end_by_signal(sig);
  errno = saved_errno;  // not reached
}

// There is no way to go on without the memory, and no exception to unwind
// with: the message, the clean-up, the status.
void on_allocation_failure() {
  std::fflush(stdout);  // what was said before comes first
  const char* line = guard.settings.out_of_memory_line;
  bool ok = ::write(STDERR_FILENO, line, std::strlen(line)) >= 0;
  static_cast<void>(ok);  // nothing more can be said
  guard_clean_up();
  std::fflush(stdout);
  ::_exit(guard.settings.out_of_memory_status);
}

// The file to rewrite as the clean-up leaves it: its bytes and nothing else.
void rewrite() {
  const char* name = guard.rewrite_name;
  const char* bytes = guard.rewrite_bytes;
  std::size_t length = static_cast<std::size_t>(guard.rewrite_length);
  if (name == nullptr || bytes == nullptr) return;
  int fd = guard.rewrite_fd;
  if (fd >= 0) {
    if (::pwrite(fd, bytes, length, 0) == static_cast<ssize_t>(length))
      ::ftruncate(fd, static_cast<off_t>(length));
    return;
  }
  // Not made yet: made now, in the place of what the name stands for.
  struct stat st;
  if (::lstat(name, &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return;
    if (::unlink(name) != 0) return;
  }
  fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return;
  ssize_t put = ::write(fd, bytes, length);
  static_cast<void>(put);  // nothing more can be done about a failure here
  ::close(fd);
}

}  // namespace

void guard_clean_up() {
  if (guard.empty_fd >= 0) ::ftruncate(guard.empty_fd, 0);
  rewrite();
  for (Temporary& t : guard.temporaries) {
    const char* name = t.name;
    if (name == nullptr) continue;
    struct stat by_name;
    if (::lstat(name, &by_name) == 0 && by_name.st_dev == t.device && by_name.st_ino == t.inode)
      ::unlink(name);
  }
}

void guard_begin(const GuardSettings& settings) {
  guard_end();
  guard.settings = settings;
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : CLEAN_UP_SIGNALS) sigaddset(&action.sa_mask, sig);  // one clean-up at a time
  for (std::size_t i = 0; i < std::size(CLEAN_UP_SIGNALS); ++i) {
    ::sigaction(CLEAN_UP_SIGNALS[i], nullptr, &guard.saved_clean_up[i]);
    guard.caught[i] = guard.saved_clean_up[i].sa_handler != SIG_IGN;
    if (guard.caught[i]) ::sigaction(CLEAN_UP_SIGNALS[i], &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &guard.saved_file_size);
  if (settings.ignore_broken_pipe) ::sigaction(SIGPIPE, &ignore, &guard.saved_pipe);
  guard.saved_new_handler = std::set_new_handler(on_allocation_failure);
  guard.armed = true;
}

void guard_end() {
  if (!guard.armed) return;
  std::set_new_handler(guard.saved_new_handler);
  for (std::size_t i = 0; i < std::size(CLEAN_UP_SIGNALS); ++i)
    if (guard.caught[i]) ::sigaction(CLEAN_UP_SIGNALS[i], &guard.saved_clean_up[i], nullptr);
  ::sigaction(SIGXFSZ, &guard.saved_file_size, nullptr);
  if (guard.settings.ignore_broken_pipe) ::sigaction(SIGPIPE, &guard.saved_pipe, nullptr);
  for (Temporary& t : guard.temporaries) t.name = nullptr;
  forget_file(guard.empty_fd);
  guard.rewrite_name = nullptr;
  guard.rewrite_bytes = nullptr;
  forget_file(guard.rewrite_fd);
  guard.armed = false;
}

bool guard_armed() { return guard.armed; }

int guard_temporary(const char* name, int fd) {
  struct stat made;
  if (name == nullptr || ::fstat(fd, &made) != 0) return -1;
  for (std::size_t i = 0; i < std::size(guard.temporaries); ++i) {
    Temporary& t = guard.temporaries[i];
    if (t.name != nullptr) continue;
    t.device = made.st_dev;
    t.inode = made.st_ino;
    t.name = name;
    return static_cast<int>(i);
  }
  return -1;
}

void guard_forget_temporary(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < std::size(guard.temporaries))
    guard.temporaries[slot].name = nullptr;
}

void guard_empty(int fd) { keep_file(guard.empty_fd, fd); }

void guard_rewrite(const char* name, const char* bytes, std::size_t length) {
  guard.rewrite_bytes = nullptr;
  guard.rewrite_length = static_cast<sig_atomic_t>(length);
  guard.rewrite_bytes = bytes;
  guard.rewrite_name = name;
}

void guard_rewrite_file(int fd) { keep_file(guard.rewrite_fd, fd); }

}  // namespace tqsys
