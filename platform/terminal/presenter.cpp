#include "platform/terminal/presenter.h"

#include <cstring>

#include "format/cp437.h"

namespace platform {

namespace {

constexpr const char* CSI = "\x1b[";

// A look is what SGR can show of an attribute. In colour it is the
// attribute itself; in the monochrome mode, as the monochrome adapter
// shows it, a set of the bits below.
constexpr int MONO_INTENSE = 1, MONO_UNDERLINE = 2, MONO_BLINK = 4, MONO_REVERSE = 8;

// 00h, 08h, 80h and 88h show nothing on the monochrome adapter.
bool mono_hidden(std::uint8_t attribute) { return (attribute & 0x77) == 0; }

int look_of(const Presenter& p, std::uint8_t attribute) {
  if (!p.mono) return attribute;
  if (mono_hidden(attribute)) return 0;  // drawn as a plain blank
  int fg = attribute & 7, bg = (attribute >> 4) & 7;
  int look = 0;
  if (attribute & 0x08) look |= MONO_INTENSE;
  if (attribute & 0x80) look |= MONO_BLINK;
  if (fg == 0 && bg == 7)
    look |= MONO_REVERSE;
  else if (fg == 1)
    look |= MONO_UNDERLINE;
  return look;
}

// PC colour numbers run blue-green-red in their low bits, ANSI numbers
// red-green-blue.
int ansi_colour(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

void append_number(std::string& out, int n) {
  char digits[12];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (len > 0) out += digits[--len];
}

void add_parameter(std::string& params, int n) {
  if (!params.empty()) params += ';';
  append_number(params, n);
}

void set_look(Presenter& p, int look, std::string& out) {
  if (look == p.look) return;
  std::string params;
  if (p.mono) {
    params = "0";
    if (look & MONO_INTENSE) params += ";1";
    if (look & MONO_UNDERLINE) params += ";4";
    if (look & MONO_BLINK) params += ";5";
    if (look & MONO_REVERSE) params += ";7";
  } else {
    int fg = look & 0x0F, bg = (look >> 4) & 7;
    bool blink = look & 0x80;
    bool all = p.look < 0;
    int old = all ? 0 : p.look;
    if (all) params = "0";
    if (all || (old & 0x0F) != fg) add_parameter(params, (fg & 8 ? 90 : 30) + ansi_colour(fg & 7));
    if (all || ((old >> 4) & 7) != bg) add_parameter(params, 40 + ansi_colour(bg));
    if (blink && (all || !(old & 0x80))) add_parameter(params, 5);
    if (!blink && !all && (old & 0x80)) add_parameter(params, 25);
  }
  out += CSI;
  out += params;
  out += 'm';
  p.look = look;
}

const Utf8Glyph& glyph_of(const Presenter& p, const std::uint8_t* cell) {
  if (p.mono && mono_hidden(cell[1])) return cp437_utf8(' ');
  return cp437_utf8(cell[0]);
}

std::string cup(int col, int row) {
  std::string s = CSI;
  if (row != 0 || col != 0) {
    append_number(s, row + 1);
    if (col != 0) {
      s += ';';
      append_number(s, col + 1);
    }
  }
  s += 'H';
  return s;
}

std::string csi_count(int n, char final_byte) {
  std::string s = CSI;
  if (n != 1) append_number(s, n);
  s += final_byte;
  return s;
}

// The shortest bytes that take the terminal's cursor to (col, row): a
// cursor position, a column or a relative move, line feeds, or rewriting
// the cells in between when they already show the look in force.
void move_to(Presenter& p, const std::uint8_t* cells, int col, int row, std::string& out) {
  if (p.at_row == row && p.at_col == col) return;
  std::string best = cup(col, row);
  auto consider = [&best](const std::string& s) {
    if (s.size() < best.size()) best = s;
  };
  bool known = p.at_row >= 0 && p.at_col >= 0;
  bool wrapped = p.at_col >= SCREEN_COLUMNS;  // relative moves are unsafe there
  if (known && p.at_row == row) {
    consider(col == 0 ? std::string("\r") : csi_count(col + 1, 'G'));
    if (!wrapped && col > p.at_col) {
      consider(csi_count(col - p.at_col, 'C'));
      std::string gap;
      bool same_look = true;
      for (int c = p.at_col; c < col && same_look; ++c) {
        const std::uint8_t* cell = cells + (row * SCREEN_COLUMNS + c) * 2;
        same_look = look_of(p, cell[1]) == p.look && std::memcmp(cell, p.shown + (cell - cells), 2) == 0;
        const Utf8Glyph& g = glyph_of(p, cell);
        gap.append(g.bytes, g.length);
      }
      if (same_look) consider(gap);
    }
    if (!wrapped && col < p.at_col) consider(csi_count(p.at_col - col, 'D'));
  } else if (known && p.at_row + 1 == row) {
    if (col == 0) consider("\r\n");
    if (!wrapped && col == p.at_col) consider("\n");
    if (!wrapped && col < p.at_col) consider(std::string("\n").append(csi_count(p.at_col - col, 'D')));
    if (!wrapped && col > p.at_col) consider(std::string("\n").append(csi_count(col - p.at_col, 'C')));
    if (col > 0) consider(std::string("\r\n").append(csi_count(col, 'C')));
  }
  out += best;
  p.at_col = col;
  p.at_row = row;
}

void write_cell(Presenter& p, const std::uint8_t* cells, int index, std::string& out) {
  const std::uint8_t* cell = cells + index * 2;
  set_look(p, look_of(p, cell[1]), out);
  const Utf8Glyph& g = glyph_of(p, cell);
  out.append(g.bytes, g.length);
  p.shown[index * 2] = cell[0];
  p.shown[index * 2 + 1] = cell[1];
  ++p.at_col;
}

void set_cursor_kind(Presenter& p, int kind, std::string& out) {
  if (kind == p.cursor_kind) return;
  if (p.cursor_style == CursorStyle::DECSCUSR) {
    out += CSI;
    append_number(out, kind);
    out += " q";
  } else if (p.cursor_style == CursorStyle::LINUX_CONSOLE) {
    out += kind == 1 ? "\x1b[?6c" : "\x1b[?2c";
  }
  p.cursor_kind = kind;
}

void set_cursor_shown(Presenter& p, bool shown, std::string& out) {
  if (p.cursor_shown == static_cast<int>(shown)) return;
  out += shown ? "\x1b[?25h" : "\x1b[?25l";
  p.cursor_shown = shown;
}

void forget_terminal(Presenter& p) {
  p.valid = false;
  p.at_col = p.at_row = -1;
  p.look = -1;
  p.cursor_shown = -1;
  p.cursor_kind = -1;
}

// "\E[0m" leaves the terminal's default colours, which in colour are no
// PC attribute; in monochrome they are the plain look.
void reset_look(Presenter& p, std::string& out) {
  out += "\x1b[0m";
  p.look = p.mono ? 0 : -1;
}

// A block of rows [top, bottom] moved by shift rows: up when shift > 0
// (row r shows what row r + shift showed), down when shift < 0. The rows
// that come in at the block's edge are blank and written whole.
struct RowScroll {
  int top = 0, bottom = 0, shift = 0;
};

// What the scroll commands cost, in cells, against the cells they spare:
// DECSTBM, a cursor position, DL or IL and the reset come to about 17
// bytes, a cell written to about one.
constexpr int SCROLL_COMMAND_CELLS = 20;

int cells_differing(const std::uint8_t* a, const std::uint8_t* b) {
  if (std::memcmp(a, b, ROW_BYTES) == 0) return 0;
  int n = 0;
  for (int c = 0; c < SCREEN_COLUMNS; ++c) n += a[c * 2] != b[c * 2] || a[c * 2 + 1] != b[c * 2 + 1];
  return n;
}

// The scroll that spares the most cells, if any spares more than it costs:
// for every shift and block of rows, the cells that would still differ
// (the blank rows coming in count whole) against those that differ now.
RowScroll find_scroll(const Presenter& p, const std::uint8_t* cells) {
  int now[SCREEN_ROWS];
  int total_now = 0;
  for (int r = 0; r < SCREEN_ROWS; ++r)
    total_now += now[r] = cells_differing(cells + r * ROW_BYTES, p.shown + r * ROW_BYTES);
  RowScroll best;
  if (total_now <= SCROLL_COMMAND_CELLS + SCREEN_COLUMNS) return best;
  int best_gain = SCROLL_COMMAND_CELLS;
  // moved_before[r]: the cells of new rows 0..r-1 that differ from the
  // shown rows shift below them (rows from outside the screen count 0).
  int moved_before[SCREEN_ROWS + 1];
  for (int shift = -(SCREEN_ROWS - 2); shift <= SCREEN_ROWS - 2; ++shift) {
    if (shift == 0) continue;
    int k = shift > 0 ? shift : -shift;
    moved_before[0] = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
      int from = r + shift;
      int moved = from >= 0 && from < SCREEN_ROWS
                      ? cells_differing(cells + r * ROW_BYTES, p.shown + from * ROW_BYTES)
                      : 0;
      moved_before[r + 1] = moved_before[r] + moved;
    }
    for (int top = 0; top < SCREEN_ROWS; ++top) {
      int spared = 0;
      for (int bottom = top; bottom < SCREEN_ROWS; ++bottom) {
        spared += now[bottom];
        if (bottom - top + 1 <= k) continue;
        // Up: rows top..bottom-k show moved rows, bottom-k+1..bottom come
        // in blank. Down: top..top+k-1 come in, top+k..bottom are moved.
        int moved_cost = shift > 0 ? moved_before[bottom - k + 1] - moved_before[top]
                                   : moved_before[bottom + 1] - moved_before[top + k];
        int gain = spared - (moved_cost + k * SCREEN_COLUMNS);
        if (gain > best_gain) {
          best_gain = gain;
          best = RowScroll{top, bottom, shift};
        }
      }
    }
  }
  return best;
}

// Lets the terminal move the rows, and moves them in what it is known to
// show; marks the rows that come in as unknown, to be written whole.
void scroll_rows(Presenter& p, const RowScroll& s, bool unknown[SCREEN_ROWS], std::string& out) {
  // The region is set even for the whole screen, and its bottom is always
  // written: a terminal taller than the screen would otherwise move its rows
  // below the screen too, and a row pushed out of the screen would stay in
  // sight there.
  out += CSI;
  if (s.top != 0) append_number(out, s.top + 1);
  out += ';';
  append_number(out, s.bottom + 1);
  out += 'r';
  // DECSTBM takes the cursor home in most terminals, not in all: the cursor
  // is put on the block's first row, where DL and IL act, whatever it was.
  out += cup(0, s.top);
  int k = s.shift > 0 ? s.shift : -s.shift;
  out += csi_count(k, s.shift > 0 ? 'M' : 'L');
  out += "\x1b[r";
  p.at_col = p.at_row = -1;
  if (s.shift > 0) {
    std::memmove(p.shown + s.top * ROW_BYTES, p.shown + (s.top + k) * ROW_BYTES,
                 (s.bottom - s.top + 1 - k) * ROW_BYTES);
    for (int r = s.bottom - k + 1; r <= s.bottom; ++r) unknown[r] = true;
  } else {
    std::memmove(p.shown + (s.top + k) * ROW_BYTES, p.shown + s.top * ROW_BYTES,
                 (s.bottom - s.top + 1 - k) * ROW_BYTES);
    for (int r = s.top; r < s.top + k; ++r) unknown[r] = true;
  }
}

}  // namespace

int cursor_kind_of_shape(std::uint16_t shape, bool mono) {
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  int height = mono ? 14 : 8;
  if ((shape & CURSOR_OFF_BIT) || start > end || start >= height) return 0;
  if (end >= height) end = height - 1;
  return end - start + 1 >= height / 2 ? 1 : 3;
}

void presenter_init(Presenter& presenter, bool mono, CursorStyle cursor_style, bool scroll_region) {
  presenter.mono = mono;
  presenter.cursor_style = cursor_style;
  presenter.scroll_region = scroll_region;
  std::memset(presenter.shown, 0, sizeof presenter.shown);
  forget_terminal(presenter);
}

void presenter_invalidate(Presenter& presenter) { forget_terminal(presenter); }

void present_screen(Presenter& p, const std::uint8_t* cells, PresenterCursor cursor, std::string& out) {
  bool repaint = !p.valid;
  if (repaint) {
    // The cursor hides while the whole screen is drawn.
    set_cursor_shown(p, false, out);
    reset_look(p, out);
    out += "\x1b[2J";
  }
  // Most presentations change no cell: one comparison tells.
  bool unchanged = !repaint && std::memcmp(cells, p.shown, SCREEN_BYTES) == 0;
  bool unknown[SCREEN_ROWS] = {};
  if (!repaint && !unchanged && p.scroll_region) {
    RowScroll s = find_scroll(p, cells);
    if (s.shift != 0) scroll_rows(p, s, unknown, out);
  }
  for (int row = 0; row < SCREEN_ROWS && !unchanged; ++row) {
    for (int col = 0; col < SCREEN_COLUMNS; ++col) {
      int index = row * SCREEN_COLUMNS + col;
      if (!repaint && !unknown[row] && std::memcmp(cells + index * 2, p.shown + index * 2, 2) == 0) continue;
      move_to(p, cells, col, row, out);
      write_cell(p, cells, index, out);
    }
  }
  p.valid = true;

  int kind = cursor_kind_of_shape(cursor.shape, p.mono);
  bool shown = kind != 0 && cursor.col < SCREEN_COLUMNS && cursor.row < SCREEN_ROWS;
  if (shown) {
    set_cursor_kind(p, kind, out);
    move_to(p, cells, cursor.col, cursor.row, out);
  }
  set_cursor_shown(p, shown, out);
}

void present_size_notice(Presenter& p, int columns, int rows, std::string& out) {
  forget_terminal(p);
  set_cursor_shown(p, false, out);
  out += "\x1b[0m\x1b[2J\x1b[H";
  if (columns > 0 && rows > 0) {
    std::string text = "The terminal must be at least 80 x 25 (it is ";
    append_number(text, columns);
    text += " x ";
    append_number(text, rows);
    text += ").";
    if (text.size() > static_cast<std::size_t>(columns)) text.resize(columns);
    out += text;
  }
  // Everything the terminal showed is gone; the screen comes back whole.
  forget_terminal(p);
  p.cursor_shown = 0;
}

}  // namespace platform
