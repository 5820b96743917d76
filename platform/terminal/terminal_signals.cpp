#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "platform/terminal/terminal_mode.h"

namespace platform {

namespace {

// Signals whose default action ends the program, so the terminal must be
// given back before it goes.
constexpr int ENDING_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t resumed = 0;
bool installed = false;
sigset_t handled_set;
// What each handled signal did before, and the signal stack before, for
// terminal_signals_uninstall.
struct sigaction saved_actions[NSIG];
stack_t saved_stack;
bool stack_saved = false;

// Room to run the crash handler when the stack itself overflowed.
alignas(16) char crash_stack[64 * 1024];

void wake() {
  int saved_errno = errno;
  char byte = 0;
  // A full pipe already wakes the waiter.
  [[maybe_unused]] ssize_t n = write(wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

// Whether the disposition is a handler of the program's own.
bool is_handler(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Restores the terminal, then lets the signal do what it would have done
// without us: the program's own handler from before the install (a host
// program's clean-up, when a library borrowed the terminal), or the default
// action, so that the parent sees the real cause.
void on_ending_signal(int sig) {
  terminal_mode_restore();
  if (is_handler(saved_actions[sig]))
    sigaction(sig, &saved_actions[sig], nullptr);
  else
    signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns (the signal is blocked here)
}

// A crash: the terminal restored, then the default action, whatever handled
// the signal before (a sanitizer's report would only hide the cause).
void on_crash_signal(int sig) {
  terminal_mode_restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_stop(int) {
  int saved_errno = errno;
  terminal_mode_restore();
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  struct sigaction again {};
  again.sa_handler = on_stop;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  // Back (or never stopped: the system discards the stop of a process
  // group without a parent to resume it): take the terminal again and have
  // the screen repainted.
  terminal_mode_resume();
  resumed = 1;
  wake();
  errno = saved_errno;
}

void on_continue(int) {
  resumed = 1;
  wake();
}

void on_resize(int) {
  resized = 1;
  wake();
}

// Installs handler for sig unless the program was started with it ignored.
void install(int sig, void (*handler)(int), int flags) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (old.sa_handler == SIG_IGN && sig != SIGCONT && sig != SIGWINCH) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  if (sigaction(sig, &action, nullptr) == 0) {
    saved_actions[sig] = old;
    sigaddset(&handled_set, sig);
  }
}

}  // namespace

bool terminal_signals_install() {
  if (installed) return true;
  // The pipe outlives an uninstall and serves the next install.
  if (wake_pipe[0] < 0) {
    if (pipe(wake_pipe) != 0) return false;
    for (int fd : wake_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  sigemptyset(&handled_set);
  resized = 0;
  resumed = 0;

  stack_t alt{};
  alt.ss_sp = crash_stack;
  alt.ss_size = sizeof crash_stack;
  bool on_alt_stack = sigaltstack(&alt, &saved_stack) == 0;
  stack_saved = on_alt_stack;

  for (int sig : ENDING_SIGNALS) install(sig, on_ending_signal, 0);
  for (int sig : CRASH_SIGNALS) install(sig, on_crash_signal, on_alt_stack ? SA_ONSTACK : 0);
  install(SIGTSTP, on_stop, 0);
  install(SIGCONT, on_continue, SA_RESTART);
  install(SIGWINCH, on_resize, SA_RESTART);
  installed = true;
  return true;
}

void terminal_signals_uninstall() {
  if (!installed) return;
  terminal_signals_block();
  sigset_t restored = handled_set;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&restored, sig) == 1) sigaction(sig, &saved_actions[sig], nullptr);
  if (stack_saved) {
    // A program without a signal stack of its own had one marked disabled.
    sigaltstack(&saved_stack, nullptr);
    stack_saved = false;
  }
  sigemptyset(&handled_set);
  installed = false;
  terminal_signals_drain();
  sigprocmask(SIG_UNBLOCK, &restored, nullptr);
}

int terminal_signals_wake_fd() { return wake_pipe[0]; }

void terminal_signals_drain() {
  char buffer[64];
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool terminal_signals_take_resize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool terminal_signals_take_resume() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void terminal_signals_block() { sigprocmask(SIG_BLOCK, &handled_set, nullptr); }
void terminal_signals_unblock() { sigprocmask(SIG_UNBLOCK, &handled_set, nullptr); }

}  // namespace platform
