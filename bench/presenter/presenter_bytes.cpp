// Prints the bytes the presenter writes to the terminal for the changes a
// help viewer makes (the first screen, the help window opening, scrolls by
// one line, by three and by a page, cursor moves) and checks each against
// its goal: the exit status is 1 when any figure misses it.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal/presenter.h"

using namespace platform;

namespace {

// The help window as the viewer draws it: a frame in 74h from column 6 to
// 71 and row 2 to 21, the text area of 16 rows of 59 cells from (11, 4),
// the four scroll arrows in column 70 from row 3, the shadow in 08h.
constexpr int AREA_TOP = 4, AREA_ROWS = 16, AREA_LEFT = 11, AREA_COLUMNS = 59;

struct Screen {
  std::uint8_t bytes[SCREEN_BYTES];
  void put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    bytes[(row * SCREEN_COLUMNS + col) * 2] = ch;
    bytes[(row * SCREEN_COLUMNS + col) * 2 + 1] = attr;
  }
  void attr(int col, int row, std::uint8_t attr) { bytes[(row * SCREEN_COLUMNS + col) * 2 + 1] = attr; }
  void fill(std::uint8_t ch, std::uint8_t attr) {
    for (int i = 0; i < SCREEN_CELLS; ++i) put(i % SCREEN_COLUMNS, i / SCREEN_COLUMNS, ch, attr);
  }
};

// Lines of prose of uneven length with a link now and then, as help pages
// have them; some lines are empty.
std::string page_line(int n) {
  static const char* words[] = {"the",    "help", "window", "shows", "one",   "page",  "of",
                                "text",   "and",  "its",    "links", "to",    "other", "pages",
                                "scroll", "with", "keys",   "or",    "mouse", "arrows"};
  if (n % 9 == 8) return "";
  std::string line;
  unsigned seed = static_cast<unsigned>(n) * 2654435761u;
  int length = 30 + static_cast<int>(seed % 29);
  while (static_cast<int>(line.size()) < length) {
    seed = seed * 1103515245u + 12345u;
    if (!line.empty()) line += ' ';
    line += words[(seed >> 16) % 20];
  }
  return line.substr(0, AREA_COLUMNS);
}

void draw_text_area(Screen& s, int top_line) {
  for (int r = 0; r < AREA_ROWS; ++r) {
    std::string line = page_line(top_line + r);
    for (int c = 0; c < AREA_COLUMNS; ++c) {
      std::uint8_t ch = c < static_cast<int>(line.size()) ? static_cast<std::uint8_t>(line[c]) : ' ';
      // Every seventh line holds a link in its first word.
      std::uint8_t attr = (top_line + r) % 7 == 0 && c < 6 ? 0x3E : 0x31;
      s.put(AREA_LEFT + c, AREA_TOP + r, ch, attr);
    }
  }
}

void draw_status(Screen& s, const char* text, std::uint8_t attr, std::uint8_t hi) {
  std::uint8_t a = attr;
  int col = 0;
  for (const char* p = text; *p && col < SCREEN_COLUMNS; ++p) {
    if (*p == '~') {
      a = a == attr ? hi : attr;
      continue;
    }
    s.put(col++, 24, static_cast<std::uint8_t>(*p), a);
  }
  while (col < SCREEN_COLUMNS) s.put(col++, 24, ' ', a);
}

void draw_help_window(Screen& s) {
  for (int col = 6; col <= 71; ++col) s.put(col, 2, ' ', 0x74);
  for (int row = 3; row <= 20; ++row) {
    for (int col = 6; col <= 71; ++col) s.put(col, row, ' ', col <= 7 || col >= 70 ? 0x74 : 0x31);
    s.attr(72, row, 0x08);
  }
  for (int col = 6; col <= 71; ++col) s.put(col, 21, ' ', 0x74);
  s.attr(72, 21, 0x08);
  for (int col = 7; col <= 72; ++col) s.attr(col, 22, 0x08);
  const std::uint8_t arrows[4] = {0x1E, 0x18, 0x19, 0x1F};
  for (int i = 0; i < 4; ++i) s.put(70, 3 + i, arrows[i], 0x74);
  const char title[] = "A long page";
  for (int i = 0; title[i]; ++i) s.put(10 + i, 2, static_cast<std::uint8_t>(title[i]), 0x74);
  draw_text_area(s, 0);
  draw_status(s,
              " ~\x18\x19\x1B\x1A~ Scroll Up\\Down\\Left\\Right   ~ESCape~ End Help   ~ALT+F1~ Previous Page",
              0x31, 0x3F);
}

std::size_t present(Presenter& p, const Screen& s, PresenterCursor cursor) {
  std::string out;
  present_screen(p, s.bytes, cursor, out);
  return out.size();
}

std::size_t changed_cells(const Screen& a, const Screen& b) {
  std::size_t n = 0;
  for (int i = 0; i < SCREEN_CELLS; ++i) n += std::memcmp(a.bytes + i * 2, b.bytes + i * 2, 2) != 0;
  return n;
}

bool all_met = true;

// What the presenter wrote for these changes before it let the terminal
// scroll, plus what the absolute cursor position that starts every row now
// costs over a line feed or a relative move: none may grow.
constexpr std::size_t GOAL_THREE_LINES = 925, GOAL_PGDN = 958, GOAL_PGDN_NEAR_END = 898, GOAL_PGUP = 968,
                      GOAL_OTHER_PAGE = 910;

// One figure against its goal: at most `goal` bytes.
void report(const char* what, std::size_t bytes, std::size_t goal, std::size_t cells = 0) {
  bool met = bytes <= goal;
  all_met = all_met && met;
  std::printf("%-50s %6zu bytes (goal %5zu: %s)", what, bytes, goal, met ? "met" : "MISSED");
  if (cells > 0) std::printf("  %4zu cells changed", cells);
  std::printf("\n");
}

// The bytes of one change of the help window's text from one top line to
// another, after a presenter that has shown the window at the first.
std::size_t text_change(int from_top, int to_top, std::size_t* cells) {
  const PresenterCursor cursor{11, 4, 0x0607};
  Presenter p;
  presenter_init(p, PresenterOptions{});
  Screen before;
  before.fill(' ', 0x1F);
  draw_help_window(before);
  draw_text_area(before, from_top);
  present(p, before, cursor);
  Screen after = before;
  draw_text_area(after, to_top);
  *cells = changed_cells(before, after);
  return present(p, after, cursor);
}

}  // namespace

int main() {
  // The goals: a one-line scroll in at most 200 bytes, and nothing larger
  // than the presenter wrote before it let the terminal scroll (the figures
  // it wrote then, with what the rows' absolute positions add, are the other
  // goals). A move within a row goes to its column by number (CHA), never
  // by a count from where the cursor is.
  const PresenterCursor cursor{11, 4, 0x0607};
  {
    Presenter p;
    presenter_init(p, PresenterOptions{});
    Screen host;
    host.fill(' ', 0x1F);
    draw_status(host, " Press ~F1~ to get started        ~F10~ to quit program. . .", 0x31, 0x3F);
    report("first screen: host screen and status line", present(p, host, PresenterCursor{0, 0, 0x2607}),
           2167);
    Screen help = host;
    draw_help_window(help);
    report("help window opened over the host screen", present(p, help, cursor), 2316,
           changed_cells(host, help));
    report("cursor move one cell right", present(p, help, PresenterCursor{12, 4, 0x0607}), 5);
    report("cursor move to another row", present(p, help, PresenterCursor{40, 15, 0x0607}), 8);
    report("nothing changed", present(p, help, PresenterCursor{40, 15, 0x0607}), 0);
  }
  struct Change {
    const char* what;
    int from_top, to_top;
    std::size_t goal;
  };
  const Change changes[] = {
      {"one-line scroll up of the text area (Down, the arrow)", 20, 21, 200},
      {"one-line scroll down of the text area (Up, the arrow)", 21, 20, 200},
      {"three-line scroll (a wheel step)", 20, 23, GOAL_THREE_LINES},
      {"PgDn: 16 lines", 20, 36, GOAL_PGDN},
      {"PgDn near the end of a page: 2 lines", 20, 22, GOAL_PGDN_NEAR_END},
      {"PgUp: 16 lines", 36, 20, GOAL_PGUP},
      {"another page", 20, 500, GOAL_OTHER_PAGE},
  };
  for (const Change& c : changes) {
    std::size_t cells = 0;
    std::size_t bytes = text_change(c.from_top, c.to_top, &cells);
    report(c.what, bytes, c.goal, cells);
  }
  {
    Presenter p;
    presenter_init(p, PresenterOptions{});
    Screen help;
    help.fill(' ', 0x1F);
    draw_help_window(help);
    report("first screen: help window (whole repaint)", present(p, help, cursor), 3017, SCREEN_CELLS);
  }
  if (!all_met) std::printf("presenter: a figure missed its goal\n");
  return all_met ? 0 : 1;
}
