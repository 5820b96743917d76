// The help window over a loaded help file: the pages it has shown, the
// scroll and cursor state, the colours and the last link text, and the
// rules by which every key and mouse action changes them. It lives from the
// load to the close of its file and opens and closes any number of times
// in between, each time on the page it showed last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "platform/pc_keys.h"
#include "viewer/colours.h"
#include "viewer/help_file.h"
#include "viewer/highlight.h"
#include "viewer/link_lookup.h"
#include "viewer/link_steps.h"
#include "viewer/page_display.h"
#include "viewer/page_search.h"
#include "viewer/search_prompt.h"

namespace tqview {

// The lines a step of the mouse wheel scrolls.
inline constexpr int WHEEL_STEP_LINES = 3;

// The pauses that set the repeat rate of a held scroll arrow.
inline constexpr std::uint16_t LINE_ARROW_PAUSE_MS = 88;
inline constexpr std::uint16_t PAGE_ARROW_PAUSE_MS = 172;

// The buffer the window owns while open: the whole-screen save and room.
inline constexpr std::size_t HELP_WINDOW_BUFFER_BYTES = 4010;

class HelpWindow {
 public:
  // A window over a file that open_help_file has loaded (LOAD_OK), on page
  // 0 with page 0 as the page before; it draws into the screen memory of
  // the video mode in force now, in the given colours. Nothing is drawn
  // until it opens.
  HelpWindow(HelpFile&& loaded, const HelpColours& colours);
  HelpWindow(const HelpWindow&) = delete;
  HelpWindow& operator=(const HelpWindow&) = delete;

  // The window's whole life on current_page: opening, its loop of events
  // until Esc, closing.
  void help_window();
  // The same, opening on `page` (the current page becomes the page before
  // when they differ). The page shown last when the window closed; none,
  // with nothing drawn, when the file has no such page or the window cannot
  // open. The screen under the window comes back cell for cell; the text
  // cursor is left hidden. It reads events through the screen library's
  // input (input_init chooses mouse or keyboard) and shows and hides the
  // cursor in the shape cursor_save_shape saved.
  std::optional<std::uint16_t> help_window_at(std::uint16_t page);

  // Opening: the screen saved into window_buffer, the frame, the current
  // page, the status line and the scroll zone. False when the buffer cannot
  // be had (then nothing is drawn).
  bool help_window_open();
  // Closing: the screen put back as it was at the opening, the buffer given
  // back, the scroll zone cleared.
  void help_window_close();
  // One pass of the window's loop after an event is in: the mouse action,
  // which may set the input's key_code, then the key. True when the window
  // is to close.
  bool help_window_act();

  // The file on show replaced by a new build of it: the same page (the
  // last, when the new file has fewer) and the page before likewise, the
  // same line on the top row and the cursor in the same cell as far as the
  // page now reaches; drawn at once when the window is open.
  void replace_file(HelpFile&& rebuilt);

  // current_page from its first line, the cursor at the text area's start.
  void load_page();
  // Goes to `page`, remembering the current page as the page before.
  void change_page(std::uint16_t page);
  void page_up();
  void page_down();
  // End: the cursor to the last cell of its line.
  void cursor_to_line_end();
  // Enter or a click at a screen cell of the text area: the page its link
  // leads to, for the caller to change to; otherwise none, and the cursor
  // moves there. A row below the page's last line changes nothing.
  std::optional<std::uint16_t> go_to_position(std::uint8_t col, std::uint8_t row);

  // Tab, Shift+Tab: the cursor to the start of the next or previous link
  // on the page, round the page, scrolling as little as needed.
  void step_to_link(LinkStep step);
  // '/' and Ctrl+F: the search prompt, then the search from the cursor.
  void search_from_prompt();
  // n and F3, N and Shift+F3: the next or previous match of the kept text.
  void search_again(SearchDirection direction);
  // i and Alt+I: the page list, and the page chosen from it shown.
  void page_list();

  // The link lookup and line measures on the page on show.
  int find_link_at(std::int16_t line, std::int16_t cell) {
    return tqview::find_link_at(file.page_text_bytes(), line, cell, link_text);
  }
  int line_width(std::int16_t line) const { return tqview::line_width(file.page_text_bytes(), line); }
  std::optional<std::size_t> line_start(std::int16_t n) const {
    return tqview::line_start(file.page_text_bytes(), n);
  }
  // The page on show from line `top` on, in the text area.
  void render_page(std::int16_t top) const { display.render_page(file.page_text_bytes(), top, found); }
  void place_help_cursor() const { display.place_help_cursor(help_cursor_col, help_cursor_row); }

  HelpFile file;                    // the help file on show, until its close
  PageDisplay display;              // where and in which colours the window draws
  std::uint16_t current_page = 0;   // the page on show, or shown last
  std::uint16_t previous_page = 0;  // the page Alt+F1 goes back to
  std::int16_t top_line = 0;        // the page line on the text area's first row
  std::int16_t cursor_line = 0;     // the page line under the cursor
  std::int16_t last_line = 0;       // the number of the page's last line
  std::uint8_t help_cursor_col = TEXT_LEFT_COL;
  std::uint8_t help_cursor_row = TEXT_TOP_ROW;
  LinkText link_text = {};
  // Run for a wake (EV_WAKE) while the window is open: what the window's
  // owner waits on besides input had news. Nothing happens without it.
  std::function<void()> on_wake;
  // The screen under the window, saved at its opening, while it is open.
  std::unique_ptr<std::uint8_t[]> window_buffer;
  SearchPrompt search_prompt;  // keeps the last search text
  // The match the search showed last and the column it put the cursor on
  // for it: while the cursor stays there, the next search goes on from it.
  std::optional<SearchHit> last_found;
  std::uint8_t found_col = 0;
  FoundCells found;  // highlighted until the next command

 private:
  void scroll_lines(int delta);
  bool scroll_within_page(int lines);
  void cursor_up();
  void cursor_down();
  void cursor_right();
  void cursor_left();
  void follow(std::optional<std::uint16_t> page);
  PagePlace cursor_place() const;
  void show_place(PagePlace place, bool redraw);
  bool at_last_found() const;
  void search(SearchDirection direction, bool from_prompt);
  void mouse_action();
  bool key_action();
};

}  // namespace tqview
