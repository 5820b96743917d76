#include "tqhelp/show_window.h"

#include <optional>
#include <utility>

#include "platform/platform.h"
#include "screen/video.h"
#include "tqhelp/pc_screen.h"
#include "tqhelp/tqhelp.h"
#include "viewer/colours.h"
#include "viewer/help_window.h"

using namespace platform;

namespace tqhelp {

namespace {

// The window-open marks, the file lent to the window, and the screen taken
// for the call when the host did not start one: all undone on every way
// out.
class WindowSession {
 public:
  explicit WindowSession(tqhelp_file& file) : file_(file) {
    file_.window_open = true;
    pc_screen().window_open = true;
  }
  ~WindowSession() {
    if (window_) file_.file = std::move(window_->file);
    if (borrowed_) give_back_screen();
    pc_screen().window_open = false;
    file_.window_open = false;
  }
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  void borrowed() { borrowed_ = true; }
  // A window over the handle's file, in the viewer's colours, drawing into
  // the screen memory of the video mode in force.
  tqview::HelpWindow& window() {
    tqview::HelpColours colours;
    tqview::set_colours(colours);
    return window_.emplace(std::move(file_.file), colours);
  }

 private:
  tqhelp_file& file_;
  std::optional<tqview::HelpWindow> window_;
  bool borrowed_ = false;
};

}  // namespace

int show_window(tqhelp_file& file, std::uint16_t page) {
  WindowSession session(file);
  if (!pc_screen().started) {
    if (!take_screen()) return TQHELP_E_NO_TERMINAL;
    session.borrowed();
  }
  // The host's cursor, which the window moves, shows and hides.
  CursorInfo host_cursor = video_read_cursor(0);
  std::uint16_t host_shape_current = screen::video_state.cursor_shape_current;

  std::optional<std::uint16_t> shown = session.window().help_window_at(page);
  if (screen_lost()) return TQHELP_E_NO_TERMINAL;

  screen::video_state.cursor_shape_current = host_shape_current;
  video_set_cursor_position(0, host_cursor.col, host_cursor.row);
  video_set_cursor_shape(host_cursor.shape);
  screen::cursor_get();
  return shown ? *shown : TQHELP_E_NO_MEMORY;
}

}  // namespace tqhelp
