// The real terminal back end under the library, on a pseudo-terminal that
// its other end closes while the help window is open: a host that ignores
// SIGHUP is not ended by the library; tqhelp_show returns
// TQHELP_E_NO_TERMINAL.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/compile_help_source.h"
#include "tqhelp/tqhelp.h"

namespace {

TEST(LostTerminal, TheWindowEndsAndTheCallSaysSo) {
  ScratchDir dir;
  std::vector<std::uint8_t> help = compile_help_source("\\#One\nThe only page.\f");
  write_file_bytes("help.hlp", std::string(help.begin(), help.end()));
  int result_pipe[2];
  ASSERT_EQ(pipe(result_pipe), 0);
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result_pipe[0]);
    signal(SIGHUP, SIG_IGN);
    setenv("TERM", "xterm", 1);
    int error = 0;
    tqhelp_file* file = tqhelp_open("help.hlp", &error);
    int shown = file != nullptr ? tqhelp_show(file, 0) : 1000 + error;
    [[maybe_unused]] ssize_t n = write(result_pipe[1], &shown, sizeof shown);
    tqhelp_close(file);
    _exit(0);
  }
  close(result_pipe[1]);
  // Wait for the window's title on the terminal, then close its other end.
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find("One") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    struct pollfd fd {
      master, POLLIN, 0
    };
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_NE(seen.find("One"), std::string::npos) << "the window never showed";
  close(master);

  int shown = 0;
  struct pollfd fd {
    result_pipe[0], POLLIN, 0
  };
  ASSERT_EQ(poll(&fd, 1, 10000), 1) << "tqhelp_show did not return";
  ASSERT_EQ(read(result_pipe[0], &shown, sizeof shown), static_cast<ssize_t>(sizeof shown));
  EXPECT_EQ(shown, TQHELP_E_NO_TERMINAL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  close(result_pipe[0]);
}

}  // namespace
