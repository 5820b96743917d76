#include "viewer/help_window.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/video.h"
#include "viewer/page_list_window.h"

using namespace platform;
using namespace screen;

namespace tqview {

namespace {

inline constexpr std::uint16_t SCROLL_ZONE_COL = ARROW_COL;
inline constexpr std::uint16_t SCROLL_ZONE_ROW = ARROW_TOP_ROW;
// Columns of the status line's clickable words.
inline constexpr int ESCAPE_FIRST_COL = 34, ESCAPE_LAST_COL = 39;
inline constexpr int ALT_F1_FIRST_COL = 52, ALT_F1_LAST_COL = 57;
// A click moves the cursor at most this far right.
inline constexpr int CLICK_RIGHT_COL = 67;

std::int16_t as_line(int value) { return static_cast<std::int16_t>(value); }

// A page whose record counts no line still has the one that its page end
// closes; counts beyond the signed range are taken as its largest line.
std::int16_t last_line_of(const PageEntry& entry) {
  int lines = entry.lines == 0 ? 1 : entry.lines;
  if (lines > 32768) lines = 32768;
  return as_line(lines - 1);
}

// The help file's pages as the search reads them: each into a buffer of its
// own, so that the page on show stays as it is, and never more than its
// record or what the file holds up.
class SearchedFile : public PageSource {
 public:
  explicit SearchedFile(HelpFile& file) : file_(file), buffer_(file.help_header.max_page_length) {}
  SearchedPage searched_page(std::uint16_t page) override {
    const PageEntry& entry = file_.page_index[page];
    return {{buffer_.data(), file_.read_page_record(entry, buffer_.data())}, last_line_of(entry)};
  }

 private:
  HelpFile& file_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace

HelpWindow::HelpWindow(HelpFile&& loaded, const HelpColours& colours) : file(std::move(loaded)) {
  display.colours = colours;
  display.select_help_screen();
}

// Moves the text under a cursor that keeps its place on the screen.
void HelpWindow::scroll_lines(int delta) {
  top_line = as_line(top_line + delta);
  cursor_line = as_line(cursor_line + delta);
  render_page(top_line);
}

// The line arrows and the wheel scroll as far as the page goes: up to its
// first line, down until its last line is on the bottom row. True when the
// text moved.
bool HelpWindow::scroll_within_page(int lines) {
  if (lines < 0) lines = std::max(lines, -static_cast<int>(top_line));
  int lowest_top = std::max(0, last_line - (TEXT_ROWS - 1));
  if (lines > 0) lines = std::min(lines, std::max(0, lowest_top - top_line));
  if (lines == 0) return false;
  scroll_lines(lines);
  return true;
}

void HelpWindow::cursor_up() {
  if (cursor_line == 0) return;
  if (help_cursor_row > TEXT_TOP_ROW) {
    --help_cursor_row;
    cursor_line = as_line(cursor_line - 1);
    place_help_cursor();
  } else {
    scroll_lines(-1);
  }
}

void HelpWindow::cursor_down() {
  if (cursor_line >= last_line) return;
  if (help_cursor_row < TEXT_BOTTOM_ROW) {
    ++help_cursor_row;
    cursor_line = as_line(cursor_line + 1);
    place_help_cursor();
  } else {
    scroll_lines(1);
  }
}

void HelpWindow::cursor_right() {
  if (help_cursor_col < CLICK_RIGHT_COL) {
    ++help_cursor_col;
    place_help_cursor();
    return;
  }
  // At the right edge the cursor wraps to the start of the next line.
  if (cursor_line >= last_line) return;
  help_cursor_col = TEXT_LEFT_COL;
  cursor_line = as_line(cursor_line + 1);
  if (help_cursor_row < TEXT_BOTTOM_ROW) {
    ++help_cursor_row;
  } else {
    top_line = as_line(top_line + 1);
    render_page(top_line);
  }
  place_help_cursor();
}

void HelpWindow::cursor_left() {
  if (help_cursor_col <= TEXT_LEFT_COL) return;
  --help_cursor_col;
  place_help_cursor();
}

void HelpWindow::change_page(std::uint16_t page) {
  previous_page = current_page;
  current_page = page;
  load_page();
}

void HelpWindow::follow(std::optional<std::uint16_t> page) {
  if (page) change_page(*page);
}

void HelpWindow::mouse_action() {
  switch (input_state.event_kind) {
    case EV_LEFT_RELEASE:
      if (input_state.mouse_row >= TEXT_TOP_ROW && input_state.mouse_row <= TEXT_BOTTOM_ROW &&
          input_state.mouse_col >= TEXT_LEFT_COL && input_state.mouse_col <= CLICK_RIGHT_COL) {
        follow(go_to_position(static_cast<std::uint8_t>(input_state.mouse_col),
                              static_cast<std::uint8_t>(input_state.mouse_row)));
      } else if (input_state.mouse_row == STATUS_ROW && input_state.mouse_col >= ESCAPE_FIRST_COL &&
                 input_state.mouse_col <= ESCAPE_LAST_COL) {
        input_state.key_code = KEY_ESC;
      } else if (input_state.mouse_row == STATUS_ROW && input_state.mouse_col >= ALT_F1_FIRST_COL &&
                 input_state.mouse_col <= ALT_F1_LAST_COL) {
        input_state.key_code = KEY_ALT_F1;
      }
      break;
    case EV_RIGHT_RELEASE:
      input_state.key_code = KEY_ESC;
      break;
    case EV_MIDDLE_RELEASE:
      input_state.key_code = KEY_F1;
      break;
    case EV_WHEEL:
      // As the line arrows, three lines a step. There is no pause: the
      // steps come at the user's pace.
      scroll_within_page(input_state.wheel_steps * WHEEL_STEP_LINES);
      break;
    case EV_ZONE_HOLD:
      switch (input_state.mouse_row) {
        case 0:  // the line arrows pause only after a scroll
          if (scroll_within_page(-1)) {
            show_pointer();
            timer_pause(LINE_ARROW_PAUSE_MS);
          }
          break;
        case 1:  // the page arrows pause after every event
          page_up();
          show_pointer();
          timer_pause(PAGE_ARROW_PAUSE_MS);
          break;
        case 2:
          page_down();
          show_pointer();
          timer_pause(PAGE_ARROW_PAUSE_MS);
          break;
        case 3:
          if (scroll_within_page(1)) {
            show_pointer();
            timer_pause(LINE_ARROW_PAUSE_MS);
          }
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

// True for Esc.
bool HelpWindow::key_action() {
  switch (input_state.key_code) {
    case KEY_ENTER:
      follow(go_to_position(help_cursor_col, help_cursor_row));
      break;
    case KEY_ESC:
      return true;
    case KEY_F1:
      change_page(0);
      break;
    case KEY_HOME:
      help_cursor_col = TEXT_LEFT_COL;
      place_help_cursor();
      break;
    case KEY_UP:
      cursor_up();
      break;
    case KEY_PGUP:
      page_up();
      break;
    case KEY_LEFT:
      cursor_left();
      break;
    case KEY_RIGHT:
      cursor_right();
      break;
    case KEY_END:
      cursor_to_line_end();
      break;
    case KEY_DOWN:
      cursor_down();
      break;
    case KEY_PGDN:
      page_down();
      break;
    case KEY_ALT_F1: {
      std::uint16_t page = previous_page;
      previous_page = current_page;
      current_page = page;
      load_page();
      break;
    }
    // Intended: Ctrl+PgDn goes to the page before and Ctrl+PgUp to the page
    // after, the other way round from PgDn and PgUp within a page. Readers
    // of existing help files and the example's own text rely on it.
    case KEY_CTRL_PGDN:
      if (current_page > 0) change_page(static_cast<std::uint16_t>(current_page - 1));
      break;
    case KEY_CTRL_PGUP:
      if (current_page < file.last_page) change_page(static_cast<std::uint16_t>(current_page + 1));
      break;
    case KEY_TAB:
      step_to_link(LinkStep::next);
      break;
    case KEY_SHIFT_TAB:
      step_to_link(LinkStep::previous);
      break;
    case '/':
    case KEY_CTRL_F:
      search_from_prompt();
      break;
    case 'n':
    case KEY_F3:
      search_again(SearchDirection::forward);
      break;
    case 'N':
    case KEY_SHIFT_F3:
      search_again(SearchDirection::backward);
      break;
    case 'i':
    case KEY_ALT_I:
      page_list();
      break;
    default:
      break;
  }
  return false;
}

void HelpWindow::page_up() {
  if (top_line == 0) return;
  if (top_line < TEXT_ROWS) {
    cursor_line = as_line(cursor_line - top_line);
    top_line = 0;
  } else {
    cursor_line = as_line(cursor_line - TEXT_ROWS);
    top_line = as_line(top_line - TEXT_ROWS);
  }
  render_page(top_line);
}

void HelpWindow::page_down() {
  // The page moves only when at least two lines lie below the window.
  if (top_line + TEXT_ROWS >= last_line) return;
  if (last_line - top_line >= 2 * TEXT_ROWS) {
    cursor_line = as_line(cursor_line + TEXT_ROWS);
    top_line = as_line(top_line + TEXT_ROWS);
  } else {
    int new_top = last_line - (TEXT_ROWS - 1);
    cursor_line = as_line(cursor_line + (new_top - top_line));
    top_line = as_line(new_top);
  }
  render_page(top_line);
}

void HelpWindow::load_page() {
  // The page number comes from a link search or the page keys and always
  // lies below page_count.
  const PageEntry& entry = file.page_index[current_page];
  file.read_page_text(entry);
  top_line = 0;
  cursor_line = 0;
  display.show_page(file.page_text_bytes(), &entry);
  help_cursor_col = TEXT_LEFT_COL;
  help_cursor_row = TEXT_TOP_ROW;
  place_help_cursor();
  last_line = last_line_of(entry);
}

void HelpWindow::replace_file(HelpFile&& rebuilt) {
  file = std::move(rebuilt);
  found.shown = false;  // its cells were those of the old text
  current_page = std::min(current_page, file.last_page);
  previous_page = std::min(previous_page, file.last_page);
  if (!window_buffer) return;
  const std::int16_t old_top = top_line;
  const std::uint8_t old_col = help_cursor_col, old_row = help_cursor_row;
  load_page();
  // As far down as before, but never past the page's end.
  top_line = as_line(std::min<int>(old_top, std::max(0, last_line - (TEXT_ROWS - 1))));
  int row = std::min<int>(old_row - TEXT_TOP_ROW, last_line - top_line);
  cursor_line = as_line(top_line + row);
  help_cursor_row = static_cast<std::uint8_t>(TEXT_TOP_ROW + row);
  help_cursor_col = old_col;
  render_page(top_line);
  place_help_cursor();
}

bool HelpWindow::help_window_act() {
  if (input_state.event_kind == EV_WAKE) {
    if (on_wake) on_wake();
    return false;
  }
  // A match stays highlighted until the next command.
  if (found.shown) {
    found.shown = false;
    render_page(top_line);
  }
  if (input_state.event_kind != EV_KEY) {
    input_state.key_code = 0;  // only the mouse action may turn a mouse event into a key
    mouse_action();
  }
  return key_action();
}

bool HelpWindow::help_window_open() {
  window_buffer.reset(new (std::nothrow) std::uint8_t[HELP_WINDOW_BUFFER_BYTES]);
  if (!window_buffer) return false;  // no window, no message: the host screen stays as it is
  display.save_whole_screen(window_buffer.get());
  display.draw_help_frame();
  load_page();
  display.help_status_line();
  input_set_scroll_zone(SCROLL_ZONE_COL, SCROLL_ZONE_ROW);
  return true;
}

void HelpWindow::help_window_close() {
  if (window_buffer) display.restore_whole_screen(window_buffer.get());
  window_buffer.reset();
  input_clear_scroll_zone();
}

void HelpWindow::help_window() { help_window_at(current_page); }

std::optional<std::uint16_t> HelpWindow::help_window_at(std::uint16_t page) {
  if (page >= file.pages().size()) return std::nullopt;
  if (page != current_page) {
    previous_page = current_page;
    current_page = page;
  }
  if (!help_window_open()) return std::nullopt;
  for (;;) {
    cursor_show();
    show_pointer();
    input_event_or_wake();  // the prompts opened from here keep a wake for this loop
    hide_pointer();
    cursor_hide();
    if (help_window_act()) break;
  }
  help_window_close();
  return current_page;
}

void HelpWindow::cursor_to_line_end() {
  int width = cursor_line > last_line ? 1 : line_width(cursor_line);
  // A line widened by space runs may be wider than the text area; the
  // cursor stays inside it.
  int col = TEXT_LEFT_COL - 1 + width;
  if (col > TEXT_RIGHT_COL) col = TEXT_RIGHT_COL;
  help_cursor_col = static_cast<std::uint8_t>(col);
  place_help_cursor();
}

std::optional<std::uint16_t> HelpWindow::go_to_position(std::uint8_t col, std::uint8_t row) {
  int line = row + top_line - TEXT_TOP_ROW;
  if (line > last_line) return std::nullopt;  // below the page's end
  std::optional<std::uint16_t> target = link_page_at(
      file, static_cast<std::int16_t>(line), static_cast<std::int16_t>(col - (TEXT_LEFT_COL - 1)), link_text);
  if (target) return target;
  cursor_line = static_cast<std::int16_t>(line);
  help_cursor_col = col;
  help_cursor_row = row;
  place_help_cursor();
  return std::nullopt;
}

PagePlace HelpWindow::cursor_place() const { return {cursor_line, help_cursor_col - (TEXT_LEFT_COL - 1)}; }

// Puts the cursor on a place of the page on show, scrolling as little as
// needed to bring its line into view.
void HelpWindow::show_place(PagePlace place, bool redraw) {
  int top = top_line;
  if (place.line < top) top = place.line;
  if (place.line > top + TEXT_ROWS - 1) top = place.line - (TEXT_ROWS - 1);
  redraw = redraw || top != top_line;
  top_line = as_line(top);
  cursor_line = as_line(place.line);
  help_cursor_row = static_cast<std::uint8_t>(TEXT_TOP_ROW + place.line - top);
  // A place beyond the text area's width (on a line wider than it) puts
  // the cursor on the last column.
  help_cursor_col = static_cast<std::uint8_t>(std::min(TEXT_LEFT_COL - 1 + place.cell, TEXT_RIGHT_COL));
  if (redraw) render_page(top_line);
  place_help_cursor();
}

void HelpWindow::step_to_link(LinkStep step) {
  std::optional<PagePlace> place =
      tqview::step_to_link(file.page_text_bytes(), last_line, cursor_place(), step);
  if (place) show_place(*place, false);
}

bool HelpWindow::at_last_found() const {
  return last_found && last_found->page == current_page && last_found->place.line == cursor_line &&
         found_col == help_cursor_col;
}

void HelpWindow::search(SearchDirection direction, bool from_prompt) {
  if (search_prompt.text().empty()) return;
  // On from the match shown while the cursor stays on it, else from the
  // cursor: a new search takes in a match at the cursor, the next one
  // begins after it.
  bool on_match = at_last_found();
  PagePlace from = on_match ? last_found->place : cursor_place();
  if (direction == SearchDirection::forward && (on_match || !from_prompt)) ++from.cell;
  SearchPattern pattern(search_prompt.text());
  SearchedFile pages(file);
  std::optional<SearchHit> hit =
      search_pages(pages, file.help_header.page_count, current_page, from, direction, pattern);
  if (!hit) {
    status_message(std::string(NOT_FOUND_TEXT) + std::string(search_prompt.text()),
                   {display.colours.frame_attr, display.colours.bold_attr});
    place_help_cursor();
    return;
  }
  if (hit->page != current_page) change_page(hit->page);
  found = {true, hit->place.line, hit->place.cell, pattern.cells()};
  show_place(hit->place, true);
  last_found = hit;
  found_col = help_cursor_col;
}

void HelpWindow::search_from_prompt() {
  if (run_search_prompt(search_prompt, {display.colours.frame_attr, display.colours.bold_attr}))
    search(SearchDirection::forward, true);
  else
    place_help_cursor();
}

void HelpWindow::search_again(SearchDirection direction) { search(direction, false); }

void HelpWindow::page_list() {
  std::optional<std::uint16_t> page = choose_page(file.pages(), current_page, display.colours.text_attr);
  if (page) change_page(*page);
}

}  // namespace tqview
