// The viewer in a pseudo-terminal of 80 x 25, as a user over a slow link or
// with a paste would meet it:
//   - 100 PgDn and 100 Down written at once, the screen read back at 960
//     bytes a second: the bytes until the final screen (goal: at most two
//     frames' worth, a frame being what one PgDn writes) and in all (goal:
//     at most 6,000), and that the final screen is the one the keys lead to;
//   - 1 MiB of pasted text, then F10, on the host screen and in the help
//     window (goal: the viewer done within 1 s).
// Exits 1 when a goal is missed, 2 when the run itself fails.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pty_program.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ROWS = 25, COLUMNS = 80;
constexpr int TEXT_TOP = 4, TEXT_ROWS = 16, TEXT_LEFT = 11;
constexpr int PAGE_LINES = 1750;
constexpr double SLOW_LINK_BYTES_PER_SECOND = 960;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "pty bench: %s\n", what.c_str());
  std::exit(2);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A small terminal: what the screen shows (code points only) and where the
// cursor is. It knows what the viewer's terminal back end sends.
struct Emulator {
  char32_t cells[ROWS][COLUMNS];
  int row = 0, col = 0, top = 0, bottom = ROWS - 1;
  std::string pending;  // an unfinished sequence or character

  Emulator() { clear(); }
  void clear() {
    for (auto& r : cells)
      for (auto& c : r) c = ' ';
  }
  void scroll_up(int from, int to, int n) {
    for (; n > 0; --n) {
      for (int r = from; r < to; ++r) std::memcpy(cells[r], cells[r + 1], sizeof cells[r]);
      for (auto& c : cells[to]) c = ' ';
    }
  }
  void scroll_down(int from, int to, int n) {
    for (; n > 0; --n) {
      for (int r = to; r > from; --r) std::memcpy(cells[r], cells[r - 1], sizeof cells[r]);
      for (auto& c : cells[from]) c = ' ';
    }
  }
  void csi(const std::string& params, char final_byte) {
    std::vector<int> n;
    if (params.empty() || (params[0] >= '0' && params[0] <= '9') || params[0] == ';') {
      std::size_t start = 0;
      while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string::npos) end = params.size();
        n.push_back(end > start ? std::atoi(params.substr(start, end - start).c_str()) : 0);
        start = end + 1;
      }
    } else {
      return;  // private modes: nothing the screen's text shows
    }
    auto arg = [&](std::size_t k) { return k < n.size() && n[k] > 0 ? n[k] : 1; };
    switch (final_byte) {
      case 'H':
      case 'f':
        row = std::min(arg(0), ROWS) - 1;
        col = std::min(arg(1), COLUMNS) - 1;
        break;
      case 'G':
        col = std::min(arg(0), COLUMNS) - 1;
        break;
      case 'A':
        row = std::max(row - arg(0), 0);
        break;
      case 'B':
        row = std::min(row + arg(0), ROWS - 1);
        break;
      case 'C':
        col = std::min(col + arg(0), COLUMNS - 1);
        break;
      case 'D':
        col = std::max(col - arg(0), 0);
        break;
      case 'J':
        if (!n.empty() && n[0] == 2) clear();
        break;
      case 'K':
        for (int c = col; c < COLUMNS; ++c) cells[row][c] = ' ';
        break;
      case 'r':
        top = n.size() >= 1 && n[0] > 0 ? n[0] - 1 : 0;
        bottom = n.size() >= 2 && n[1] > 0 ? n[1] - 1 : ROWS - 1;
        row = col = 0;
        break;
      case 'S':
        scroll_up(top, bottom, arg(0));
        break;
      case 'T':
        scroll_down(top, bottom, arg(0));
        break;
      case 'L':
        if (row >= top && row <= bottom) scroll_down(row, bottom, arg(0));
        break;
      case 'M':
        if (row >= top && row <= bottom) scroll_up(row, bottom, arg(0));
        break;
      default:
        break;
    }
  }
  void put(char32_t cp) {
    if (col < COLUMNS) cells[row][col] = cp;
    if (col < COLUMNS) ++col;  // no automatic wrap: the viewer turns it off
  }
  void feed(const char* bytes, std::size_t count) {
    pending.append(bytes, count);
    std::size_t i = 0;
    while (i < pending.size()) {
      unsigned char b = static_cast<unsigned char>(pending[i]);
      if (b == 0x1b) {
        if (i + 1 >= pending.size()) break;
        if (pending[i + 1] != '[') {
          i += 2;
          continue;
        }
        std::size_t j = i + 2;
        while (j < pending.size() && !(pending[j] >= 0x40 && pending[j] <= 0x7E)) ++j;
        if (j >= pending.size()) break;
        csi(pending.substr(i + 2, j - i - 2), pending[j]);
        i = j + 1;
      } else if (b == '\r') {
        col = 0;
        ++i;
      } else if (b == '\n') {
        if (row == bottom)
          scroll_up(top, bottom, 1);
        else if (row < ROWS - 1)
          ++row;
        ++i;
      } else if (b < 0x20) {
        ++i;
      } else if (b < 0x80) {
        put(b);
        ++i;
      } else {
        std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        if (i + len > pending.size()) break;
        char32_t cp = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (pending[i + k] & 0x3F);
        put(cp);
        i += len;
      }
    }
    pending.erase(0, i);
  }
  // The row's text from a column, ASCII only, without trailing blanks.
  std::string text(int r, int from, int width) const {
    std::string s;
    for (int c = from; c < from + width && c < COLUMNS; ++c)
      s += cells[r][c] < 0x80 ? char(cells[r][c]) : '?';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// Line n of the long page, from 0: its number from 1, a run of blanks and
// the number again, so that every row of the text area is wide.
std::string page_line(int n) { return std::to_string(n + 1) + std::string(20, ' ') + std::to_string(n + 1); }

// tqview in a pseudo-terminal of its own.
class Viewer {
 public:
  explicit Viewer(const std::string& help_file) : program_(TQVIEW_PATH, help_file, COLUMNS, ROWS, fail) {}

  void write_all(const std::string& bytes) { program_.write_all(bytes); }

  // Reads what is there within timeout_ms, at most limit bytes, into the
  // emulator; the number of bytes, 0 on a timeout, -1 when the viewer has
  // closed the terminal.
  long read_some(int timeout_ms, std::size_t limit = 65536) {
    struct pollfd fd {
      program_.master(), POLLIN, 0
    };
    int ready = poll(&fd, 1, timeout_ms);
    if (ready == 0) return 0;
    if (ready < 0) return errno == EINTR ? 0 : -1;
    char buffer[65536];
    ssize_t n = read(program_.master(), buffer, std::min(limit, sizeof buffer));
    if (n <= 0) return -1;
    screen.feed(buffer, static_cast<std::size_t>(n));
    return n;
  }

  // Reads at full speed until the screen satisfies ok and then nothing
  // comes for quiet_ms; the bytes read. Fails after ten seconds.
  std::size_t settle(const std::function<bool(const Emulator&)>& ok, const char* what, int quiet_ms = 300) {
    std::size_t total = 0;
    auto start = Clock::now();
    for (;;) {
      long n = read_some(ok(screen) ? quiet_ms : 50);
      if (n < 0) fail(std::string("the viewer ended while waiting for ") + what);
      total += static_cast<std::size_t>(n);
      if (n == 0 && ok(screen)) return total;
      if (seconds_since(start) > 10) fail(std::string("waited in vain for ") + what);
    }
  }

  // Waits for the viewer's exit; false after timeout_s.
  bool wait_exit(double timeout_s) {
    auto start = Clock::now();
    while (seconds_since(start) < timeout_s) {
      read_some(5);
      if (program_.has_exited()) return true;
    }
    return false;
  }

  Emulator screen;

 private:
  PtyProgram program_;
};

bool host_screen(const Emulator& s) {
  return s.text(24, 0, 80).find("Press F1 to get started") != std::string::npos;
}

// The text area shows the page from line top.
bool showing_from(const Emulator& s, int top) {
  for (int r = 0; r < TEXT_ROWS; ++r)
    if (s.text(TEXT_TOP + r, TEXT_LEFT, 59) != page_line(top + r)) return false;
  return true;
}

bool all_met = true;

void goal(const char* what, double value, double limit, const char* unit) {
  bool met = value <= limit;
  all_met = all_met && met;
  std::printf("  %-44s %10.3f %-5s (goal: at most %g: %s)\n", what, value, unit, limit,
              met ? "met" : "MISSED");
}

const std::string PGDN = "\x1b[6~", PGUP = "\x1b[5~", DOWN = "\x1b[B", F1 = "\x1bOP", F10 = "\x1b[21~";

void typed_ahead(const std::string& help_file) {
  Viewer v(help_file);
  v.settle(host_screen, "the host screen");
  v.write_all(F1);
  v.settle([](const Emulator& s) { return showing_from(s, 0); }, "the help window");
  // A frame's worth: what one PgDn writes.
  v.write_all(PGDN);
  std::size_t frame = v.settle([](const Emulator& s) { return showing_from(s, 16); }, "one PgDn");
  v.write_all(PGUP);
  v.settle([](const Emulator& s) { return showing_from(s, 0); }, "PgUp");

  // The keys at once. PgDn moves by 16 lines a key; Down moves the cursor
  // to the bottom row in 15 keys, then the text by a line a key.
  std::string keys;
  for (int i = 0; i < 100; ++i) keys += PGDN;
  for (int i = 0; i < 100; ++i) keys += DOWN;
  const int final_top = 100 * 16 + (100 - (TEXT_ROWS - 1));
  auto final_screen = [final_top](const Emulator& s) {
    return showing_from(s, final_top) && s.row == TEXT_TOP + TEXT_ROWS - 1 && s.col == TEXT_LEFT;
  };

  v.write_all(keys);
  auto start = Clock::now();
  std::size_t total = 0, at_final = 0;
  double allowed = 0;  // the bytes the slow link has carried so far
  for (;;) {
    double carried = seconds_since(start) * SLOW_LINK_BYTES_PER_SECOND;
    if (carried - total < 1) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    allowed = carried - static_cast<double>(total);
    long n = v.read_some(at_final > 0 ? 1500 : 100, static_cast<std::size_t>(allowed));
    if (n < 0) fail("the viewer ended during the keys");
    if (n == 0 && at_final > 0) break;  // the screen is final and nothing more comes
    total += static_cast<std::size_t>(n);
    if (n > 0 && at_final == 0 && final_screen(v.screen)) at_final = total;
    if (n == 0 && seconds_since(start) > 120) break;
  }
  if (!final_screen(v.screen)) {
    std::printf("  the final screen is not the one the keys lead to: a key was lost or reordered\n");
    all_met = false;
  }
  std::printf("100 PgDn and 100 Down at once, read at %.0f bytes a second:\n", SLOW_LINK_BYTES_PER_SECOND);
  std::printf("  one PgDn writes %zu bytes (a frame's worth)\n", frame);
  goal("bytes until the final screen, in frames", at_final > 0 ? double(at_final) / double(frame) : 1e9, 2,
       "");
  goal("bytes in all", double(total), 6000, "bytes");
  std::printf("  final screen after %.1f s at that speed\n", double(at_final) / SLOW_LINK_BYTES_PER_SECOND);
  v.write_all("\x1b");
  v.settle(host_screen, "the host screen after Esc");
  v.write_all(F10);
  if (!v.wait_exit(5)) fail("the viewer did not end on F10");
}

// Text as a paste brings it: lines of words, each ended by a carriage return.
std::string pasted_text(std::size_t size) {
  static const char* words[] = {"paste", "of", "text", "into", "the", "help", "viewer", "with", "lines"};
  std::string s;
  unsigned seed = 12345;
  std::size_t line = 0;
  while (s.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const char* w = words[(seed >> 16) % 9];
    if (line + std::strlen(w) + 1 > 60) {
      s += '\r';
      line = 0;
    }
    s += w;
    s += ' ';
    line += std::strlen(w) + 1;
  }
  s.resize(size);
  return s;
}

constexpr int ESCAPES_AFTER_PASTE = 2;
constexpr int ESCAPE_PAUSE_MS = 100;

void paste(const std::string& help_file, bool in_help_window) {
  Viewer v(help_file);
  v.settle(host_screen, "the host screen");
  if (in_help_window) {
    v.write_all(F1);
    v.settle([](const Emulator& s) { return showing_from(s, 0); }, "the help window");
  }
  std::string text = pasted_text(1 << 20);
  auto start = Clock::now();
  // The writer blocks while the terminal's input buffer is full; the
  // screen is read meanwhile so that the viewer never waits for it.
  std::thread writer([&] {
    v.write_all(text);
    if (in_help_window) {
      // The pasted letters are keys of the window (i opens the page list,
      // n finds again): one Esc closes what the paste left open, the next
      // the window. Each Esc by itself, taken as a key before the next.
      for (int i = 0; i < ESCAPES_AFTER_PASTE; ++i) {
        v.write_all("\x1b");
        std::this_thread::sleep_for(std::chrono::milliseconds(ESCAPE_PAUSE_MS));
      }
    }
    v.write_all(F10);
  });
  bool ended = v.wait_exit(30);
  writer.join();
  double seconds =
      seconds_since(start) - (in_help_window ? ESCAPES_AFTER_PASTE * ESCAPE_PAUSE_MS / 1000.0 : 0);
  std::printf("1 MiB pasted %s, then %s:\n", in_help_window ? "into the help window" : "on the host screen",
              in_help_window ? "Esc, Esc and F10" : "F10");
  if (!ended) {
    std::printf("  the viewer did not end within 30 s\n");
    all_met = false;
    return;
  }
  goal(in_help_window ? "seconds until the end (less the Esc waits)" : "seconds until the end", seconds, 1,
       "s");
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  char dir_template[] = "/tmp/tq-pty-bench-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) fail("no scratch folder");
  std::string dir = dir_template;
  {
    std::ofstream src(dir + "/bench.src", std::ios::binary);
    src << "\\#Long page\n";
    for (int n = 0; n < PAGE_LINES; ++n) src << page_line(n) << "\n";
    src << "\f\\#Second page\nThe end.\f";
  }
  std::string compile = "cd '" + dir + "' && '" TQC_PATH "' bench.src >compile.log 2>&1";
  if (std::system(compile.c_str()) != 0) fail("tqc could not compile the bench's help source");
  std::string help_file = dir + "/bench.hlp";

  typed_ahead(help_file);
  paste(help_file, false);
  paste(help_file, true);

  std::system(("rm -rf '" + dir + "'").c_str());
  if (!all_met) std::printf("pty bench: a figure missed its goal\n");
  return all_met ? 0 : 1;
}
