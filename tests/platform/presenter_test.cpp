#include "platform/terminal/presenter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format/cp437.h"

using namespace platform;

namespace {

constexpr std::uint16_t HIDDEN = 0x2607;

// A small terminal that understands what the presenter may send, and fails
// the test on anything else: a screen of code points with their SGR state,
// and a scroll region. The lines that DL and IL bring in show a glyph the
// presenter never sends, so that a cell left unwritten there shows.
struct Terminal {
  struct Glyph {
    char32_t cp = ' ';
    int fg = -1, bg = -1;  // SGR colour numbers; -1 the default
    bool blink = false, bold = false, underline = false, reverse = false;
    bool operator==(const Glyph&) const = default;
  };
  static constexpr char32_t UNWRITTEN = 0xFFFD;
  // Taller than the screen, as a terminal often is: the rows below it must
  // stay as the clear left them.
  static constexpr int ROWS = SCREEN_ROWS + 5;
  Glyph cells[ROWS][SCREEN_COLUMNS];
  Glyph pen;
  int row = 0, col = 0;
  int top = 0, bottom = ROWS - 1;  // the scroll region
  std::size_t scrolls = 0;         // DL and IL
  std::size_t regions = 0;         // DECSTBM
  bool cursor_visible = true;
  int cursor_kind = 0;
  std::size_t cursor_moves = 0;  // CUP, CHA, CUF, CUB, CR, LF
  std::size_t sgr_changes = 0;

  void run(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
        std::size_t j = i + 2;
        while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E)) ++j;
        ASSERT_LT(j, bytes.size()) << "unfinished sequence";
        control(bytes.substr(i + 2, j - i - 2), bytes[j]);
        i = j + 1;
      } else if (b == '\r') {
        col = 0;
        if (i + 1 == bytes.size() || bytes[i + 1] != '\n') ++cursor_moves;  // CR LF is one move
        ++i;
      } else if (b == '\n') {
        ASSERT_NE(row, bottom) << "a line feed would scroll";
        ASSERT_LT(row, SCREEN_ROWS - 1) << "a line feed would scroll";
        ++row;
        ++cursor_moves;
        ++i;
      } else {
        ASSERT_GE(b, 0x20) << "raw control byte " << int(b);
        ASSERT_NE(b, 0x7F);
        char32_t cp;
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        if (len == 1)
          cp = b;
        else if (len == 2)
          cp = (b & 0x1F) << 6 | (bytes[i + 1] & 0x3F);
        else
          cp = (b & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F);
        ASSERT_LT(col, SCREEN_COLUMNS) << "write past the last column";
        Glyph g = pen;
        g.cp = cp;
        cells[row][col++] = g;
        i += len;
      }
    }
  }

  std::vector<int> numbers(const std::string& params) {
    std::vector<int> n;
    std::size_t start = 0;
    while (start <= params.size()) {
      std::size_t end = params.find(';', start);
      if (end == std::string::npos) end = params.size();
      std::string part = params.substr(start, end - start);
      n.push_back(part.empty() ? -1 : std::stoi(part));
      start = end + 1;
    }
    return n;
  }

  void control(const std::string& params, char final_byte) {
    if (final_byte == 'q') {
      ASSERT_EQ(params.back(), ' ');
      cursor_kind = std::stoi(params.substr(0, params.size() - 1));
      return;
    }
    if (params == "?25" && (final_byte == 'h' || final_byte == 'l')) {
      cursor_visible = final_byte == 'h';
      return;
    }
    std::vector<int> n = numbers(params);
    auto arg = [&](std::size_t k, int missing) { return k < n.size() && n[k] >= 0 ? n[k] : missing; };
    switch (final_byte) {
      case 'H':
        row = arg(0, 1) - 1;
        col = arg(1, 1) - 1;
        ++cursor_moves;
        break;
      case 'G':
        col = arg(0, 1) - 1;
        ++cursor_moves;
        break;
      case 'C':
        ASSERT_LT(col, SCREEN_COLUMNS) << "relative move from the last column";
        col += arg(0, 1);
        ++cursor_moves;
        break;
      case 'D':
        ASSERT_LT(col, SCREEN_COLUMNS) << "relative move from the last column";
        col -= arg(0, 1);
        ++cursor_moves;
        break;
      case 'r': {
        int t = arg(0, 1), b = arg(1, ROWS);
        ASSERT_TRUE(t >= 1 && t < b && b <= ROWS) << "region " << params;
        top = t - 1;
        bottom = b - 1;
        row = col = 0;  // DECSTBM takes the cursor home
        ++cursor_moves;
        ++regions;
        break;
      }
      case 'L':
      case 'M': {
        ASSERT_TRUE(row >= top && row <= bottom) << "DL or IL outside the region";
        int n = arg(0, 1);
        ASSERT_LE(n, bottom - row + 1);
        ++scrolls;
        for (int k = 0; k < n; ++k) {
          if (final_byte == 'M') {
            for (int r = row; r < bottom; ++r)
              std::copy(cells[r + 1], cells[r + 1] + SCREEN_COLUMNS, cells[r]);
            std::fill(cells[bottom], cells[bottom] + SCREEN_COLUMNS, Glyph{UNWRITTEN});
          } else {
            for (int r = bottom; r > row; --r)
              std::copy(cells[r - 1], cells[r - 1] + SCREEN_COLUMNS, cells[r]);
            std::fill(cells[row], cells[row] + SCREEN_COLUMNS, Glyph{UNWRITTEN});
          }
        }
        col = 0;  // as some terminals do; the presenter must not count on it either way
        break;
      }
      case 'J':
        ASSERT_EQ(params, "2");
        for (auto& r : cells)
          for (auto& c : r) c = Glyph{' ', pen.fg, pen.bg};
        break;
      case 'm':
        ++sgr_changes;
        for (int v : n) {
          if (v <= 0)
            pen = Glyph{};
          else if (v == 1)
            pen.bold = true;
          else if (v == 4)
            pen.underline = true;
          else if (v == 5)
            pen.blink = true;
          else if (v == 7)
            pen.reverse = true;
          else if (v == 25)
            pen.blink = false;
          else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97))
            pen.fg = v;
          else if (v >= 40 && v <= 47)
            pen.bg = v;
          else
            ADD_FAILURE() << "SGR " << v;
        }
        break;
      default:
        ADD_FAILURE() << "unexpected sequence " << params << final_byte;
    }
    ASSERT_TRUE(row >= 0 && row < SCREEN_ROWS && col >= 0 && col <= SCREEN_COLUMNS);
  }
};

// What a colour cell must look like: PC colours to ANSI numbers.
Terminal::Glyph colour_glyph(std::uint8_t ch, std::uint8_t attr) {
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC black blue green cyan red magenta brown grey
  Terminal::Glyph g;
  g.cp = cp437_code_point(ch);
  g.fg = (attr & 8 ? 90 : 30) + ansi[attr & 7];
  g.bg = 40 + ansi[(attr >> 4) & 7];
  g.blink = attr & 0x80;
  return g;
}

struct Screen {
  std::uint8_t bytes[SCREEN_BYTES];
  explicit Screen(std::uint8_t attr = 0x07) { fill(' ', attr); }
  void fill(std::uint8_t ch, std::uint8_t attr) {
    for (int i = 0; i < SCREEN_CELLS; ++i) {
      bytes[i * 2] = ch;
      bytes[i * 2 + 1] = attr;
    }
  }
  void put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    bytes[(row * SCREEN_COLUMNS + col) * 2] = ch;
    bytes[(row * SCREEN_COLUMNS + col) * 2 + 1] = attr;
  }
};

std::string present(Presenter& p, const Screen& s, PresenterCursor cursor = {0, 0, HIDDEN}) {
  std::string out;
  present_screen(p, s.bytes, cursor, out);
  return out;
}

void expect_terminal_shows(const Terminal& t, const Screen& s) {
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int col = 0; col < SCREEN_COLUMNS; ++col) {
      const std::uint8_t* cell = s.bytes + (row * SCREEN_COLUMNS + col) * 2;
      ASSERT_EQ(t.cells[row][col], colour_glyph(cell[0], cell[1])) << "cell " << col << "," << row;
    }
  for (int row = SCREEN_ROWS; row < Terminal::ROWS; ++row)
    for (int col = 0; col < SCREEN_COLUMNS; ++col)
      ASSERT_EQ(t.cells[row][col].cp, U' ') << "below the screen: cell " << col << "," << row;
}

class PresenterTest : public testing::Test {
 protected:
  void SetUp() override { presenter_init(p, false, CursorStyle::DECSCUSR); }
  Presenter p;
  Terminal t;
};

TEST_F(PresenterTest, FirstScreenShowsEveryGlyphAndColour) {
  Screen s;
  // All 256 characters, and all 256 attributes, each somewhere.
  for (int i = 0; i < SCREEN_CELLS; ++i)
    s.put(i % 80, i / 80, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 7));
  std::string out = present(p, s);
  EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[2J", 0), 0u) << "hides the cursor and clears first";
  t.run(out);
  expect_terminal_shows(t, s);
  EXPECT_FALSE(t.cursor_visible);
  for (unsigned char b : out) EXPECT_TRUE(b >= 0x20 || b == 0x1b || b == '\r' || b == '\n') << int(b);
}

TEST_F(PresenterTest, NothingChangedWritesNothing) {
  Screen s(0x1F);
  present(p, s);
  EXPECT_EQ(present(p, s), "");
  EXPECT_EQ(present(p, s, {3, 4, 0x0607}), "\x1b[3 q\x1b[5;4H\x1b[?25h");
  EXPECT_EQ(present(p, s, {3, 4, 0x0607}), "");
}

TEST_F(PresenterTest, OnlyTheChangedCellsAreWritten) {
  struct Case {
    const char* what;
    std::vector<std::tuple<int, int, std::uint8_t, std::uint8_t>> changes;  // col, row, char, attr
    std::string bytes;
  };
  const Case cases[] = {
      {"one cell, same colours", {{10, 5, 'X', 0x1F}}, "\x1b[6;11HX"},
      {"one cell, new foreground", {{10, 5, 'X', 0x1E}}, "\x1b[6;11H\x1b[93mX"},
      {"one cell, new background", {{0, 0, 'X', 0x4F}}, "\x1b[H\x1b[41mX"},
      {"blink on", {{79, 24, 'B', 0x9F}}, "\x1b[80G\x1b[5mB"},
      {"two cells side by side", {{10, 5, 'a', 0x1F}, {11, 5, 'b', 0x1F}}, "\x1b[6;11Hab"},
      {"a short gap is rewritten", {{10, 5, 'a', 0x1F}, {13, 5, 'b', 0x1F}}, "\x1b[6;11Ha  b"},
      {"a long gap is skipped", {{10, 5, 'a', 0x1F}, {30, 5, 'b', 0x1F}}, "\x1b[6;11Ha\x1b[31Gb"},
      {"next row, first column", {{79, 5, 'a', 0x1F}, {0, 6, 'b', 0x1F}}, "\x1b[6;80Ha\r\nb"},
      {"next row, same column", {{10, 5, 'a', 0x1F}, {11, 6, 'b', 0x1F}}, "\x1b[6;11Ha\nb"},
      {"next row, to the left", {{10, 5, 'a', 0x1F}, {9, 6, 'b', 0x1F}}, "\x1b[6;11Ha\n\x1b[2Db"},
      {"next row, to the right", {{10, 5, 'a', 0x1F}, {14, 6, 'b', 0x1F}}, "\x1b[6;11Ha\n\x1b[3Cb"},
      {"a glyph beyond ASCII", {{0, 1, 0xC9, 0x1F}}, "\x1b[2H\u2554"},
      {"a control code's glyph", {{0, 1, 0x03, 0x1F}}, "\x1b[2H\u2665"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presenter_init(p, false, CursorStyle::DECSCUSR);
    Screen s(0x1F);
    present(p, s);
    for (auto [col, row, ch, attr] : c.changes) s.put(col, row, ch, attr);
    EXPECT_EQ(present(p, s), c.bytes);
  }
}

TEST_F(PresenterTest, SgrChangesOnlyWhatDiffers) {
  Screen s(0x07);
  present(p, s);
  s.put(0, 3, 'a', 0x8E);  // blink, yellow on black
  s.put(1, 3, 'b', 0x1E);  // blink off, blue background
  s.put(2, 3, 'c', 0x17);  // grey foreground
  EXPECT_EQ(present(p, s), "\x1b[4H\x1b[93;5ma\x1b[44;25mb\x1b[37mc");
}

TEST_F(PresenterTest, RandomChangesKeepTheTerminalInStep) {
  std::mt19937 rng(7);
  Screen s;
  t.run(present(p, s));
  std::size_t total_changed = 0;
  for (int round = 0; round < 200; ++round) {
    int changes = static_cast<int>(rng() % 40);
    for (int k = 0; k < changes; ++k) {
      // Clustered changes, as windows and text lines make them.
      int row = static_cast<int>(rng() % 25), col = static_cast<int>(rng() % 80);
      int run = static_cast<int>(rng() % 6) + 1;
      std::uint8_t attr = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 0x1F);
      for (int c = col; c < col + run && c < 80; ++c, ++total_changed)
        s.put(c, row, static_cast<std::uint8_t>(rng()), attr);
    }
    PresenterCursor cursor{static_cast<std::uint8_t>(rng() % 80), static_cast<std::uint8_t>(rng() % 25),
                           rng() % 3 == 0 ? HIDDEN : static_cast<std::uint16_t>(0x0607)};
    std::size_t moves = t.cursor_moves;
    t.run(present(p, s, cursor));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(t, s)) << "round " << round;
    bool visible = (cursor.shape & CURSOR_OFF_BIT) == 0;
    ASSERT_EQ(t.cursor_visible, visible);
    if (visible) {
      ASSERT_EQ(t.row, cursor.row);
      ASSERT_EQ(t.col, cursor.col);
      ASSERT_EQ(t.cursor_kind, 3);
    }
    // A change run costs at most a line feed and a move; the cursor one more.
    ASSERT_LE(t.cursor_moves - moves, 2 * static_cast<std::size_t>(changes) + 1);
  }
  EXPECT_GT(total_changed, 1000u);
}

// A screen whose rows all differ: row r shows its number and letters that
// depend on it, grey on one background a row.
void fill_rows(Screen& s, int first_line) {
  for (int r = 0; r < SCREEN_ROWS; ++r) {
    int line = first_line + r;
    for (int c = 0; c < SCREEN_COLUMNS; ++c)
      s.put(c, r, static_cast<std::uint8_t>('A' + (line * 7 + c) % 26),
            static_cast<std::uint8_t>((line % 7) << 4 | 0x07));
  }
}

// The bytes that write a whole row of a fill_rows screen from its first
// column, the look starting as it was.
std::string row_bytes(const Screen& s, int r) {
  std::string b;
  for (int c = 0; c < SCREEN_COLUMNS; ++c) b += static_cast<char>(s.bytes[(r * SCREEN_COLUMNS + c) * 2]);
  return b;
}

TEST_F(PresenterTest, RowsThatMovedAreScrolledByTheTerminal) {
  struct Case {
    const char* what;
    int top, bottom, shift;  // rows top..bottom move up by shift (down when negative)
    std::string commands;    // what comes before the rows written whole
    std::vector<int> rows_in;
  };
  const Case cases[] = {
      {"up a row in a block", 4, 19, 1, "\x1b[5;20r\x1b[5H\x1b[M\x1b[r\x1b[20H", {19}},
      {"down a row in a block", 4, 19, -1, "\x1b[5;20r\x1b[5H\x1b[L\x1b[r\x1b[5H", {4}},
      {"up three rows in a block", 4, 19, 3, "\x1b[5;20r\x1b[5H\x1b[3M\x1b[r\x1b[18H", {17, 18, 19}},
      {"a block that ends at the last row", 10, 24, 1, "\x1b[11;25r\x1b[11H\x1b[M\x1b[r\x1b[25H", {24}},
      {"a block from the first row", 0, 9, 1, "\x1b[;10r\x1b[H\x1b[M\x1b[r\x1b[10H", {9}},
      {"the whole screen", 0, 24, 2, "\x1b[;25r\x1b[H\x1b[2M\x1b[r\x1b[24H", {23, 24}},
      {"the whole screen down", 0, 24, -1, "\x1b[;25r\x1b[H\x1b[L\x1b[r\x1b[H", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presenter_init(p, false, CursorStyle::DECSCUSR);
    t = Terminal{};
    Screen s;
    fill_rows(s, 0);
    t.run(present(p, s));
    // Row r of the block shows what row r + shift showed; the rows coming
    // in are new lines, which the scroll brings in as rows of their own.
    Screen moved = s;
    Screen next;
    fill_rows(next, 100);
    for (int r = c.top; r <= c.bottom; ++r) {
      int from = r + c.shift;
      const std::uint8_t* src = from >= c.top && from <= c.bottom ? s.bytes : next.bytes;
      std::memcpy(moved.bytes + r * ROW_BYTES,
                  src + (from >= c.top && from <= c.bottom ? from : r) * ROW_BYTES, ROW_BYTES);
    }
    std::string out = present(p, moved);
    std::string expected = c.commands;
    for (std::size_t i = 0; i < c.rows_in.size(); ++i) {
      int r = c.rows_in[i];
      if (i > 0) expected += "\r\n";
      // The look of the row: only the background changes from row to row.
      std::uint8_t attr = moved.bytes[r * ROW_BYTES + 1];
      std::uint8_t before =
          i == 0 ? s.bytes[LAST_ROW * ROW_BYTES + 1] : moved.bytes[c.rows_in[i - 1] * ROW_BYTES + 1];
      if (attr != before)
        expected += "\x1b[" + std::to_string(40 + std::array{0, 4, 2, 6, 1, 5, 3, 7}[(attr >> 4) & 7]) + "m";
      expected += row_bytes(moved, r);
    }
    EXPECT_EQ(out, expected);
    t.run(out);
    expect_terminal_shows(t, moved);
    EXPECT_EQ(t.top, 0) << "the region is reset";
    EXPECT_EQ(t.bottom, Terminal::ROWS - 1);
  }
}

// Where the profile says the terminal has no scroll region, or where a
// scroll spares nothing, the cells are written.
TEST_F(PresenterTest, CellsWrittenWhereAScrollCannotHelp) {
  for (bool can_scroll : {false, true}) {
    SCOPED_TRACE(can_scroll ? "a scroll region, but a whole new page" : "no scroll region");
    presenter_init(p, false, CursorStyle::DECSCUSR, can_scroll);
    t = Terminal{};
    Screen s;
    fill_rows(s, 0);
    t.run(present(p, s));
    Screen next = s;
    if (can_scroll) {
      Screen page;
      fill_rows(page, 1000);
      for (int r = 4; r <= 19; ++r)
        std::memcpy(next.bytes + r * ROW_BYTES, page.bytes + r * ROW_BYTES, ROW_BYTES);
    } else {
      for (int r = 4; r < 19; ++r)
        std::memcpy(next.bytes + r * ROW_BYTES, s.bytes + (r + 1) * ROW_BYTES, ROW_BYTES);
    }
    std::string out = present(p, next);
    EXPECT_EQ(out.find("\x1b[M"), std::string::npos);
    t.run(out);
    EXPECT_EQ(t.scrolls, 0u);
    EXPECT_EQ(t.regions, 0u);
    expect_terminal_shows(t, next);
  }
}

TEST_F(PresenterTest, RandomScrollsKeepTheTerminalInStep) {
  std::mt19937 rng(11);
  Screen s;
  fill_rows(s, 0);
  t.run(present(p, s));
  int line = 1000;
  for (int round = 0; round < 300; ++round) {
    int top = static_cast<int>(rng() % 25), bottom = static_cast<int>(rng() % 25);
    if (top > bottom) std::swap(top, bottom);
    int height = bottom - top + 1;
    int shift = static_cast<int>(rng() % height) * (rng() % 2 ? 1 : -1);
    Screen before = s;
    Screen fresh;
    fill_rows(fresh, line += 25);
    for (int r = top; r <= bottom; ++r) {
      int from = r + shift;
      bool inside = from >= top && from <= bottom;
      std::memcpy(s.bytes + r * ROW_BYTES,
                  (inside ? before.bytes + from * ROW_BYTES : fresh.bytes + r * ROW_BYTES), ROW_BYTES);
    }
    // A few cells change besides, as the arrows' column does.
    for (int k = static_cast<int>(rng() % 5); k > 0; --k)
      s.put(static_cast<int>(rng() % 80), static_cast<int>(rng() % 25), static_cast<std::uint8_t>(rng()),
            static_cast<std::uint8_t>(rng()));
    PresenterCursor cursor{static_cast<std::uint8_t>(rng() % 80), static_cast<std::uint8_t>(rng() % 25),
                           rng() % 3 == 0 ? HIDDEN : static_cast<std::uint16_t>(0x0607)};
    t.run(present(p, s, cursor));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(t, s)) << "round " << round;
    ASSERT_EQ(t.top, 0);
    ASSERT_EQ(t.bottom, Terminal::ROWS - 1);
    if ((cursor.shape & CURSOR_OFF_BIT) == 0) {
      ASSERT_EQ(t.row, cursor.row);
      ASSERT_EQ(t.col, cursor.col);
    }
  }
  EXPECT_GT(t.scrolls, 100u) << "most rounds scroll";
}

TEST_F(PresenterTest, CursorShapesAndVisibility) {
  struct Case {
    std::uint16_t shape;
    std::uint8_t col, row;
    int kind;  // 0: hidden
  };
  const Case cases[] = {
      {0x0607, 5, 5, 3},  {0x0007, 5, 5, 1},  {0x0407, 5, 5, 1},
      {0x0707, 5, 5, 3},  {0x2607, 5, 5, 0},  {0x0706, 5, 5, 0},  // start below end shows nothing
      {0x0607, 80, 5, 0}, {0x0607, 5, 25, 0},                     // off the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.shape << " at " << int(c.col) << "," << int(c.row));
    presenter_init(p, false, CursorStyle::DECSCUSR);
    Terminal term;
    Screen s;
    term.run(present(p, s, {c.col, c.row, c.shape}));
    EXPECT_EQ(term.cursor_visible, c.kind != 0);
    if (c.kind != 0) {
      EXPECT_EQ(term.cursor_kind, c.kind);
      EXPECT_EQ(term.col, c.col);
      EXPECT_EQ(term.row, c.row);
    }
  }
  EXPECT_EQ(cursor_kind_of_shape(0x0B0C, true), 3);
  EXPECT_EQ(cursor_kind_of_shape(0x000C, true), 1);
  EXPECT_EQ(cursor_kind_of_shape(0x0B0C, false), 0);  // below an 8-line cell
}

TEST_F(PresenterTest, WithoutCursorStyleTheShapeIsNotSent) {
  presenter_init(p, false, CursorStyle::NONE);
  Screen s;
  std::string out = present(p, s, {1, 1, 0x0007});
  EXPECT_EQ(out.find(" q"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
}

TEST_F(PresenterTest, MonochromeLooks) {
  struct Case {
    std::uint8_t attr;
    const char* sgr;
    const char* glyph;
  };
  const Case cases[] = {
      {0x07, "\x1b[0m", "A"},     {0x0F, "\x1b[0;1m", "A"}, {0x01, "\x1b[0;4m", "A"},
      {0x09, "\x1b[0;1;4m", "A"}, {0x70, "\x1b[0;7m", "A"}, {0x87, "\x1b[0;5m", "A"},
      {0x00, "\x1b[0m", " "},     {0x08, "\x1b[0m", " "},   {0x1F, "\x1b[0;1m", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.attr));
    presenter_init(p, true, CursorStyle::DECSCUSR);
    Screen s(0x07);
    s.put(0, 0, 'B', 0x02);  // a plain cell first, so the look starts known
    present(p, s);
    s.put(1, 0, 'A', c.attr);
    std::string sgr = c.sgr;
    std::string expected = "\x1b[1;2H" + (sgr == "\x1b[0m" ? std::string() : sgr) + c.glyph;
    EXPECT_EQ(present(p, s), expected);
  }
}

TEST_F(PresenterTest, InvalidateRepaintsEverything) {
  Screen s(0x1F);
  present(p, s);
  presenter_invalidate(p);
  std::string out = present(p, s);
  t.run(out);
  expect_terminal_shows(t, s);
}

TEST_F(PresenterTest, SizeNoticeThenTheScreenComesBackWhole) {
  Screen s(0x1F);
  present(p, s);
  std::string notice;
  present_size_notice(p, 60, 20, notice);
  EXPECT_EQ(notice, "\x1b[?25l\x1b[0m\x1b[2J\x1b[HThe terminal must be at least 80 x 25 (it is 60 x 20).");
  std::string narrow;
  present_size_notice(p, 12, 3, narrow);
  EXPECT_EQ(narrow, "\x1b[?25l\x1b[0m\x1b[2J\x1b[HThe terminal");
  std::string out = present(p, s);
  t.run(out);
  expect_terminal_shows(t, s);
}

}  // namespace
