// Prints the bytes the presenter writes to the terminal for the changes a
// help viewer makes: the first screen, a one-line scroll of a full text
// area, and a cursor move.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal/presenter.h"

namespace {

constexpr int AREA_TOP = 4, AREA_ROWS = 16, AREA_LEFT = 11, AREA_COLUMNS = 59;

struct Screen {
  std::uint8_t bytes[SCREEN_BYTES];
  void put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    bytes[(row * SCREEN_COLUMNS + col) * 2] = ch;
    bytes[(row * SCREEN_COLUMNS + col) * 2 + 1] = attr;
  }
  void fill(std::uint8_t ch, std::uint8_t attr) {
    for (int i = 0; i < SCREEN_CELLS; ++i) put(i % SCREEN_COLUMNS, i / SCREEN_COLUMNS, ch, attr);
  }
};

// Lines of prose of uneven length with a link now and then, as help pages
// have them.
std::string page_line(int n) {
  static const char* words[] = {"the",    "help", "window", "shows", "one",   "page",  "of",
                                "text",   "and",  "its",    "links", "to",    "other", "pages",
                                "scroll", "with", "keys",   "or",    "mouse", "arrows"};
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

// The help window: frame in 74h with a shadow, the text area in 31h.
void draw_help_window(Screen& s) {
  for (int row = 2; row <= 21; ++row)
    for (int col = 9; col <= 71; ++col) {
      bool edge = row == 2 || row == 21 || col == 9 || col == 71;
      std::uint8_t ch = !edge ? ' ' : (row == 2 || row == 21) ? 0xCD : 0xBA;
      if ((row == 2 || row == 21) && (col == 9 || col == 71))
        ch = row == 2 ? (col == 9 ? 0xC9 : 0xBB) : (col == 9 ? 0xC8 : 0xBC);
      s.put(col, row, ch, edge ? 0x74 : 0x31);
    }
  for (int row = 3; row <= 22; ++row) s.bytes[(row * SCREEN_COLUMNS + 72) * 2 + 1] = 0x08;
  for (int col = 10; col <= 72; ++col) s.bytes[(22 * SCREEN_COLUMNS + col) * 2 + 1] = 0x08;
  s.put(70, 3, 0x1E, 0x74);
  s.put(70, 20, 0x1F, 0x74);
  draw_text_area(s, 0);
  draw_status(s, " ~ESCape~ closes help   ~ALT+F1~ previous page   ~Ctrl+PgDn~ next page", 0x31, 0x3F);
}

std::size_t present(Presenter& p, const Screen& s, PresenterCursor cursor) {
  std::string out;
  present_screen(p, s.bytes, cursor, out);
  return out.size();
}

void report(const char* what, std::size_t bytes, std::size_t cells) {
  std::printf("%-52s %7zu bytes", what, bytes);
  if (cells > 0)
    std::printf("  (%zu cells changed, %.2f bytes a cell)", cells, static_cast<double>(bytes) / cells);
  std::printf("\n");
}

std::size_t changed_cells(const Screen& a, const Screen& b) {
  std::size_t n = 0;
  for (int i = 0; i < SCREEN_CELLS; ++i) n += std::memcmp(a.bytes + i * 2, b.bytes + i * 2, 2) != 0;
  return n;
}

}  // namespace

int main() {
  const PresenterCursor cursor{11, 4, 0x0607};
  {
    Presenter p;
    presenter_init(p, false, CursorStyle::DECSCUSR);
    Screen host;
    host.fill(' ', 0x1F);
    draw_status(host, " Press ~F1~ to get started        ~F10~ to quit program. . .", 0x31, 0x3F);
    report("first screen: host screen and status line", present(p, host, PresenterCursor{0, 0, 0x2607}), 0);

    Screen help = host;
    draw_help_window(help);
    std::size_t cells = changed_cells(host, help);
    report("help window opened over the host screen", present(p, help, cursor), cells);

    Screen scrolled = help;
    draw_text_area(scrolled, 1);
    cells = changed_cells(help, scrolled);
    report("one-line scroll of the full text area (16 x 59)", present(p, scrolled, cursor), cells);

    report("cursor move one cell right", present(p, scrolled, PresenterCursor{12, 4, 0x0607}), 0);
    report("cursor move to another row", present(p, scrolled, PresenterCursor{40, 15, 0x0607}), 0);
    report("nothing changed", present(p, scrolled, PresenterCursor{40, 15, 0x0607}), 0);
  }
  {
    Presenter p;
    presenter_init(p, false, CursorStyle::DECSCUSR);
    Screen help;
    help.fill(' ', 0x1F);
    draw_help_window(help);
    report("first screen: help window (whole repaint)", present(p, help, cursor), SCREEN_CELLS);
  }
  return 0;
}
