#include "platform/terminal/presenter.h"

#include <algorithm>
#include <cstring>

#include "format/cp437.h"

namespace platform {

namespace {

constexpr const char* CSI = "\x1b[";

// The reading scheme's looks: sets of SGR flags.
constexpr std::uint8_t LOOK_BOLD = 1, LOOK_UNDERLINE = 2, LOOK_BLINK = 4, LOOK_REVERSE = 8;

// PC characters the reading scheme draws the frame with.
constexpr std::uint8_t LINE_HORIZONTAL = 0xC4, LINE_VERTICAL = 0xB3, LINE_CROSS = 0xC5;
constexpr std::uint8_t CORNER_TOP_LEFT = 0xDA, CORNER_TOP_RIGHT = 0xBF;
constexpr std::uint8_t CORNER_BOTTOM_LEFT = 0xC0, CORNER_BOTTOM_RIGHT = 0xD9;

constexpr int BACKGROUND_CYAN = 3, BACKGROUND_GREY = 7;

// A cell on a light grey background, off the status row: part of a
// window's frame band, whose blanks the reading scheme draws as lines and
// whose characters (the title, the arrows) it keeps.
bool frame_band(const std::uint8_t* cells, int col, int row) {
  const std::uint8_t* cell = cells + (row * SCREEN_COLUMNS + col) * 2;
  return row != STATUS_ROW && ((cell[1] >> 4) & 7) == BACKGROUND_GREY;
}

bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0; }

// The reading scheme's look of a PC attribute; characters on a grey
// background off the status row are a frame's: its arrows plain, its
// title in reverse video.
std::uint8_t reading_look(std::uint8_t ch, std::uint8_t attribute, int row) {
  int fg = attribute & 0x0F, bg = (attribute >> 4) & 7;
  std::uint8_t look = attribute & 0x80 ? LOOK_BLINK : 0;
  if (bg == BACKGROUND_CYAN) {
    // Text, emphasis, the two link styles; on the status row, highlights.
    if (fg == 0x0F) look |= row == STATUS_ROW ? LOOK_REVERSE : LOOK_BOLD;
    if (fg == 0x00) look |= LOOK_UNDERLINE;
    if (fg == 0x0E) look |= LOOK_BOLD | LOOK_UNDERLINE;
  } else if (bg == BACKGROUND_GREY) {
    bool arrow = ch == 0x18 || ch == 0x19 || ch == 0x1E || ch == 0x1F;
    if (row != STATUS_ROW && !arrow && !blank(ch)) look |= LOOK_REVERSE;
  } else if (fg == 0 && bg != 0) {
    look |= LOOK_REVERSE;
  }
  return look;
}

// The cells as the reading scheme draws them. A frame band is drawn as a
// line along its inner edge, where it meets the inside of the window (the
// cells no path from the screen's edge reaches without crossing a frame).
void reading_cells(const std::uint8_t* cells, std::uint8_t* display) {
  bool frame[SCREEN_ROWS][SCREEN_COLUMNS];
  bool outside[SCREEN_ROWS][SCREEN_COLUMNS] = {};
  int queue[SCREEN_CELLS];
  int queued = 0;
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int col = 0; col < SCREEN_COLUMNS; ++col) {
      frame[row][col] = frame_band(cells, col, row);
      bool edge = row == 0 || col == 0 || row == LAST_ROW || col == LAST_COL;
      if (edge && !frame[row][col]) {
        outside[row][col] = true;
        queue[queued++] = row * SCREEN_COLUMNS + col;
      }
    }
  for (int next = 0; next < queued; ++next) {
    int row = queue[next] / SCREEN_COLUMNS, col = queue[next] % SCREEN_COLUMNS;
    const int steps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    for (const auto& s : steps) {
      int r = row + s[0], c = col + s[1];
      if (r < 0 || r >= SCREEN_ROWS || c < 0 || c >= SCREEN_COLUMNS || outside[r][c] || frame[r][c]) continue;
      outside[r][c] = true;
      queue[queued++] = r * SCREEN_COLUMNS + c;
    }
  }
  auto inside = [&](int r, int c) {
    return r >= 0 && r < SCREEN_ROWS && c >= 0 && c < SCREEN_COLUMNS && !frame[r][c] && !outside[r][c];
  };
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int col = 0; col < SCREEN_COLUMNS; ++col) {
      int index = (row * SCREEN_COLUMNS + col) * 2;
      std::uint8_t ch = cells[index], attribute = cells[index + 1];
      if (frame[row][col] && blank(ch)) {
        bool beside = inside(row, col - 1) || inside(row, col + 1);
        bool over = inside(row - 1, col) || inside(row + 1, col);
        ch = beside && over             ? LINE_CROSS
             : beside                   ? LINE_VERTICAL
             : over                     ? LINE_HORIZONTAL
             : inside(row + 1, col + 1) ? CORNER_TOP_LEFT
             : inside(row + 1, col - 1) ? CORNER_TOP_RIGHT
             : inside(row - 1, col + 1) ? CORNER_BOTTOM_LEFT
             : inside(row - 1, col - 1) ? CORNER_BOTTOM_RIGHT
                                        : ' ';
        display[index] = ch;
        display[index + 1] = attribute & 0x80 ? LOOK_BLINK : 0;
        continue;
      }
      // A shadow or an attribute with no colours at all shows a blank.
      if ((attribute & 0x77) == 0) ch = ' ';
      display[index] = ch;
      display[index + 1] = reading_look(ch, attribute, row);
    }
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
  if (p.options.mono) {
    params = "0";
    if (look & LOOK_BOLD) params += ";1";
    if (look & LOOK_UNDERLINE) params += ";4";
    if (look & LOOK_BLINK) params += ";5";
    if (look & LOOK_REVERSE) params += ";7";
  } else {
    int fg = look & 0x0F, bg = (look >> 4) & 7;
    bool blink = look & 0x80;
    bool all = p.look < 0;
    int old = all ? 0 : p.look;
    if (all) params = "0";
    if (all || (old & 0x0F) != fg) {
      if (!p.options.intensity_sgr) {
        add_parameter(params, (fg & 8 ? 90 : 30) + ansi_colour(fg & 7));
      } else {
        // Intensity is a state of its own there: set or cleared only when
        // it changes (SGR 0 cleared it).
        bool bright = fg & 8, was_bright = !all && (old & 8);
        if (bright != was_bright) add_parameter(params, bright ? 1 : 22);
        add_parameter(params, 30 + ansi_colour(fg & 7));
      }
    }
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
  return glyph_in_charset(cell[0], p.options.charset);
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

// The shortest bytes that take the terminal's cursor to (col, row): on
// another row always a cursor position; on the same row a carriage return,
// a column, or rewriting the cells in between when they already show the
// look in force. No move counts columns from where the cursor is.
void move_to(Presenter& p, const std::uint8_t* display, int col, int row, std::string& out) {
  if (p.at_row == row && p.at_col == col) return;
  std::string best = cup(col, row);
  auto consider = [&best](const std::string& s) {
    if (s.size() < best.size()) best = s;
  };
  bool known = p.at_row >= 0 && p.at_col >= 0;
  bool wrapped = p.at_col >= SCREEN_COLUMNS;
  if (known && p.at_row == row) {
    consider(col == 0 ? std::string("\r") : csi_count(col + 1, 'G'));
    if (!wrapped && col > p.at_col) {
      std::string gap;
      bool same_look = true;
      for (int c = p.at_col; c < col && same_look; ++c) {
        const std::uint8_t* cell = display + (row * SCREEN_COLUMNS + c) * 2;
        same_look = cell[1] == p.look && std::memcmp(cell, p.shown + (cell - display), 2) == 0;
        const Utf8Glyph& g = glyph_of(p, cell);
        gap.append(g.bytes, g.length);
      }
      if (same_look) consider(gap);
    }
  }
  out += best;
  p.at_col = col;
  p.at_row = row;
}

void write_cell(Presenter& p, const std::uint8_t* display, int index, std::string& out) {
  const std::uint8_t* cell = display + index * 2;
  set_look(p, cell[1], out);
  const Utf8Glyph& g = glyph_of(p, cell);
  out.append(g.bytes, g.length);
  p.shown[index * 2] = cell[0];
  p.shown[index * 2 + 1] = cell[1];
  ++p.at_col;
}

void set_cursor_kind(Presenter& p, int kind, std::string& out) {
  if (kind == p.cursor_kind) return;
  if (p.options.cursor_style == CursorStyle::DECSCUSR) {
    out += CSI;
    append_number(out, kind);
    out += " q";
  } else if (p.options.cursor_style == CursorStyle::LINUX_CONSOLE) {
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
  p.look = p.options.mono ? 0 : -1;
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

void presenter_init(Presenter& presenter, const PresenterOptions& options) {
  presenter.options = options;
  std::memset(presenter.shown, 0, sizeof presenter.shown);
  forget_terminal(presenter);
}

void presenter_invalidate(Presenter& presenter) { forget_terminal(presenter); }

void present_screen(Presenter& p, const std::uint8_t* cells, PresenterCursor cursor, std::string& out) {
  std::uint8_t reading[SCREEN_BYTES];
  const std::uint8_t* display = cells;
  if (p.options.mono) {
    reading_cells(cells, reading);
    display = reading;
  }
  bool repaint = !p.valid;
  if (repaint) {
    // The cursor hides while the whole screen is drawn.
    set_cursor_shown(p, false, out);
    reset_look(p, out);
    out += "\x1b[2J";
  }
  // Most presentations change no cell: one comparison tells.
  bool unchanged = !repaint && std::memcmp(display, p.shown, SCREEN_BYTES) == 0;
  bool unknown[SCREEN_ROWS] = {};
  if (!repaint && !unchanged && p.options.scroll_region) {
    RowScroll s = find_scroll(p, display);
    if (s.shift != 0) scroll_rows(p, s, unknown, out);
  }
  for (int row = 0; row < SCREEN_ROWS && !unchanged; ++row) {
    for (int col = 0; col < SCREEN_COLUMNS; ++col) {
      int index = row * SCREEN_COLUMNS + col;
      if (!repaint && !unknown[row] && std::memcmp(display + index * 2, p.shown + index * 2, 2) == 0)
        continue;
      move_to(p, display, col, row, out);
      write_cell(p, display, index, out);
    }
  }
  p.valid = true;

  int kind = cursor_kind_of_shape(cursor.shape, p.options.mono);
  if (p.options.mono && kind != 0) kind = 1;
  bool shown = kind != 0 && cursor.col < SCREEN_COLUMNS && cursor.row < SCREEN_ROWS;
  if (shown) {
    set_cursor_kind(p, kind, out);
    move_to(p, display, cursor.col, cursor.row, out);
  }
  set_cursor_shown(p, shown, out);
}

void present_size_notice(Presenter& p, int columns, int rows, std::string& out) {
  forget_terminal(p);
  set_cursor_shown(p, false, out);
  out += "\x1b[0m\x1b[2J";
  // Broken between words where the terminal is narrower, so that the way
  // out stays in sight; a word longer than a row is cut.
  std::string text = SIZE_NOTICE;
  std::size_t at = 0;
  for (int row = 0; row < rows && at < text.size() && columns > 0; ++row) {
    std::size_t width = static_cast<std::size_t>(columns);
    std::size_t end = text.size() - at <= width ? text.size() : text.rfind(' ', at + width);
    if (end == std::string::npos || end <= at) end = std::min(text.size(), at + width);
    out += cup(0, row);
    out.append(text, at, end - at);
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  // Everything the terminal showed is gone; the screen comes back whole.
  forget_terminal(p);
  p.cursor_shown = 0;
}

}  // namespace platform
