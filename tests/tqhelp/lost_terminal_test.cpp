// The real terminal back end under the library, on a pseudo-terminal, with
// the help window open: when the terminal's other end closes, a host that
// ignores SIGHUP is not ended by the library and tqhelp_show returns
// TQHELP_E_NO_TERMINAL; a signal that the host handles reaches its handler,
// after the terminal is given back.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/compile_help_source.h"
#include "tqhelp/tqhelp.h"

namespace {

constexpr int HOST_HANDLER_SAID = -100;
constexpr int HOST_HANDLER_STATUS = 7;

int result_fd = -1;  // in the child: where it writes what happened

// The host's own handler of SIGTERM: it says so and ends with its status.
void host_on_term(int) {
  int said = HOST_HANDLER_SAID;
  [[maybe_unused]] ssize_t n = write(result_fd, &said, sizeof said);
  _exit(HOST_HANDLER_STATUS);
}

// A child on a pseudo-terminal that runs `set_up`, shows the help window and
// writes what tqhelp_show returned into a pipe.
struct HelpChild {
  pid_t pid = -1;
  int master = -1;  // the terminal's other end
  int result = -1;  // the pipe's reading end
};

HelpChild start_child(void (*set_up)()) {
  std::vector<std::uint8_t> help = compile_help_source("\\#One\nThe only page.\f");
  write_file_bytes("help.hlp", std::string(help.begin(), help.end()));
  HelpChild c;
  int result_pipe[2];
  if (pipe(result_pipe) != 0) return c;
  c.pid = forkpty(&c.master, nullptr, nullptr, nullptr);
  if (c.pid == 0) {
    close(result_pipe[0]);
    result_fd = result_pipe[1];
    set_up();
    setenv("TERM", "xterm", 1);
    int error = 0;
    tqhelp_file* file = tqhelp_open("help.hlp", &error);
    int shown = file != nullptr ? tqhelp_show(file, 0) : 1000 + error;
    [[maybe_unused]] ssize_t n = write(result_fd, &shown, sizeof shown);
    tqhelp_close(file);
    _exit(0);
  }
  close(result_pipe[1]);
  c.result = result_pipe[0];
  return c;
}

// What the child wrote to its terminal, read until `text` has come or ten
// seconds have passed.
std::string read_terminal_until(int master, const std::string& text, std::string seen = {}) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    struct pollfd fd {
      master, POLLIN, 0
    };
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen;
}

// The number the child wrote, or none within ten seconds.
std::optional<int> child_said(const HelpChild& c) {
  struct pollfd fd {
    c.result, POLLIN, 0
  };
  int said = 0;
  if (poll(&fd, 1, 10000) != 1 || read(c.result, &said, sizeof said) != static_cast<ssize_t>(sizeof said))
    return std::nullopt;
  return said;
}

int wait_child(const HelpChild& c) {
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.result);
  return status;
}

TEST(LostTerminal, TheWindowEndsAndTheCallSaysSo) {
  ScratchDir dir;
  HelpChild c = start_child([] { signal(SIGHUP, SIG_IGN); });
  ASSERT_GT(c.pid, 0);
  EXPECT_NE(read_terminal_until(c.master, "One").find("One"), std::string::npos) << "the window never showed";
  close(c.master);
  EXPECT_EQ(child_said(c), std::optional<int>(TQHELP_E_NO_TERMINAL)) << "tqhelp_show did not say so";
  int status = wait_child(c);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(BorrowedTerminal, AHandledSignalReachesTheHostOnceTheTerminalIsGivenBack) {
  ScratchDir dir;
  HelpChild c = start_child([] { signal(SIGTERM, host_on_term); });
  ASSERT_GT(c.pid, 0);
  std::string seen = read_terminal_until(c.master, "One");
  ASSERT_NE(seen.find("One"), std::string::npos) << "the window never showed";
  std::size_t window_at = seen.size();
  ASSERT_EQ(kill(c.pid, SIGTERM), 0);
  const std::string main_screen = "\x1b[?1049l";
  seen = read_terminal_until(c.master, main_screen, seen);
  EXPECT_NE(seen.find(main_screen, window_at), std::string::npos) << "the main screen was not given back";
  EXPECT_EQ(child_said(c), std::optional<int>(HOST_HANDLER_SAID)) << "the host's handler did not run";
  int status = wait_child(c);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == HOST_HANDLER_STATUS) << "status " << status;
  close(c.master);
}

}  // namespace
