// The help viewer on arbitrary help file bytes, on the scripted PC.
//
// The bytes are opened with open_help_file. A refused file must leave
// nothing open or allocated. An accepted one has every page loaded and
// drawn from each of its top lines, every cell of its lines looked up as a
// link and every line measured, its links followed, and every key and mouse
// action of the help window applied, the finding keys among them. After each step the window's state
// must keep its rules (0 <= top_line <= cursor_line <= last_line, the cursor
// on the row of cursor_line inside the text area, page numbers in range),
// a link text must be terminated within its buffer, and nothing may have
// been drawn outside the text area and the title field.
//
// Byte 54 of the header is reserved and ignored by the viewer; its lowest
// bit selects video mode 7 here, so both screen memories are drawn into.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "format/help_format.h"
#include "screen/input.h"
#include "screen/library_reset.h"
#include "screen/video.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/scripted/scripted_platform.h"
#include "viewer/colours.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"
#include "viewer/link_lookup.h"
#include "viewer/page_display.h"
#include "viewer/startup.h"

using namespace platform;
using namespace screen;

namespace {

using namespace tqview;

constexpr char FILE_NAME[] = "fuzz.hlp";
// Lines looked up cell by cell on each page: those of the text area and
// the one below it.
constexpr int LINES_SWEPT = TEXT_ROWS + 1;
constexpr int LINKS_FOLLOWED = 6;
// Index records past the end of the file read as zero: one such page stands
// for all of them.
constexpr unsigned PAGES_SWEPT = 24;

ScriptedPlatform* pc = nullptr;
std::optional<HelpWindow> window;  // over the input while it is a help file
HelpWindow& w() { return *window; }
std::vector<std::uint8_t> frame_screen;  // the screen after the window was drawn

// The cells a step may draw: the text area and the title field.
void check_screen(const std::string& after) {
  std::vector<std::uint8_t> now = pc->snapshot();
  auto same_cells = [&](int row, int from, int to) {  // columns from..to, inclusive
    std::size_t at = static_cast<std::size_t>(row * 160 + from * 2);
    std::size_t n = static_cast<std::size_t>((to - from + 1) * 2);
    if (std::memcmp(now.data() + at, frame_screen.data() + at, n) != 0)
      finding("after " + after + ": row " + std::to_string(row) + " was drawn outside the text area\n" +
              pc->describe_row(row));
  };
  for (int row = 0; row < 25; ++row) {
    if (row == TITLE_ROW) {
      same_cells(row, 0, TITLE_COL - 1);
      same_cells(row, TITLE_COL + TITLE_CELLS, 79);
    } else if (row >= TEXT_TOP_ROW && row <= TEXT_BOTTOM_ROW) {
      same_cells(row, 0, TEXT_LEFT_COL - 1);
      same_cells(row, TEXT_RIGHT_COL + 1, 79);
    } else {
      same_cells(row, 0, 79);
    }
  }
}

void check_state(const std::string& after) {
  std::string fault;
  if (w().top_line < 0 || w().top_line > w().cursor_line || w().cursor_line > w().last_line)
    fault = "line order";
  if (w().help_cursor_row < TEXT_TOP_ROW || w().help_cursor_row > TEXT_BOTTOM_ROW) fault = "cursor row";
  if (w().help_cursor_col < TEXT_LEFT_COL || w().help_cursor_col > TEXT_RIGHT_COL) fault = "cursor column";
  if (w().cursor_line != w().top_line + w().help_cursor_row - TEXT_TOP_ROW)
    fault = "cursor row and cursor line disagree";
  if (w().current_page > w().file.last_page || w().previous_page > w().file.last_page) fault = "page number";
  if (w().file.last_page != w().file.help_header.page_count - 1) fault = "last page";
  if (!fault.empty())
    finding("after " + after + ": " + fault + ": w().top_line " + std::to_string(w().top_line) +
            " w().cursor_line " + std::to_string(w().cursor_line) + " w().last_line " +
            std::to_string(w().last_line) + " cursor " + std::to_string(w().help_cursor_col) + "," +
            std::to_string(w().help_cursor_row) + " page " + std::to_string(w().current_page) + "/" +
            std::to_string(w().previous_page) + " of " + std::to_string(w().file.help_header.page_count));
  check_screen(after);
}

bool key(std::uint16_t code) {
  input_state.event_kind = EV_KEY;
  input_state.key_code = code;
  bool closes = w().help_window_act();
  check_state("key " + std::to_string(code));
  return closes;
}

bool mouse(std::uint16_t kind, std::uint16_t col, std::uint16_t row) {
  input_state.event_kind = kind;
  input_state.mouse_col = col;
  input_state.mouse_row = row;
  input_state.key_code = 0;
  bool closes = w().help_window_act();
  check_state("mouse event " + std::to_string(kind) + " at " + std::to_string(col) + "," +
              std::to_string(row));
  return closes;
}

void show(std::uint16_t page) {
  w().current_page = page;
  w().load_page();
  check_state("loading page " + std::to_string(page));
}

// Looks up every cell of the first lines, measures them and draws the page
// from each of them; returns link cells worth following.
std::vector<std::pair<int, int>> sweep_page(std::uint16_t page) {
  std::vector<std::pair<int, int>> links;
  int lines = w().last_line + 1;  // one past the last line too
  if (lines > LINES_SWEPT) lines = LINES_SWEPT;
  for (int line = 0; line <= lines; ++line) {
    std::int16_t l = static_cast<std::int16_t>(line);
    if (w().line_width(l) < 1) finding("line_width below 1 on line " + std::to_string(line));
    for (int cell = 0; cell <= TEXT_COLS + 1; ++cell) {
      std::memset(w().link_text, 0xAA, sizeof w().link_text);
      if (w().find_link_at(l, static_cast<std::int16_t>(cell)) == 1) {
        if (std::memchr(w().link_text, 0, sizeof w().link_text) == nullptr)
          finding("a link text without its NUL, page " + std::to_string(page) + " line " +
                  std::to_string(line));
        if (line < TEXT_ROWS && cell >= 1 && cell <= 57 && links.size() < LINKS_FOLLOWED)
          links.emplace_back(TEXT_LEFT_COL - 1 + cell, TEXT_TOP_ROW + line);
      }
    }
    w().render_page(l);
    check_screen("drawing page " + std::to_string(page) + " from line " + std::to_string(line));
  }
  return links;
}

void exercise_page(std::uint16_t page) {
  show(page);
  std::vector<std::pair<int, int>> links = sweep_page(page);

  for (auto [col, row] : links) {
    show(page);
    mouse(EV_LEFT_RELEASE, static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(row));
    show(page);
    // Enter with the cursor on the same cell, where the page has that line.
    if (row - TEXT_TOP_ROW <= w().last_line) {
      w().help_cursor_col = static_cast<std::uint8_t>(col);
      w().help_cursor_row = static_cast<std::uint8_t>(row);
      w().cursor_line = static_cast<std::int16_t>(row - TEXT_TOP_ROW);
      key(KEY_ENTER);
    }
  }

  // The keys of the window's table, and a few that have no action.
  show(page);
  static const std::uint16_t walk[] = {
      KEY_PGDN,      KEY_PGDN,      KEY_END,   KEY_DOWN, KEY_DOWN,   KEY_PGDN,   KEY_PGUP,
      KEY_RIGHT,     KEY_END,       KEY_ENTER, KEY_UP,   KEY_LEFT,   KEY_HOME,   KEY_LEFT,
      KEY_PGUP,      KEY_PGUP,      KEY_UP,    KEY_F1,   KEY_ALT_F1, KEY_ALT_F1, KEY_CTRL_PGUP,
      KEY_CTRL_PGDN, KEY_CTRL_PGDN, KEY_F10,   'x',      0,          KEY_ENTER};
  for (std::uint16_t k : walk)
    if (key(k)) finding("key " + std::to_string(k) + " closed the window");
  show(page);
  for (int i = 0; i < 20; ++i) key(KEY_DOWN);
  for (int i = 0; i < 70; ++i) key(KEY_RIGHT);
  key(KEY_END);
  key(KEY_ENTER);

  // Tab round the page's links; the search for a common letter through
  // every page of the file, forward and back (a moment with nothing found
  // waits out its pauses); the page list opened and closed.
  show(page);
  for (std::uint16_t k : {KEY_TAB, KEY_TAB, KEY_SHIFT_TAB, KEY_TAB}) key(k);
  if (w().search_prompt.text().empty()) w().search_prompt.key('e');
  pc->set_input_hook([](ScriptedPlatform& p) { p.hold(1); });
  for (std::uint16_t k : {std::uint16_t{'n'}, std::uint16_t{'n'}, std::uint16_t{'N'}, KEY_TAB}) key(k);
  pc->set_input_hook(nullptr);
  pc->key(bios_key::END);
  pc->key(bios_key::ESC);
  key('i');

  // The mouse: the scroll arrows, the text area's edges, the status line.
  show(page);
  for (std::uint16_t zone = 0; zone <= 4; ++zone) {
    mouse(EV_ZONE_HOLD, ARROW_COL, zone);
    mouse(EV_ZONE_HOLD, ARROW_COL, zone);
  }
  for (std::uint16_t row : {3, 4, 11, 19, 20})
    for (std::uint16_t col : {10, 11, 40, 67, 68, 69})
      if (mouse(EV_LEFT_RELEASE, col, row)) finding("a click in the window closed it");
  if (mouse(EV_LEFT_RELEASE, 52, STATUS_ROW)) finding("a click on ALT+F1 closed the window");
  if (mouse(EV_MIDDLE_RELEASE, 30, 10)) finding("a middle click closed the window");
  if (!mouse(EV_LEFT_RELEASE, 34, STATUS_ROW)) finding("a click on ESCape did not close the window");
  if (!mouse(EV_RIGHT_RELEASE, 30, 10)) finding("a right click did not close the window");
  if (!key(KEY_ESC)) finding("Esc did not close the window");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory("viewer");
  pc = new ScriptedPlatform();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_whole_file(FILE_NAME, data, size);
  pc->clear_log();
  pc->set_video_mode(size > 54 && (data[54] & 1) ? 7 : 3);
  pc->fill(' ', 0x1F);
  screen_library_reset();
  window.reset();
  video_detect();
  HelpColours colours;
  set_colours(colours);

  HelpFile loaded;
  LoadResult result = loaded.open_help_file(FILE_NAME);
  if (result != LOAD_OK) {
    if (result != LOAD_NOT_HELP_FILE && result != LOAD_NO_BUFFERS)
      finding("open_help_file gave " + std::to_string(static_cast<int>(result)));
    if (loaded.help_file.is_open() || loaded.page_index || loaded.page_text)
      finding("a refused file left something open or allocated");
    return 0;
  }
  window.emplace(std::move(loaded), colours);
  if (w().file.help_header.page_count == 0) finding("a file without pages was accepted");

  w().display.draw_help_frame();
  w().display.help_status_line();
  frame_screen = pc->snapshot();
  frame_screen.resize(WHOLE_SCREEN_BYTES);

  std::size_t records_in_file = size > HELP_HEADER_SIZE ? (size - HELP_HEADER_SIZE) / PAGE_ENTRY_SIZE : 0;
  std::size_t pages = w().file.help_header.page_count;
  if (pages > records_in_file + 1) pages = records_in_file + 1;
  if (pages > PAGES_SWEPT) pages = PAGES_SWEPT;
  for (std::size_t page = 0; page < pages; ++page) exercise_page(static_cast<std::uint16_t>(page));
  if (w().file.help_header.page_count - 1u >= pages)
    exercise_page(static_cast<std::uint16_t>(w().file.help_header.page_count - 1));

  w().file.close_help_file();
  if (w().file.help_file.is_open() || w().file.page_index || w().file.page_text)
    finding("close_help_file left something open or allocated");
  return 0;
}
