/*
 * Drives a private tmux server by running one tmux command line for each operation. The
 * constructor picks a socket name and starts the window; tmux() adds that socket to every later
 * command, so they all reach the same server until kill_server() ends it. The program in the
 * window runs at its own pace, so wait_for() polls screen() until its condition holds.
 */
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <thread>

TmuxSession::TmuxSession(const std::string& socket_prefix, const std::string& command,
                         const TmuxSessionOptions& options)
    : program_(options.program), target_(options.session) {
  static int servers = 0;
  socket_ = socket_prefix + std::to_string(getpid()) + "-" + std::to_string(++servers);
  // The quotes are for the shell that starts tmux; tmux then gives the text to a shell again, so
  // command may use shell syntax.
  tmux("new-session -d -s " + target_ + " -x 80 -y 25 " + shell_quoted(command));
  // Options come after new-session, since they need a running server.
  tmux("set-option -g escape-time 0");
  if (options.manual_window_size) tmux("set-window-option -g window-size manual");
  if (!options.pipe_to.empty())
    tmux("pipe-pane -t " + target_ + " -o " + shell_quoted("cat > " + options.pipe_to));
}

TmuxSession::~TmuxSession() { kill_server(); }

void TmuxSession::kill_server() {
  // Makes the destructor harmless after an explicit call.
  if (!running_) return;
  // tmux leaves its socket file behind when the server is killed.
  std::string socket_path = tmux("display-message -p '#{socket_path}'").output;
  while (!socket_path.empty() && socket_path.back() == '\n') socket_path.pop_back();
  // The socket path is asked for before this, because a killed server can no longer answer.
  tmux("kill-server");
  if (!socket_path.empty()) unlink(socket_path.c_str());
  running_ = false;
}

CommandResult TmuxSession::tmux(const std::string& args) {
  // args goes in unquoted as several words, so callers quote whatever must stay one word.
  return run_command(shell_quoted(program_) + " -L " + shell_quoted(socket_) + " -f /dev/null " + args +
                     " 2>&1");
}

void TmuxSession::keys(const std::string& names) { tmux("send-keys -t " + target_ + " " + names); }

void TmuxSession::literal(const std::string& bytes) {
  // With -l tmux types a word such as Enter letter by letter instead of pressing the key.
  tmux("send-keys -t " + target_ + " -l " + shell_quoted(bytes));
}

std::string TmuxSession::display(const std::string& format) {
  std::string out = tmux("display-message -p -t " + target_ + " " + shell_quoted(format)).output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string TmuxSession::capture(const CaptureOptions& options) {
  return tmux("capture-pane -p -t " + target_ + (options.trailing_spaces ? " -N" : "") +
              (options.attributes ? " -e" : ""))
      .output;
}

void TmuxSession::resize(int columns, int rows) {
  tmux("resize-window -t " + target_ + " -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::vector<std::string> TmuxSession::screen() {
  std::string raw = capture();
  std::vector<std::string> rows(1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    auto c = static_cast<unsigned char>(raw[i]);
    if (c == '\n') {
      rows.emplace_back();
    } else if (c >= 0x80) {
      // The lead byte gives the '?' and the loop skips the continuation bytes, so a character of
      // three bytes is one '?'.
      rows.back() += '?';
      while (i + 1 < raw.size() && (static_cast<unsigned char>(raw[i + 1]) & 0xC0) == 0x80) ++i;
    } else {
      rows.back() += static_cast<char>(c);
    }
  }
  // The last line end leaves an extra empty row, and a failed capture leaves too few; either way
  // callers can index rows 0 to 24.
  rows.resize(25);
  for (auto& r : rows)
    while (!r.empty() && r.back() == ' ') r.pop_back();
  return rows;
}

testing::AssertionResult TmuxSession::wait_for(
    const std::string& what, const std::function<bool(const std::vector<std::string>&)>& ok) {
  std::vector<std::string> rows;
  // 250 pauses of 20 ms make the five seconds; the time the captures take comes on top.
  for (int i = 0; i < 250; ++i) {
    rows = screen();
    if (ok(rows)) return testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto failure = testing::AssertionFailure() << "waited in vain for " << what << "; the screen:\n";
  for (const auto& r : rows) failure << "|" << r << "\n";
  return failure;
}
