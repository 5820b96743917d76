#include "platform/terminal/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/cursor_style_query.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/mouse_decoder.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/teletype.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_profile.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminal_write.h"

namespace platform {

namespace {

constexpr int VIDEO_PAGES = 8;
constexpr std::uint16_t COLOUR_CURSOR_SHAPE = 0x0607;  // the BIOS underline of each mode
constexpr std::uint16_t MONO_CURSOR_SHAPE = 0x0B0C;
// Where the vector query finds the mouse driver: any handler that does not
// start with an IRET (CFh) counts as one.
constexpr VectorInfo MOUSE_DRIVER_VECTOR = {0xC800, 0x0010, 0xEB};
constexpr int HELD_BUTTON_WAIT_MS = 10;  // well under the arrows' own repeat pauses
constexpr std::uint16_t F10_KEY_WORD = 0x4400;
constexpr std::uint16_t ESC_KEY_WORD = 0x011B;

long long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class TerminalBackend final : public PlatformBackend {
 public:
  TerminalBackend(int in_fd, int out_fd, const TerminalProfile& profile, OutputCharset charset)
      : in_fd_(in_fd), out_fd_(out_fd), profile_(profile) {
    PresenterOptions options;
    options.mono = !profile.colour;
    options.cursor_style = profile.cursor_style;
    options.scroll_region = profile.scroll_region;
    options.intensity_sgr = profile.intensity_sgr;
    options.charset = charset;
    presenter_init(presenter_, options);
    key_decoder_reset(decoder_);
    mouse_state_reset(mouse_);
    cursor_shape_ = profile.colour ? COLOUR_CURSOR_SHAPE : MONO_CURSOR_SHAPE;
    update_size();
  }

  // Taken again after a stop: the terminal shows nothing of ours yet.
  void restart() {
    key_decoder_reset(decoder_);
    if (lost_) keys_.clear();  // the Esc keys that stood for a lost terminal
    lost_ = false;
    update_size();
  }

  // See terminal_backend_end_on_input_loss.
  void end_on_input_loss(bool end) { end_on_input_loss_ = end; }
  // See terminal_backend_quit_closes_windows.
  void quit_closes_windows(std::size_t windows) { windows_over_host_screen_ = windows; }
  bool lost() const { return lost_; }

  // Keys typed while the terminal was asked for its cursor style.
  void take_typed(const std::string& bytes) {
    if (bytes.empty()) return;
    decoded_.clear();
    key_decoder_feed(decoder_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), decoded_);
    take_decoded();
    if (key_decoder_pending(decoder_)) escape_deadline_ = now_ms() + ESC_WAIT_MS;
  }

  std::uint8_t video_get_mode() override { return profile_.colour ? VIDEO_MODE_COLOUR : VIDEO_MODE_MONO; }

  void video_set_cursor_position(std::uint8_t page, std::uint8_t col, std::uint8_t row) override {
    if (page >= VIDEO_PAGES) return;
    cursor_col_[page] = col;
    cursor_row_[page] = row;
  }

  CursorInfo video_read_cursor(std::uint8_t page) override {
    if (page >= VIDEO_PAGES) return CursorInfo{0, 0, cursor_shape_};
    return CursorInfo{cursor_col_[page], cursor_row_[page], cursor_shape_};
  }

  void video_set_cursor_shape(std::uint16_t shape) override { cursor_shape_ = shape; }

  void video_teletype(std::uint8_t ch, std::uint8_t page, std::uint8_t) override {
    if (ch == 0x07) {
      // The bell rings over the screen as it stands.
      present();
      write_out("\a");
      return;
    }
    if (page == 0) teletype_write(screen_memory(shown_segment()), &cursor_col_[0], &cursor_row_[0], ch);
  }

  bool keyboard_check(std::uint16_t* key_word) override {
    service();
    bool paused = paused_since_keyboard_check_;
    paused_since_keyboard_check_ = false;
    if (keys_.empty()) {
      if (mouse_activity_) {
        // Mouse reports came in: the caller asks the driver next.
        mouse_activity_ = false;
        return false;
      }
      // A loop that pauses between its looks (a message shown for a
      // moment) has slept already: it learns at once that no key is there.
      if (paused) return false;
      // The input loops ask the driver and the keyboard in turn, and no
      // answer can change before input arrives: sleep until it does.
      wait_input(-1);
      mouse_activity_ = false;
      if (keys_.empty()) return false;
    }
    if (key_word != nullptr) *key_word = keys_.front();
    return true;
  }

  std::uint16_t keyboard_read() override {
    for (;;) {
      service();
      if (!keys_.empty()) {
        std::uint16_t w = keys_.front();
        keys_.pop_front();
        return w;
      }
      wait_input(-1);
    }
  }

  VectorInfo dos_get_vector(std::uint8_t vector) override {
    if (vector == 0x33 && profile_.mouse) return MOUSE_DRIVER_VECTOR;
    return VectorInfo{0, 0, 0};
  }

  MouseResetInfo mouse_reset() override {
    if (!profile_.mouse) return MouseResetInfo{0, 0};
    mouse_state_reset(mouse_);
    return MouseResetInfo{0xFFFF, 3};
  }

  // The terminal shows its own mouse pointer where the mouse is, so the
  // driver's text pointer is not drawn into the cells.
  void mouse_show_cursor() override {}
  void mouse_hide_cursor() override {}
  void mouse_define_text_cursor(std::uint16_t, std::uint16_t, std::uint16_t) override {}

  MouseButtonData mouse_press_data(std::uint16_t button) override {
    service();
    // A button held where the program has nothing to do makes its input
    // loop ask again and again without pausing, and no answer changes
    // before input arrives: a short sleep, ended early by input, keeps that
    // loop from taking a whole core.
    if (mouse_.buttons != 0 && !paused_since_press_query_) wait_input(HELD_BUTTON_WAIT_MS);
    paused_since_press_query_ = false;
    return mouse_take_press_data(mouse_, button);
  }

  MouseButtonData mouse_release_data(std::uint16_t button) override {
    service();
    return mouse_take_release_data(mouse_, button);
  }

  std::int16_t mouse_wheel_steps() override {
    service();
    return mouse_take_wheel_steps(mouse_);
  }

  void screen_show() override {
    handle_signals();
    present();
  }

  void set_wake_descriptor(int fd) override {
    wake_fd_ = fd;
    wake_pending_ = false;
  }

  bool take_wake() override {
    if (!wake_pending_ && wake_fd_ >= 0) {
      struct pollfd fd {
        wake_fd_, POLLIN, 0
      };
      wake_pending_ = poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
    }
    return std::exchange(wake_pending_, false);
  }

  void timer_pause(std::uint16_t milliseconds) override {
    paused_since_press_query_ = true;
    paused_since_keyboard_check_ = true;
    long long deadline = now_ms() + milliseconds;
    service();
    // Keys typed meanwhile are read and kept in order.
    for (long long left = deadline - now_ms(); left > 0; left = deadline - now_ms())
      wait_input(static_cast<int>(left));
  }

 private:
  std::uint16_t shown_segment() const { return profile_.colour ? COLOUR_SEGMENT : MONO_SEGMENT; }

  void write_out(const std::string& bytes) {
    if (!terminal_mode_active()) return;
    terminal_write_all(out_fd_, bytes.data(), bytes.size());
  }

  void update_size() {
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns_ = ws.ws_col;
      rows_ = ws.ws_row;
    } else {
      columns_ = SCREEN_COLUMNS;  // a terminal that cannot tell is taken as large enough
      rows_ = SCREEN_ROWS;
    }
    too_small_ = columns_ < SCREEN_COLUMNS || rows_ < SCREEN_ROWS;
    notice_shown_ = false;
    presenter_invalidate(presenter_);
    terminal_signals_block();
    terminal_mode_set_rows(rows_);
    terminal_signals_unblock();
  }

  void present() {
    if (!terminal_mode_active()) return;
    out_.clear();
    if (too_small_) {
      if (notice_shown_) return;
      present_size_notice(presenter_, columns_, rows_, out_);
      notice_shown_ = true;
    } else {
      PresenterCursor cursor{cursor_col_[0], cursor_row_[0], cursor_shape_};
      present_screen(presenter_, screen_memory(shown_segment()), cursor, out_);
    }
    write_out(out_);
  }

  void handle_signals() {
    if (terminal_signals_take_resume()) {
      terminal_mode_resume();
      update_size();
    }
    if (terminal_signals_take_resize()) update_size();
  }

  // Answers what the signals asked for and, when every key read so far has
  // been taken, takes in whatever input is there without waiting. The
  // screen is not shown here: keys typed ahead are all handled first, and
  // the screen goes out once, when the program would wait.
  void service() {
    handle_signals();
    if (keys_.empty()) read_available();
    if (key_decoder_pending(decoder_) && now_ms() >= escape_deadline_) finish_escape();
  }

  void finish_escape() {
    decoded_.clear();
    key_decoder_timeout(decoder_, decoded_);
    take_decoded();
  }

  // True when a key or a mouse report came in. While the terminal is too
  // small to show the screen, nothing acts on the screen unseen: only F10
  // is kept (Ctrl+C is a signal), after the Esc keys that close what may be
  // open over the program's host screen.
  bool take_decoded() {
    bool took = false;
    for (const DecodedInput& in : decoded_) {
      if (too_small_ && (in.is_mouse || in.key_word != F10_KEY_WORD)) continue;
      if (in.is_mouse) {
        if (!profile_.mouse) continue;
        mouse_apply_report(mouse_, in.mouse);
        mouse_activity_ = true;
      } else if (too_small_) {
        keys_.insert(keys_.end(), windows_over_host_screen_, ESC_KEY_WORD);
        keys_.push_back(in.key_word);
      } else {
        keys_.push_back(in.key_word);
      }
      took = true;
    }
    return took;
  }

  // The terminal is gone: give up as a hang-up would. A program that only
  // borrows the terminal is not ended: from here on every read is Esc, which
  // closes any window, and the borrower asks lost().
  void input_lost() {
    terminal_mode_end();
    if (end_on_input_loss_) {
      signal(SIGHUP, SIG_DFL);
      raise(SIGHUP);
      _exit(129);
    }
    lost_ = true;
    keys_.push_back(ESC_KEY_WORD);
  }

  // True when a key or a mouse report came in.
  bool read_available() {
    std::uint8_t buffer[512];
    bool took = false;
    if (lost_) {
      if (keys_.empty()) keys_.push_back(ESC_KEY_WORD);
      return true;
    }
    for (;;) {
      struct pollfd fd {
        in_fd_, POLLIN, 0
      };
      int ready = poll(&fd, 1, 0);
      if (ready <= 0) return took;
      if (!(fd.revents & POLLIN)) {
        if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
          input_lost();
          return true;
        }
        return took;
      }
      ssize_t n = read(in_fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Readable but nothing to read is the end of the input.
        if (n < 0 || (fd.revents & (POLLHUP | POLLERR))) {
          input_lost();
          return true;
        }
        return took;
      }
      decoded_.clear();
      key_decoder_feed(decoder_, buffer, static_cast<std::size_t>(n), decoded_);
      took = take_decoded() || took;
      if (key_decoder_pending(decoder_)) escape_deadline_ = now_ms() + ESC_WAIT_MS;
      if (static_cast<std::size_t>(n) < sizeof buffer) return took;
    }
  }

  // Returns at once when input is waiting in the terminal (it is read);
  // otherwise shows the screen, then sleeps in poll() until input arrives,
  // a signal wakes it, or timeout_ms (-1: no limit) passes. The wait for the
  // rest of a sequence is never longer than ESC_WAIT_MS.
  void wait_input(int timeout_ms) {
    if (read_available()) return;
    present();
    if (key_decoder_pending(decoder_)) {
      long long left = escape_deadline_ - now_ms();
      if (left < 0) left = 0;
      if (timeout_ms < 0 || left < timeout_ms) timeout_ms = static_cast<int>(left);
    }
    // A wake already seen is not waited on again: the program has not
    // emptied its descriptor yet.
    const bool watch_wake = wake_fd_ >= 0 && !wake_pending_;
    struct pollfd fds[3] = {{in_fd_, POLLIN, 0},
                            {terminal_signals_wake_fd(), POLLIN, 0},
                            {watch_wake ? wake_fd_ : -1, POLLIN, 0}};
    int ready = poll(fds, 3, timeout_ms);
    if (ready > 0 && (fds[1].revents & POLLIN)) terminal_signals_drain();
    if (ready > 0 && watch_wake && (fds[2].revents & POLLIN)) wake_pending_ = true;
    handle_signals();
    if (ready > 0 && fds[0].revents) read_available();
    if (key_decoder_pending(decoder_) && now_ms() >= escape_deadline_) finish_escape();
  }

  int in_fd_;
  int out_fd_;
  TerminalProfile profile_;
  Presenter presenter_;
  KeyDecoder decoder_;
  MouseState mouse_;
  std::deque<std::uint16_t> keys_;
  std::vector<DecodedInput> decoded_;
  std::string out_;
  bool mouse_activity_ = false;
  int wake_fd_ = -1;
  bool wake_pending_ = false;
  bool paused_since_press_query_ = false;
  bool paused_since_keyboard_check_ = false;
  bool end_on_input_loss_ = true;
  std::size_t windows_over_host_screen_ = 0;
  bool lost_ = false;
  long long escape_deadline_ = 0;
  int columns_ = SCREEN_COLUMNS;
  int rows_ = SCREEN_ROWS;
  bool too_small_ = false;
  bool notice_shown_ = false;
  std::uint8_t cursor_col_[VIDEO_PAGES] = {};
  std::uint8_t cursor_row_[VIDEO_PAGES] = {};
  std::uint16_t cursor_shape_ = COLOUR_CURSOR_SHAPE;
};

TerminalBackend* running = nullptr;
std::terminate_handler previous_terminate = nullptr;
bool terminate_hook = false;

void stop_at_exit() { terminal_backend_stop(); }

void stop_then_terminate() {
  terminal_backend_stop();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

// Asks for the cursor style and waits a little for the answer; what is
// typed meanwhile is kept for the keys.
std::string ask_cursor_style(int in_fd, int out_fd) {
  terminal_write_all(out_fd, CURSOR_STYLE_QUERY, std::strlen(CURSOR_STYLE_QUERY));
  CursorStyleReplies replies;
  long long deadline = now_ms() + CURSOR_STYLE_WAIT_MS;
  for (long long left = CURSOR_STYLE_WAIT_MS; left > 0 && !replies.finished(); left = deadline - now_ms()) {
    struct pollfd fd {
      in_fd, POLLIN, 0
    };
    int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(fd.revents & POLLIN)) break;
    std::uint8_t buffer[256];
    ssize_t n = read(in_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    replies.feed(buffer, static_cast<std::size_t>(n));
  }
  replies.give_up();
  terminal_signals_block();
  terminal_mode_set_cursor_kind(replies.cursor_kind());
  terminal_signals_unblock();
  return replies.typed();
}

}  // namespace

PlatformBackend* terminal_backend_start(TerminalRefusal* refusal) {
  TerminalRefusal ignored;
  if (refusal == nullptr) refusal = &ignored;
  *refusal = TerminalRefusal::NONE;
  if (running != nullptr && terminal_mode_started()) return running;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *refusal = TerminalRefusal::NOT_A_TERMINAL;
    return nullptr;
  }
  TerminalProfile profile = terminal_profile_from(std::getenv("TERM"), std::getenv("NO_COLOR"));
  if (!profile.cursor_addressing) {
    *refusal = TerminalRefusal::NO_CURSOR_ADDRESSING;
    return nullptr;
  }
  *refusal = TerminalRefusal::NOT_A_TERMINAL;
  if (!terminal_signals_install()) return nullptr;
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(stop_at_exit);
    exit_hook = true;
  }
  if (!terminate_hook) {
    previous_terminate = std::set_terminate(stop_then_terminate);
    terminate_hook = true;
  }
  terminal_signals_block();
  bool entered = terminal_mode_enter(STDIN_FILENO, STDOUT_FILENO, profile);
  terminal_signals_unblock();
  if (!entered) return nullptr;
  *refusal = TerminalRefusal::NONE;
  std::string typed;
  if (profile.cursor_style == CursorStyle::DECSCUSR) typed = ask_cursor_style(STDIN_FILENO, STDOUT_FILENO);
  // Kept for the life of the process: handlers and late calls may still
  // reach it after a stop.
  if (running == nullptr)
    running = new TerminalBackend(STDIN_FILENO, STDOUT_FILENO, profile, output_charset_of_locale());
  else
    running->restart();
  running->take_typed(typed);
  return running;
}

void terminal_backend_stop() {
  terminal_signals_block();
  terminal_mode_end();
  terminal_signals_unblock();
}

void terminal_backend_end_on_input_loss(bool end) {
  if (running != nullptr) running->end_on_input_loss(end);
}

void terminal_backend_quit_closes_windows(std::size_t windows) {
  if (running != nullptr) running->quit_closes_windows(windows);
}

bool terminal_backend_input_lost() { return running != nullptr && running->lost(); }

void terminal_backend_release() {
  terminal_backend_stop();
  terminal_signals_uninstall();
  if (terminate_hook) {
    std::set_terminate(previous_terminate);
    terminate_hook = false;
  }
}

}  // namespace platform
