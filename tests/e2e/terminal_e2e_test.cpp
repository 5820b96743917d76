// The terminal back end in a real terminal: the probe program runs in a
// tmux server of its own, keys and mouse reports go in with send-keys, and
// the screen, the log of events and the terminal's state after the end
// come back out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "format/cp437.h"
#include "platform/terminal/output_charset.h"
#include "tests/support/process_time.h"
#include "tests/support/shell_command.h"
#include "tests/support/terminal_emulator.h"
#include "tests/support/tmux_session.h"

namespace {

using namespace std::chrono_literals;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) lines.push_back(line);
  return lines;
}

// The probe's folder and the script its window runs. The shell catches
// SIGINT (so the probe gets the default action back and the shell lives on
// to ask the settings after it), and waits for the test to be ready before
// it starts the probe. With job control the probe runs in a process group of
// its own, as from an interactive shell, and the shell brings it back with
// fg once the test creates the file "resume".
std::string probe_folder(const std::string& term, bool job_control, const std::string& locale) {
  char dir_template[] = "/tmp/tq-e2e-XXXXXX";
  std::string dir = mkdtemp(dir_template);
  std::ofstream script(dir + "/run.sh");
  if (job_control) script << "set -m\n";
  script << "trap : INT\n"
         << "ulimit -c 0\n"
         << "while [ ! -e " << dir << "/go ]; do sleep 0.02; done\n"
         << "stty -g > " << dir << "/before\n"
         << "printf 'MAIN-SCREEN-MARK\\r\\n'\n"
         << "env -u NO_COLOR -u LANG LC_ALL=" << locale << " TERM=" << term << " " << PROBE_PATH << " " << dir
         << "/log\n"
         << "echo $? > " << dir << "/status\n";
  if (job_control)
    script << "while [ ! -e " << dir << "/resume ]; do sleep 0.02; done\n"
           << "fg\n";
  script << "stty -g > " << dir << "/after\n"
         << "touch " << dir << "/done\n"
         << "exec sleep 120\n";
  return dir;
}

// The probe's window keeps its size, and everything the probe writes goes to
// the file "output" as well.
TmuxSessionOptions session_options(const std::string& dir) {
  TmuxSessionOptions options;
  options.session = "probe";
  options.program = TMUX_PATH;
  options.manual_window_size = true;
  options.pipe_to = dir + "/output";
  return options;
}

struct ProbeOptions {
  std::string term = "screen";
  bool job_control = false;
  std::string locale = "C.UTF-8";
  std::string typed_before;  // bytes typed before the probe starts
};

ProbeOptions options_for(const std::string& term, bool job_control) {
  ProbeOptions options;
  options.term = term;
  options.job_control = job_control;
  return options;
}

// One tmux server with one 80 x 25 window running the probe.
class ProbeTerminal {
 public:
  explicit ProbeTerminal(const std::string& term = "screen", bool job_control = false)
      : ProbeTerminal(options_for(term, job_control)) {}
  explicit ProbeTerminal(const ProbeOptions& options)
      : dir_(probe_folder(options.term, options.job_control, options.locale)),
        tmux_("tq-e2e-", "sh " + dir_ + "/run.sh", session_options(dir_)) {
    if (!options.typed_before.empty()) tmux_.literal(options.typed_before);
    std::ofstream(dir_ + "/go").close();
    started_ = wait_for_log("ready");
  }

  ~ProbeTerminal() {
    tmux_.kill_server();
    run_command("rm -rf " + shell_quoted(dir_));
  }

  bool started() const { return started_; }

  void keys(const std::string& names) { tmux_.keys(names); }
  void literal(const std::string& bytes) { tmux_.literal(bytes); }
  std::string display(const std::string& format) { return tmux_.display(format); }
  std::vector<std::string> screen(bool colours = false) {
    CaptureOptions options;
    options.trailing_spaces = true;
    options.attributes = colours;
    return lines_of(tmux_.capture(options));
  }
  void resize(int columns, int rows) { tmux_.resize(columns, rows); }

  std::vector<std::string> log() { return lines_of(read_file(dir_ + "/log")); }
  std::string file(const std::string& name) { return read_file(dir_ + "/" + name); }
  void resume() { std::ofstream(dir_ + "/resume").close(); }

  // Waits until a log line starting with prefix is there (at most 10 s).
  bool wait_for_log(const std::string& prefix, std::size_t occurrences = 1) {
    return wait_until([&] {
      std::size_t n = 0;
      for (const std::string& line : log())
        if (line.rfind(prefix, 0) == 0) ++n;
      return n >= occurrences;
    });
  }

  bool wait_for_screen(const std::string& text) {
    return wait_until([&] {
      for (const std::string& line : screen())
        if (line.find(text) != std::string::npos) return true;
      return false;
    });
  }

  bool wait_for_end() {
    return wait_until([&] { return access((dir_ + "/done").c_str(), F_OK) == 0; });
  }

  int probe_pid() {
    for (const std::string& line : log())
      if (line.rfind("pid ", 0) == 0) return std::stoi(line.substr(4));
    return -1;
  }

  // The event lines after the message box closed.
  std::vector<std::string> events() {
    std::vector<std::string> e;
    for (const std::string& line : log())
      if (line.rfind("event ", 0) == 0) e.push_back(line.substr(6));
    return e;
  }

  template <typename Predicate>
  static bool wait_until(Predicate done) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return done();
  }

 private:
  std::string dir_;
  TmuxSession tmux_;
  bool started_ = false;
};

std::string glyphs(int from, int count) {
  std::string s;
  for (int ch = from; ch < from + count; ++ch) {
    const Utf8Glyph& g = cp437_utf8(static_cast<std::uint8_t>(ch));
    s.append(g.bytes, g.length);
  }
  return s;
}

// The text of a captured row from a column on (cells are one column each).
std::string from_column(const std::string& row, int col) {
  std::size_t i = 0;
  for (int c = 0; c < col && i < row.size(); ++c) {
    ++i;
    while (i < row.size() && (static_cast<unsigned char>(row[i]) & 0xC0) == 0x80) ++i;
  }
  return row.substr(i);
}

TEST(TerminalE2E, WithoutATerminalTheProbeSaysSoAndTouchesNothing) {
  char dir_template[] = "/tmp/tq-e2e-XXXXXX";
  std::string dir = mkdtemp(dir_template);
  CommandResult r =
      run_command(std::string(PROBE_PATH) + " " + dir + "/log </dev/null >" + dir + "/out 2>" + dir + "/err");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(dir + "/out"), "");
  std::vector<std::string> err = lines_of(read_file(dir + "/err"));
  EXPECT_EQ(err.size(), 1u);
  EXPECT_NE(access((dir + "/log").c_str(), F_OK), 0) << "nothing was started";
  run_command("rm -rf " + shell_quoted(dir));
}

TEST(TerminalE2E, ShowsTheMessageBoxGlyphsAndColours) {
  ProbeTerminal s;
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_screen("ERROR"));
  EXPECT_EQ(s.display("#{alternate_on} #{mouse_sgr_flag} #{mouse_button_flag}"), "1 1 1");
  EXPECT_TRUE(s.wait_for_log("mode 3 mouse 1"));
  std::vector<std::string> rows = s.screen();
  ASSERT_EQ(rows.size(), 25u);
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(from_column(rows[1 + r], 8).substr(0, glyphs(r * 64, 64).size()), glyphs(r * 64, 64));
  }
  // "Probe message" is shorter than the prompt: text column 30, frame 28-50.
  EXPECT_EQ(from_column(rows[9], 28).substr(0, std::string("╔═ ERROR ═").size()), "╔═ ERROR ═");
  EXPECT_EQ(from_column(rows[10], 28).rfind("║ Probe message", 0), 0u);
  EXPECT_EQ(from_column(rows[11], 28).rfind("║ press any key. . .", 0), 0u);
  EXPECT_EQ(from_column(rows[12], 28).rfind("╚═", 0), 0u);
  EXPECT_EQ(rows[24].rfind(" Probe ready", 0), 0u);

  std::vector<std::string> coloured = s.screen(true);
  // Yellow on red for the box, blinking for the prompt.
  EXPECT_NE(coloured[9].find("\x1b[93m\x1b[41m╔"), std::string::npos) << coloured[9];
  EXPECT_NE(coloured[11].find("\x1b[5m"), std::string::npos) << coloured[11];
  // The foregrounds in PC order: black, blue, green, cyan, red, magenta, brown, grey, then bright.
  const int sgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  std::string row6 = coloured[6];
  std::size_t at = 0;
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    std::string cell = "\x1b[" + std::to_string(sgr[c]) + "m" + std::string(1, static_cast<char>('A' + c));
    std::size_t found = row6.find(std::string(1, static_cast<char>('A' + c)), at);
    ASSERT_NE(found, std::string::npos);
    EXPECT_NE(row6.rfind("\x1b[" + std::to_string(sgr[c]) + "m", found), std::string::npos);
    at = found + 1;
  }
  EXPECT_NE(row6.find("\x1b[44m"), std::string::npos);  // background 1, blue
  // The box beeps with the terminal's bell.
  EXPECT_NE(s.file("output").find('\a'), std::string::npos);
}

TEST(TerminalE2E, KeysArriveAsKeyCodes) {
  struct Case {
    const char* keys;
    const char* code;
  };
  const Case cases[] = {
      {"a", "0061"},      {"Z", "005A"},      {"C-a", "0001"},     {"M-a", "011E"},     {"Enter", "000D"},
      {"Escape", "001B"}, {"BSpace", "0008"}, {"Tab", "0009"},     {"BTab", "010F"},    {"F1", "013B"},
      {"F5", "013F"},     {"F10", "0144"},    {"F12", "0186"},     {"M-F1", "0168"},    {"Up", "0148"},
      {"Down", "0150"},   {"Left", "014B"},   {"Right", "014D"},   {"Home", "0147"},    {"End", "014F"},
      {"PPage", "0149"},  {"NPage", "0151"},  {"C-PPage", "0184"}, {"C-NPage", "0176"}, {"IC", "0152"},
      {"DC", "0153"},
  };
  ProbeTerminal s;
  ASSERT_TRUE(s.started());
  s.keys("Space");  // closes the message box
  ASSERT_TRUE(s.wait_for_log("closed"));
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    s.keys(c.keys);
    ASSERT_TRUE(s.wait_for_log("event ", ++n));
    EXPECT_EQ(s.events().back(), std::string("0 ") + c.code + " 0 0");
  }
}

TEST(TerminalE2E, MouseReportsArriveAsReleases) {
  struct Case {
    const char* press;
    const char* release;
    const char* event;
  };
  const Case cases[] = {
      {"\x1b[<0;11;6M", "\x1b[<0;11;6m", "1 0000 10 5"},     // left
      {"\x1b[<2;1;1M", "\x1b[<2;1;1m", "2 0000 0 0"},        // xterm's right is the PC's 1
      {"\x1b[<1;80;25M", "\x1b[<1;80;25m", "3 0000 79 24"},  // xterm's middle is the PC's 2
  };
  ProbeTerminal s;
  ASSERT_TRUE(s.started());
  s.keys("Space");
  ASSERT_TRUE(s.wait_for_log("closed"));
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    s.literal(c.press);
    s.literal(std::string("\x1b[<32;3;3M"));  // a drag on the way
    s.literal(c.release);
    ASSERT_TRUE(s.wait_for_log("event ", ++n));
    EXPECT_EQ(s.events().back(), c.event);
  }
  // Beyond the 80 x 25 screen of a larger terminal nothing is an event: a
  // release there only lets the button go, and the key after it comes next
  // (its cell means nothing).
  s.literal("\x1b[<0;5;5M");
  s.literal("\x1b[<0;200;90m\x1b[<2;81;3M\x1b[<2;81;3m\x1b[<0;3;26M\x1b[<0;3;26m\x1b[<65;90;3M");
  s.keys("k");
  ASSERT_TRUE(s.wait_for_log("event ", ++n));
  EXPECT_EQ(s.events().back().substr(0, 6), "0 006B");
  // The wheel is no event without a scroll zone; with one, in SGR and
  // legacy reports, its steps, down positive.
  s.literal("\x1b[<65;3;3M\x1b[<64;3;3M\x1b[<64;3;3M");
  s.keys("z");
  ASSERT_TRUE(s.wait_for_log("event ", ++n));
  EXPECT_EQ(s.events().back().substr(0, 6), "0 007A") << "the wheel before it made no event";
  s.literal("\x1b[<65;3;3M\x1b[<65;3;3M\x1b[<64;3;3M\x1b[M\x61\x23\x23\x1b[M\x61\x23\x23");
  int steps = 0;
  for (int tries = 0; tries < 250 && steps != 3; ++tries) {
    steps = 0;
    for (const std::string& line : s.log())
      if (line.rfind("wheel ", 0) == 0) steps += std::stoi(line.substr(6));
    if (steps != 3) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(steps, 3);
  s.keys("k");
  std::vector<std::string> events;
  for (int tries = 0; tries < 250; ++tries) {
    events = s.events();
    if (!events.empty() && events.back().substr(0, 6) == "0 006B" && events.size() > n) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(events.size(), n + 1);
  for (std::size_t i = n; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].substr(0, 6), "5 0000");
  EXPECT_EQ(events.back().substr(0, 6), "0 006B");
}

TEST(TerminalE2E, KeysTypedDuringAPauseComeInOrder) {
  ProbeTerminal s;
  ASSERT_TRUE(s.started());
  s.keys("Space");
  ASSERT_TRUE(s.wait_for_log("closed"));
  s.keys("p a b F1 c");
  ASSERT_TRUE(s.wait_for_log("event ", 5));
  std::vector<std::string> e = s.events();
  EXPECT_EQ(e,
            (std::vector<std::string>{"0 0070 0 0", "0 0061 0 0", "0 0062 0 0", "0 013B 0 0", "0 0063 0 0"}));
  // The pause ended before the keys were taken.
  std::vector<std::string> log = s.log();
  auto paused = std::find(log.begin(), log.end(), "paused");
  ASSERT_NE(paused, log.end());
  EXPECT_EQ(*(paused + 1), "event 0 0061 0 0");
}

TEST(TerminalE2E, TheTerminalIsGivenBackOnEveryWayOut) {
  struct Case {
    const char* way;
    const char* keys;    // sent to the probe, or
    const char* signal;  // sent with kill
    int status;
  };
  const Case cases[] = {
      {"normal end", "q", nullptr, 0},
      {"Ctrl+C", "C-c", nullptr, 128 + SIGINT},
      {"SIGTERM", nullptr, "TERM", 128 + SIGTERM},
      {"SIGHUP", nullptr, "HUP", 128 + SIGHUP},
      {"uncaught exception", "x", nullptr, 128 + SIGABRT},
      {"crash signal", "s", nullptr, 128 + SIGSEGV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    ProbeTerminal s;
    ASSERT_TRUE(s.started());
    s.keys("Space");
    ASSERT_TRUE(s.wait_for_log("closed"));
    s.keys("c");  // a block cursor, which must not outlive the probe
    ASSERT_TRUE(s.wait_for_log("event ", 1));
    if (c.keys != nullptr) s.keys(c.keys);
    if (c.signal != nullptr)
      run_command(std::string("kill -") + c.signal + " " + std::to_string(s.probe_pid()));
    ASSERT_TRUE(s.wait_for_end());
    EXPECT_EQ(std::stoi(s.file("status")), c.status);
    EXPECT_EQ(s.file("after"), s.file("before"));
    EXPECT_EQ(s.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_button_flag}"), "0 1 0 0");
    std::vector<std::string> rows = s.screen();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].rfind("MAIN-SCREEN-MARK", 0), 0u) << "the main screen with its contents";
    // The probe's last bytes: mouse off, default colours, the terminal's own
    // cursor shape, the cursor shown, autowrap on, the main screen. After
    // them come only the shell's and the runtime's words.
    std::string output = s.file("output");
    const std::string restore =
        "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
    std::size_t at = output.find(restore);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(output.find(restore, at + 1), std::string::npos) << "given back once";
    EXPECT_EQ(output.find('\x1b', at + restore.size()), std::string::npos) << output.substr(at);
  }
}

char process_state(int pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

TEST(TerminalE2E, CtrlZGivesTheTerminalBackAndTheReturnRepaints) {
  ProbeTerminal s("screen", true);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_screen("Probe message"));
  int pid = s.probe_pid();
  s.keys("C-z");
  ASSERT_TRUE(ProbeTerminal::wait_until([&] { return process_state(pid) == 'T'; }));
  EXPECT_EQ(s.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
  s.resume();
  ASSERT_TRUE(s.wait_for_screen("Probe message"));
  EXPECT_EQ(s.display("#{alternate_on} #{mouse_sgr_flag}"), "1 1");
  std::vector<std::string> rows = s.screen();
  EXPECT_EQ(rows[24].rfind(" Probe ready", 0), 0u);
  EXPECT_EQ(from_column(rows[1], 8).substr(0, glyphs(0, 64).size()), glyphs(0, 64));
  // Raw mode is back: a single key closes the box without Enter.
  s.keys("Escape");
  EXPECT_TRUE(s.wait_for_log("closed"));
  s.keys("q");
  EXPECT_TRUE(s.wait_for_log("end"));
}

// Where nothing could resume a stopped program (its process group has no
// parent to do it), the system discards the stop: the program goes on, and
// so must its screen.
TEST(TerminalE2E, CtrlZWithoutJobControlKeepsTheScreen) {
  ProbeTerminal s;
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_screen("Probe message"));
  s.keys("C-z");
  s.keys("Escape");
  ASSERT_TRUE(s.wait_for_log("closed"));
  EXPECT_EQ(s.display("#{alternate_on} #{mouse_sgr_flag}"), "1 1");
  EXPECT_EQ(s.screen()[24].rfind(" Probe ready", 0), 0u);
  s.keys("q");
  EXPECT_TRUE(s.wait_for_end());
  EXPECT_EQ(s.file("after"), s.file("before"));
}

TEST(TerminalE2E, TakenAgainAfterAStopTheScreenComesBackWhole) {
  ProbeTerminal s;
  ASSERT_TRUE(s.started());
  s.keys("Space");
  ASSERT_TRUE(s.wait_for_log("closed"));
  s.keys("r");
  ASSERT_TRUE(s.wait_for_log("restarted"));
  s.keys("k");  // the next wait shows the screen
  ASSERT_TRUE(s.wait_for_log("event ", 2));
  EXPECT_EQ(s.display("#{alternate_on} #{mouse_sgr_flag}"), "1 1");
  ASSERT_TRUE(s.wait_for_screen(" Probe ready"));
  EXPECT_EQ(from_column(s.screen()[1], 8).substr(0, glyphs(0, 64).size()), glyphs(0, 64));
  s.keys("q");
  EXPECT_TRUE(s.wait_for_end());
  EXPECT_EQ(s.file("after"), s.file("before"));
}

TEST(TerminalE2E, ASmallTerminalShowsANoticeIgnoresKeysAndTheScreenComesBack) {
  ProbeTerminal s;
  ASSERT_TRUE(s.started());
  s.resize(60, 20);
  ASSERT_TRUE(s.wait_for_screen("Make the terminal at least 80 x 25, or press F10 to quit"));
  std::vector<std::string> rows = s.screen();
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].find_first_not_of(' '), std::string::npos);
  // Nothing acts on the screen unseen: not the key the box waits for, not
  // a click.
  s.keys("Space a Escape F1");
  s.literal("\x1b[<0;5;5M\x1b[<0;5;5m");
  std::this_thread::sleep_for(300ms);
  for (const std::string& line : s.log()) EXPECT_NE(line, "closed") << "a key reached the hidden box";
  s.resize(90, 30);
  ASSERT_TRUE(s.wait_for_screen("Probe message"));
  rows = s.screen();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[24].rfind(" Probe ready", 0), 0u);
  EXPECT_EQ(from_column(rows[1], 8).substr(0, glyphs(0, 64).size()), glyphs(0, 64));
  // The box still takes its key after all that.
  s.keys("Space");
  EXPECT_TRUE(s.wait_for_log("closed"));
  // Too small again: F10 still comes through, and only F10.
  s.resize(79, 25);
  ASSERT_TRUE(s.wait_for_screen("Make the terminal at least 80 x 25"));
  s.keys("k F1 F10");
  ASSERT_TRUE(s.wait_for_log("event ", 1));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(s.events(), std::vector<std::string>{"0 0144 0 0"});
}

TEST(TerminalE2E, WaitingForAKeyUsesNoProcessorTime) {
  ProbeTerminal s;
  ASSERT_TRUE(s.started());
  s.keys("Space");
  ASSERT_TRUE(s.wait_for_log("closed"));
  double before = process_cpu_seconds(s.probe_pid());
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(5s);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double used = process_cpu_seconds(s.probe_pid()) - before;
  EXPECT_LT(used / seconds, 0.05) << used << " s of processor time in " << seconds << " s";
  s.keys("q");
  EXPECT_TRUE(s.wait_for_end());
}

// A terminal with no alternate screen is left cleared in its default
// colours, the cursor at the start of its last row.
void expect_cleared_at_the_end(ProbeTerminal& s) {
  EXPECT_EQ(s.display("#{alternate_on} #{cursor_flag} #{cursor_x} #{cursor_y}"), "0 1 0 24");
  for (const std::string& row : s.screen(true)) {
    std::string text = row;
    for (std::size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[")) {
      std::size_t end = text.find_first_not_of("0123456789;", at + 2);
      text.erase(at, end + 1 - at);
    }
    EXPECT_EQ(text.find_first_not_of(' '), std::string::npos) << row;
    EXPECT_EQ(row.find("\x1b[4"), std::string::npos) << "a background left: " << row;
  }
}

TEST(TerminalE2E, AMonochromeTerminalGetsTheReadingScheme) {
  ProbeTerminal s("vt220");
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_screen("ERROR"));
  EXPECT_TRUE(s.wait_for_log("mode 7 mouse 0"));
  EXPECT_EQ(s.display("#{alternate_on}"), "0") << "the VT220 has no alternate screen";
  std::vector<std::string> coloured = s.screen(true);
  for (const std::string& row : coloured) {
    for (int colour : {30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47})
      EXPECT_EQ(row.find("\x1b[" + std::to_string(colour) + "m"), std::string::npos) << row;
  }
  // Black on black shows nothing; the status line's highlight is in reverse
  // video; the prompt blinks.
  EXPECT_EQ(s.screen()[6].substr(8, 10), " BCDEFGH J");
  EXPECT_NE(coloured[24].find("\x1b[7mready"), std::string::npos) << coloured[24];
  EXPECT_NE(coloured[11].find("\x1b[5mpress any key"), std::string::npos) << coloured[11];
  s.keys("Escape");
  EXPECT_TRUE(s.wait_for_log("closed"));
  s.keys("q");
  EXPECT_TRUE(s.wait_for_end());
  expect_cleared_at_the_end(s);
  EXPECT_EQ(s.file("after"), s.file("before"));
}

// With the C locale every character is one ASCII byte: every row keeps its
// 80 columns and the box its frame.
TEST(TerminalE2E, TheCLocaleGetsAsciiStandIns) {
  ProbeOptions options;
  options.locale = "C";
  ProbeTerminal s(options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_screen("ERROR"));
  std::vector<std::string> rows = s.screen();
  ASSERT_EQ(rows.size(), 25u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(rows[r].size(), 80u) << r << ": " << rows[r];
  for (int r = 0; r < 4; ++r) {
    std::string expected;
    for (int ch = r * 64; ch < r * 64 + 64; ++ch)
      expected += platform::ascii_stand_in(static_cast<std::uint8_t>(ch));
    EXPECT_EQ(rows[1 + r].substr(8, 64), expected) << r;
  }
  EXPECT_EQ(rows[9].substr(28, 10), "+- ERROR -");
  EXPECT_EQ(rows[10].substr(28, 15), "| Probe message");
  EXPECT_EQ(rows[12].substr(28, 3), "+--");
  EXPECT_EQ(rows[12].substr(50, 1), "+");
  s.keys("Space");
  ASSERT_TRUE(s.wait_for_log("closed"));
  s.keys("q");
  ASSERT_TRUE(s.wait_for_end());
  for (unsigned char b : s.file("output")) ASSERT_LT(b, 0x80);
}

// A cursor style reported at start comes back at the end; the answer is
// never taken as keys (here it would close the box).
TEST(TerminalE2E, TheCursorStyleReportedAtStartIsGivenBack) {
  ProbeOptions options;
  options.typed_before = "\x1bP1$r2 q\x1b\\";
  ProbeTerminal s(options);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.wait_for_screen("ERROR"));
  std::this_thread::sleep_for(300ms);
  for (const std::string& line : s.log()) EXPECT_NE(line, "closed") << "the answer was taken as a key";
  s.keys("Space");
  ASSERT_TRUE(s.wait_for_log("closed"));
  s.keys("q");
  ASSERT_TRUE(s.wait_for_end());
  EXPECT_EQ(s.events(), std::vector<std::string>{"0 0071 0 0"});
  std::string output = s.file("output");
  EXPECT_NE(output.find("\x1bP$q q\x1b\\"), std::string::npos) << "the question";
  EXPECT_NE(output.find("\x1b[0m\x1b[2 q\x1b[?25h\x1b[?7h\x1b[?1049l"), std::string::npos);
  EXPECT_EQ(output.find("\x1b[0 q"), std::string::npos);
}

}  // namespace

namespace {

// The console's colours from the bytes the probe wrote, replayed through a
// model of the console's rules: every cell as the probe's screen memory
// asks.
TEST(TerminalE2E, TheLinuxConsoleShowsEveryColourAndIsLeftCleared) {
  ProbeTerminal s("linux");
  ASSERT_TRUE(s.started());
  EXPECT_TRUE(s.wait_for_log("mode 3 mouse 0"));
  EXPECT_EQ(s.display("#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag}"), "0 0 0");
  s.keys("Space");
  ASSERT_TRUE(s.wait_for_log("closed"));
  s.keys("d");
  ASSERT_TRUE(s.wait_for_log("dumped"));
  std::string cells = s.file("log.cells");
  ASSERT_EQ(cells.size(), 4000u);
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string mismatch;
  bool right = ProbeTerminal::wait_until([&] {
    TerminalRules rules;
    rules.linux_console = true;
    rules.strict = false;
    rules.rows = 25;
    TerminalEmulator t(rules);
    t.run(s.file("output"));
    for (int i = 0; i < 2000; ++i) {
      auto attr = static_cast<unsigned char>(cells[i * 2 + 1]);
      const TerminalEmulator::Cell& c = t.cell(i % 80, i / 80);
      if (c.fg != ansi[attr & 7] + (attr & 8) || c.bg != ansi[(attr >> 4) & 7] ||
          c.blink != ((attr & 0x80) != 0)) {
        mismatch = "cell " + std::to_string(i % 80) + "," + std::to_string(i / 80);
        return false;
      }
    }
    return true;
  });
  EXPECT_TRUE(right) << mismatch;
  s.keys("q");
  ASSERT_TRUE(s.wait_for_end());
  std::string output = s.file("output");
  EXPECT_EQ(output.find("\x1b[?1000"), std::string::npos);
  EXPECT_EQ(output.find("\x1b[?1049"), std::string::npos);
  EXPECT_NE(output.find("\x1b[0m\x1b[?0c\x1b[?25h\x1b[?7h\x1b[2J\x1b[25H"), std::string::npos);
  expect_cleared_at_the_end(s);
  EXPECT_EQ(s.file("after"), s.file("before"));
}

}  // namespace
