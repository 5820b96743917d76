// The two example hosts in a real terminal: tmux runs pc_form and
// curses_form on the example help; F1 on the second field opens that
// field's page, a link and Alt+F1 work, Esc gives the form back, F10 gives
// the terminal back as it was; a signal while the window is open too.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/shell_command.h"
#include "tests/support/tmux_session.h"

namespace {

class Tmux : public TmuxSession {
 public:
  explicit Tmux(const std::string& command) : TmuxSession("tqhelp-host-", command) {}

  // The screen with its colours, for comparing a screen with itself later.
  std::string picture() { return capture({.trailing_spaces = true, .attributes = true}); }
};

bool row_has(const std::vector<std::string>& rows, int row, const std::string& text) {
  return rows[static_cast<std::size_t>(row)].find(text) != std::string::npos;
}

struct Host {
  const char* name;
  const char* program;
};

class HostE2e : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override {
    if (run_command("tmux -V >/dev/null 2>&1; echo $?").output != "0\n")
      GTEST_SKIP() << "tmux is not installed";
    if (std::string(GetParam().program).empty()) GTEST_SKIP() << GetParam().name << " is not built";
    char templ[] = "/tmp/tqhelp-host-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    if (!dir_.empty()) run_command("rm -rf " + shell_quoted(dir_));
  }
  // The shell line: the terminal's settings before, the host (its process
  // id in a file), its exit status and the settings after.
  std::string command() const {
    std::string d = shell_quoted(dir_);
    return "stty -g > " + d + "/before; sh -c 'echo $$ > " + dir_ + "/pid; exec \"$0\" \"$1\"' " +
           shell_quoted(GetParam().program) + " " + shell_quoted(EXAMPLE_HELP) +
           "; echo exit-status=$?; stty -g > " + d + "/after; sleep 60";
  }
  std::string file(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  testing::AssertionResult form(Tmux& t) {
    return t.wait_for("the form", [](const auto& rows) {
      return row_has(rows, 0, "Address form") && row_has(rows, 8, "Street:") && row_has(rows, 24, "F10 Quit");
    });
  }
  // The help window on the page of that title, its first text line shown.
  testing::AssertionResult showing(Tmux& t, const std::string& title, const std::string& first_line) {
    return t.wait_for("the page " + title, [&](const auto& rows) {
      return rows[2].find(title) == 10 && rows[4].find(first_line) == 11 &&
             row_has(rows, 24, "ESCape End Help   ALT+F1 Previous Page");
    });
  }
  testing::AssertionResult terminal_given_back(Tmux& t) {
    if (!t.wait_for("the shell's screen", [](const auto& rows) { return row_has(rows, 0, "exit-status=0"); }))
      return testing::AssertionFailure() << "no exit status 0";
    for (int i = 0; i < 100 && file("after").empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (file("before") != file("after"))
      return testing::AssertionFailure() << "stty before: " << file("before") << "after: " << file("after");
    std::string flags = t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}");
    if (flags != "0 1 0 0") return testing::AssertionFailure() << "alternate, cursor, mouse flags: " << flags;
    return testing::AssertionSuccess();
  }

  std::string dir_;
};

TEST_P(HostE2e, F1OnTheSecondFieldShowsItsPageAndEscGivesTheFormBack) {
  Tmux t(command());
  ASSERT_TRUE(form(t));
  t.keys("Tab");
  t.literal("Lindenweg 3");
  ASSERT_TRUE(t.wait_for("the text typed", [](const auto& rows) { return row_has(rows, 8, "Lindenweg 3"); }));
  std::string before = t.picture();

  t.keys("F1");
  ASSERT_TRUE(showing(t, "Street field", "The Street field"));
  // The page's link to the City field is the first thing of its line 6.
  for (int i = 0; i < 6; ++i) t.keys("Down");
  t.keys("Enter");
  ASSERT_TRUE(showing(t, "City field", "The City field"));
  t.keys("M-F1");
  ASSERT_TRUE(showing(t, "Street field", "The Street field"));
  t.keys("Escape");
  ASSERT_TRUE(form(t));
  EXPECT_TRUE(t.wait_for("the form as it was", [&](const auto&) { return t.picture() == before; }));

  // Help again, from the first field this time.
  t.keys("Up");
  t.keys("F1");
  ASSERT_TRUE(showing(t, "Name field", "The Name field"));
  t.keys("Escape");
  ASSERT_TRUE(form(t));
  t.keys("F10");
  EXPECT_TRUE(terminal_given_back(t));
}

TEST_P(HostE2e, ASignalWhileTheWindowIsOpenLeavesTheTerminalRestored) {
  Tmux t(command());
  ASSERT_TRUE(form(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, "Name field", "The Name field"));
  pid_t pid = static_cast<pid_t>(std::stol(file("pid")));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // pc_form ends by the signal (status 143); curses_form by the handler
  // that ncurses installs, which runs once the terminal is given back.
  std::string ended = GetParam().program == std::string(PC_FORM_PATH) ? "exit-status=143" : "exit-status=";
  ASSERT_TRUE(t.wait_for("the shell's screen", [&](const auto& rows) {
    return row_has(rows, 0, ended) || row_has(rows, 1, ended);
  }));
  for (int i = 0; i < 100 && file("after").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(file("before"), file("after"));
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}"), "0 1 0 0");
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, HostE2e, ::testing::Values(Host{"pc_form", PC_FORM_PATH}, Host{"curses_form", CURSES_FORM_PATH}),
    [](const testing::TestParamInfo<Host>& info) { return std::string(info.param.name); });

}  // namespace
