/*
 * Runs the presenter's output through a terminal model and checks that the terminal ends up
 * showing the PC screen. A Screen holds character and attribute pairs, present turns it into the
 * bytes that differ from the last screen shown, and expect_terminal_shows compares every cell of
 * the model with it. Some tests also pin the exact bytes, so that updates stay small. The
 * presenter remembers what it has sent, so a test that checks a later update must feed the same
 * terminal all the output since the last full repaint; presenter_init starts that memory afresh.
 */
#include "platform/terminal/presenter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format/cp437.h"
#include "tests/support/terminal_emulator.h"

using namespace platform;

namespace {

// Bit 2000h of the shape turns the cursor off; the rest is the ordinary underline shape 0607h.
constexpr std::uint16_t HIDDEN = 0x2607;

// The presenter's own bytes in a strict terminal, of xterm's rules unless
// a test says otherwise.
using Terminal = TerminalEmulator;

// What a colour cell must look like: PC colours to ANSI numbers.
Terminal::Cell colour_glyph(std::uint8_t ch, std::uint8_t attr) {
  // The two numberings swap the red and blue bits. Attribute 1Eh has foreground 14, which is 8 +
  // ansi[6] = 11, bright yellow, and background 1, which becomes ansi[1] = 4, blue. The top bit is
  // blink, so backgrounds have only eight colours.
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC black blue green cyan red magenta brown grey
  Terminal::Cell g;
  g.cp = cp437_code_point(ch);
  g.fg = (attr & 8) + ansi[attr & 7];
  g.bg = ansi[(attr >> 4) & 7];
  g.blink = attr & 0x80;
  return g;
}

// The screen in the PC's layout: two bytes a cell, character then attribute, row after row. Cell
// (10, 5) starts at byte (5 * 80 + 10) * 2 = 820. put does no range check, so callers must stay
// within 80 x 25.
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

// The cursor is hidden by default, so that tests of exact bytes see only what the cells cost.
std::string present(Presenter& p, const Screen& s, PresenterCursor cursor = {0, 0, HIDDEN}) {
  std::string out;
  present_screen(p, s.bytes, cursor, out);
  return out;
}

// A failed ASSERT leaves only this helper, not the test that called it. Loops wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop at the first bad round.
void expect_terminal_shows(const Terminal& t, const Screen& s) {
  for (int row = 0; row < SCREEN_ROWS; ++row)
    for (int col = 0; col < SCREEN_COLUMNS; ++col) {
      const std::uint8_t* cell = s.bytes + (row * SCREEN_COLUMNS + col) * 2;
      ASSERT_EQ(t.cell(col, row), colour_glyph(cell[0], cell[1])) << "cell " << col << "," << row;
    }
  for (int row = SCREEN_ROWS; row < t.rows(); ++row)
    for (int col = 0; col < SCREEN_COLUMNS; ++col)
      ASSERT_EQ(t.cell(col, row).cp, U' ') << "below the screen: cell " << col << "," << row;
}

// Each test gets a presenter that has shown nothing and a terminal to match. Tests that loop over
// cases must renew the presenter themselves, and the terminal too when they check what it shows.
class PresenterTest : public testing::Test {
 protected:
  void SetUp() override { presenter_init(p, PresenterOptions{}); }
  Presenter p;
  Terminal t;
};

TEST_F(PresenterTest, FirstScreenShowsEveryGlyphAndColour) {
  Screen s;
  // All 256 characters, and all 256 attributes, each somewhere.
  for (int i = 0; i < SCREEN_CELLS; ++i)
    s.put(i % 80, i / 80, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 7));
  // i / 7 climbs to 1999 / 7 = 285, past 255, so no attribute is missed.
  std::string out = present(p, s);
  EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[2J", 0), 0u) << "hides the cursor and clears first";
  t.run(out);
  expect_terminal_shows(t, s);
  EXPECT_FALSE(t.cursor_visible);
  // PC characters below 20h have glyphs of their own and must not reach the terminal as raw
  // control bytes, which it would obey instead of drawing.
  for (unsigned char b : out) EXPECT_TRUE(b >= 0x20 || b == 0x1b || b == '\r' || b == '\n') << int(b);
}

TEST_F(PresenterTest, NothingChangedWritesNothing) {
  Screen s(0x1F);
  present(p, s);
  EXPECT_EQ(present(p, s), "");
  // With the cells unchanged, only the cursor is sent: its style, its place counted from one, so
  // column 3, row 4 becomes 5;4, and then the order to show it. Sending the same cursor again
  // costs nothing.
  EXPECT_EQ(present(p, s, {3, 4, 0x0607}), "\x1b[3 q\x1b[5;4H\x1b[?25h");
  EXPECT_EQ(present(p, s, {3, 4, 0x0607}), "");
}

TEST_F(PresenterTest, OnlyTheChangedCellsAreWritten) {
  struct Case {
    const char* what;
    std::vector<std::tuple<int, int, std::uint8_t, std::uint8_t>> changes;  // col, row, char, attr
    std::string bytes;
  };
  // Each case starts from a full paint in 1Fh, which leaves the output position in the last row.
  // That is why the cell at 79,24 needs only the column move 80G. The gap of two blanks between
  // columns 10 and 13 is cheaper to rewrite than to jump, as the move 14G takes five bytes. In 1Eh
  // only the foreground is new: PC yellow 14 is bright ANSI 3, hence 93.
  const Case cases[] = {
      {"one cell, same colours", {{10, 5, 'X', 0x1F}}, "\x1b[6;11HX"},
      {"one cell, new foreground", {{10, 5, 'X', 0x1E}}, "\x1b[6;11H\x1b[93mX"},
      {"one cell, new background", {{0, 0, 'X', 0x4F}}, "\x1b[H\x1b[41mX"},
      {"blink on", {{79, 24, 'B', 0x9F}}, "\x1b[80G\x1b[5mB"},
      {"two cells side by side", {{10, 5, 'a', 0x1F}, {11, 5, 'b', 0x1F}}, "\x1b[6;11Hab"},
      {"a short gap is rewritten", {{10, 5, 'a', 0x1F}, {13, 5, 'b', 0x1F}}, "\x1b[6;11Ha  b"},
      {"a long gap is skipped", {{10, 5, 'a', 0x1F}, {30, 5, 'b', 0x1F}}, "\x1b[6;11Ha\x1b[31Gb"},
      // Another row is always reached with a cursor position, never a line
      // feed or a move by columns, which a glyph drawn too wide would shift.
      {"next row, first column", {{79, 5, 'a', 0x1F}, {0, 6, 'b', 0x1F}}, "\x1b[6;80Ha\x1b[7Hb"},
      {"next row, same column", {{10, 5, 'a', 0x1F}, {11, 6, 'b', 0x1F}}, "\x1b[6;11Ha\x1b[7;12Hb"},
      {"next row, to the left", {{10, 5, 'a', 0x1F}, {9, 6, 'b', 0x1F}}, "\x1b[6;11Ha\x1b[7;10Hb"},
      {"same row, far apart",
       {{10, 5, 'a', 0x1F}, {40, 5, 'b', 0x1F}, {2, 5, 'c', 0x1F}},
       "\x1b[6;3Hc\x1b[11Ga\x1b[41Gb"},
      {"a glyph beyond ASCII", {{0, 1, 0xC9, 0x1F}}, "\x1b[2H\u2554"},
      {"a control code's glyph", {{0, 1, 0x03, 0x1F}}, "\x1b[2H\u2665"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected bytes hold only against a known start, so each case paints the plain screen
    // anew.
    presenter_init(p, PresenterOptions{});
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
  // From 07h to 8Eh the black background stays, so only 93 and blink are sent. The next cell keeps
  // yellow and sends 44 with 25, blink off; the third changes the foreground alone. A reset
  // between cells would give longer output.
  EXPECT_EQ(present(p, s), "\x1b[4H\x1b[93;5ma\x1b[44;25mb\x1b[37mc");
}

TEST_F(PresenterTest, RandomChangesKeepTheTerminalInStep) {
  // The seed is fixed, so a failing round comes back on every run.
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
      // Three runs in four use the common 1Fh, so that both long stretches of one look and sudden
      // changes of colour occur.
      std::uint8_t attr = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 0x1F);
      for (int c = col; c < col + run && c < 80; ++c, ++total_changed)
        s.put(c, row, static_cast<std::uint8_t>(rng()), attr);
    }
    PresenterCursor cursor{static_cast<std::uint8_t>(rng() % 80), static_cast<std::uint8_t>(rng() % 25),
                           rng() % 3 == 0 ? HIDDEN : static_cast<std::uint16_t>(0x0607)};
    // The model counts moves from its start, so the figure before the update is needed to get the
    // cost of this round alone.
    std::size_t moves = t.cursor_moves;
    t.run(present(p, s, cursor));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(t, s)) << "round " << round;
    bool visible = (cursor.shape & CURSOR_OFF_BIT) == 0;
    ASSERT_EQ(t.cursor_visible, visible);
    // A hidden cursor may rest wherever the last write left it, so its place is checked only when
    // it shows.
    if (visible) {
      ASSERT_EQ(t.row, cursor.row);
      ASSERT_EQ(t.col, cursor.col);
      ASSERT_EQ(t.cursor_kind, 3);
    }
    // A change run costs at most a line feed and a move; the cursor one more.
    ASSERT_LE(t.cursor_moves - moves, 2 * static_cast<std::size_t>(changes) + 1);
  }
  // Guards against a loop that passes because it hardly changed anything.
  EXPECT_GT(total_changed, 1000u);
}

// A screen whose rows all differ: row r shows its number and letters that
// depend on it, grey on one background a row.
void fill_rows(Screen& s, int first_line) {
  // The letters repeat every 26 lines and the backgrounds every 7, so two lines are alike only
  // when they are 182 apart. Within one screen no two rows match, which leaves a moved row just
  // one possible source.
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
  // Only the characters are taken. They are the letters A to Z, one byte each in UTF-8, and the
  // single attribute of the row is left for the caller to add.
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
  // The commands set the scroll region, go to its first row, delete or insert lines there, and
  // reset the region. The reset sends the cursor home, so a position must follow before the new
  // rows are written. Rows count from one on the wire: block 4 to 19 becomes 5;20, and its last
  // row is reached with 20H.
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
    presenter_init(p, PresenterOptions{});
    // The presenter has just forgotten its screen, so the terminal starts blank again to match it.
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
      // A source outside the block means a row that is new. With block 4 to 19 and shift 3, row 16
      // takes old row 19, while row 17 would need row 20 and so takes the new row 17.
      const std::uint8_t* src = from >= c.top && from <= c.bottom ? s.bytes : next.bytes;
      std::memcpy(moved.bytes + r * ROW_BYTES,
                  src + (from >= c.top && from <= c.bottom ? from : r) * ROW_BYTES, ROW_BYTES);
    }
    std::string out = present(p, moved);
    std::string expected = c.commands;
    for (std::size_t i = 0; i < c.rows_in.size(); ++i) {
      int r = c.rows_in[i];
      if (i > 0) expected += "\x1b[" + std::to_string(r + 1) + "H";
      // The look of the row: only the background changes from row to row.
      std::uint8_t attr = moved.bytes[r * ROW_BYTES + 1];
      // The first paint ended in the last row, so its colours are still in force when the first
      // new row is written. After that, the row written before counts.
      std::uint8_t before =
          i == 0 ? s.bytes[LAST_ROW * ROW_BYTES + 1] : moved.bytes[c.rows_in[i - 1] * ROW_BYTES + 1];
      if (attr != before)
        expected += "\x1b[" + std::to_string(40 + std::array{0, 4, 2, 6, 1, 5, 3, 7}[(attr >> 4) & 7]) + "m";
      expected += row_bytes(moved, r);
    }
    EXPECT_EQ(out, expected);
    t.run(out);
    expect_terminal_shows(t, moved);
    // A region left set would confine later scrolling to the block, so it must span the whole
    // terminal again.
    EXPECT_EQ(t.top, 0) << "the region is reset";
    EXPECT_EQ(t.bottom, t.rows() - 1);
  }
}

// Where the profile says the terminal has no scroll region, or where a
// scroll spares nothing, the cells are written.
TEST_F(PresenterTest, CellsWrittenWhereAScrollCannotHelp) {
  for (bool can_scroll : {false, true}) {
    SCOPED_TRACE(can_scroll ? "a scroll region, but a whole new page" : "no scroll region");
    PresenterOptions options;
    options.scroll_region = can_scroll;
    presenter_init(p, options);
    t = Terminal{};
    Screen s;
    fill_rows(s, 0);
    t.run(present(p, s));
    Screen next = s;
    // With scrolling allowed, rows 4 to 19 all become unrelated ones and no row can be reused.
    // Without it, rows 4 to 18 take the content of the row below, a change that a scroll could
    // otherwise make.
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
    // The search above finds only the one-line delete. The model's own counts also rule out longer
    // scrolls, inserts and regions set for nothing.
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
    // Ordering the two rows keeps height at 1 or more, so the remainder below never divides by
    // zero.
    if (top > bottom) std::swap(top, bottom);
    int height = bottom - top + 1;
    // The shift stays below the height in either direction: a block of 16 rows moves by -15 to 15.
    // Zero means that nothing moves, which must work too.
    int shift = static_cast<int>(rng() % height) * (rng() % 2 ? 1 : -1);
    // Rows are copied from a snapshot, because the loop overwrites s while later rows may still
    // need its old content.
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
    // Checked after every round, since a region left over from one scroll would spoil the next.
    ASSERT_EQ(t.top, 0);
    ASSERT_EQ(t.bottom, t.rows() - 1);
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
  // The high byte is the cursor's first line and the low byte its last. 0607h covers the two
  // bottom lines, an underline, style 3; 0007h and 0407h fill enough of the cell to be a block,
  // style 1. In 0706h the start lies after the end, so there is nothing to draw.
  const Case cases[] = {
      {0x0607, 5, 5, 3},  {0x0007, 5, 5, 1},  {0x0407, 5, 5, 1},
      {0x0707, 5, 5, 3},  {0x2607, 5, 5, 0},  {0x0706, 5, 5, 0},  // start below end shows nothing
      {0x0607, 80, 5, 0}, {0x0607, 5, 25, 0},                     // off the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.shape << " at " << int(c.col) << "," << int(c.row));
    presenter_init(p, PresenterOptions{});
    // A new terminal for each case, so that no style or visibility carries over from the one
    // before.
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
  PresenterOptions options;
  options.cursor_style = CursorStyle::NONE;
  presenter_init(p, options);
  Screen s;
  // Shape 0007h asks for a block, so a style would be due here if the option did not forbid it.
  // The cursor must still be switched on.
  std::string out = present(p, s, {1, 1, 0x0007});
  EXPECT_EQ(out.find(" q"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
}

// The Linux console keeps intensity across SGR 30-37 and takes 90-97 as
// bold: with its profile every cell shows the colours the PC asks for,
// through random changes too; with xterm's SGR it would not.
TEST_F(PresenterTest, TheLinuxConsoleShowsEveryColour) {
  TerminalRules console;
  console.linux_console = true;
  Screen s;
  for (int i = 0; i < SCREEN_CELLS; ++i)
    s.put(i % 80, i / 80, static_cast<std::uint8_t>('A' + i % 26), static_cast<std::uint8_t>(i / 7));
  {
    // A check of the model itself: the wrong profile has to give visibly wrong colours, or the
    // passing comparison further down would prove nothing.
    SCOPED_TRACE("xterm's SGR on the console");
    presenter_init(p, PresenterOptions{});
    Terminal wrong(console);
    wrong.run(present(p, s));
    int differing = 0;
    for (int i = 0; i < SCREEN_CELLS; ++i) {
      const std::uint8_t* cell = s.bytes + i * 2;
      differing += !(wrong.cell(i % 80, i / 80) == colour_glyph(cell[0], cell[1]));
    }
    EXPECT_GT(differing, 100) << "the console model tells the two apart";
  }
  PresenterOptions options;
  // Bright colours now go out as bold with 30 to 37, and normal ones must switch bold off again
  // with 22.
  options.intensity_sgr = true;
  options.cursor_style = CursorStyle::LINUX_CONSOLE;
  presenter_init(p, options);
  Terminal term(console);
  std::string out = present(p, s);
  term.run(out);
  expect_terminal_shows(term, s);
  // No SGR 90-97: the parameters of every "m" sequence.
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    // A sequence that does not end in "m" after its digits, such as a cursor move, is passed over.
    // Its numbers may lie between 90 and 97 without being colours.
    std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    // Semicolons at both ends let each parameter be matched whole, so ";90;" finds 90 in first,
    // middle or last place but never as part of a longer number.
    std::string params = ";" + out.substr(at + 2, end - at - 2) + ";";
    for (int v = 90; v <= 97; ++v) EXPECT_EQ(params.find(";" + std::to_string(v) + ";"), std::string::npos);
  }
  std::mt19937 rng(5);
  for (int round = 0; round < 100; ++round) {
    for (int k = static_cast<int>(rng() % 60); k > 0; --k)
      s.put(static_cast<int>(rng() % 80), static_cast<int>(rng() % 25),
            static_cast<std::uint8_t>('a' + rng() % 26), static_cast<std::uint8_t>(rng()));
    term.run(present(p, s));
    ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(term, s)) << "round " << round;
  }
  // Bright after normal and normal after bright, as the help window has them.
  presenter_init(p, options);
  Screen window(0x31);
  present(p, window);
  window.put(0, 5, 'E', 0x3F);
  window.put(1, 5, 't', 0x31);
  // 3Fh is white, 7 with the bright bit, so 1;37. 31h is dark blue, 34, and needs 22 first because
  // the console would keep the bold. The cyan background is the same throughout and is not sent.
  EXPECT_EQ(present(p, window), "\x1b[6H\x1b[1;37mE\x1b[22;34mt");
}

// The reading scheme: looks, never colours.
TEST_F(PresenterTest, ReadingSchemeLooks) {
  struct Case {
    const char* what;
    std::uint8_t ch, attr;
    int row;
    bool bold, underline, reverse, blink;
    char32_t shows;
  };
  // The look depends on the place as well as the attribute: 3Fh is bold in row 5 but reverse in
  // row 24, and 74h is reverse for a title but plain in the last row. The character counts too,
  // since the arrow in 74h stays plain. The shadow shows a blank, not its letter.
  const Case cases[] = {
      {"page text", 'a', 0x31, 5, false, false, false, false, U'a'},
      {"emphasis", 'a', 0x3F, 5, true, false, false, false, U'a'},
      {"a status line's highlight", 'a', 0x3F, 24, false, false, true, false, U'a'},
      {"a status line's text", 'a', 0x31, 24, false, false, false, false, U'a'},
      {"the help status line's text", 'a', 0x74, 24, false, false, false, false, U'a'},
      {"the first link style", 'a', 0x30, 5, false, true, false, false, U'a'},
      {"the second link style", 'a', 0x3E, 5, true, true, false, false, U'a'},
      {"a frame's title", 'T', 0x74, 2, false, false, true, false, U'T'},
      {"a scroll arrow", 0x1E, 0x74, 3, false, false, false, false, U'\u25B2'},
      {"the host screen", 'a', 0x1F, 5, false, false, false, false, U'a'},
      {"a message", 'a', 0x4E, 10, false, false, false, false, U'a'},
      {"a blinking prompt", 'a', 0xCE, 11, false, false, false, true, U'a'},
      {"a shadow", 'a', 0x08, 22, false, false, false, false, U' '},
      {"black on grey", 'a', 0x70, 5, false, false, true, false, U'a'},
  };
  PresenterOptions options;
  options.mono = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presenter_init(p, options);
    Terminal term;
    Screen s(0x1F);
    s.put(40, c.row, c.ch, c.attr);
    term.run(present(p, s));
    const Terminal::Cell& shown = term.cell(40, c.row);
    EXPECT_EQ(shown.cp, c.shows);
    EXPECT_EQ(shown.bold, c.bold);
    EXPECT_EQ(shown.underline, c.underline);
    EXPECT_EQ(shown.reverse, c.reverse);
    EXPECT_EQ(shown.blink, c.blink);
    // Both colour fields stay at -1, so the text keeps the terminal's own colours.
    EXPECT_EQ(shown.fg, -1);
    EXPECT_EQ(shown.bg, -1);
    EXPECT_EQ(term.cell(39, c.row), Terminal::Cell{}) << "the host screen around it is plain";
  }
}

// A frame band (blanks on light grey, two cells wide at the sides) is drawn
// as a line along its inside, its title in reverse video; the cursor is a
// block.
TEST_F(PresenterTest, ReadingSchemeDrawsAFrameBandAsLines) {
  PresenterOptions options;
  options.mono = true;
  presenter_init(p, options);
  Screen s(0x1F);
  for (int row = 2; row <= 8; ++row)
    for (int col = 10; col <= 30; ++col) {
      // The band is rows 2 and 8 in full and columns 10, 11, 29 and 30 in between. The attribute
      // alone marks it, as every cell of the window is a blank.
      bool band = row == 2 || row == 8 || col <= 11 || col >= 29;
      s.put(col, row, ' ', band ? 0x74 : 0x31);
    }
  s.put(14, 2, 'T', 0x74);
  std::string out = present(p, s, {13, 4, 0x0607});
  t.run(out);
  auto run = [](const char* piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
  };
  // The line runs on the band's inner side: column 10 stays blank, the corner is in 11, and the
  // title stands in column 14 after two dashes. Fourteen more dashes fill columns 15 to 28, then
  // come the corner in 29 and a blank in 30.
  EXPECT_EQ(t.row_text(2, 10, 30), " ┌──T" + run("─", 14) + "┐ ");
  for (int row = 3; row <= 7; ++row) EXPECT_EQ(t.row_text(row, 10, 30), " │" + run(" ", 17) + "│ ") << row;
  EXPECT_EQ(t.row_text(8, 10, 30), " └" + run("─", 17) + "┘ ");
  EXPECT_TRUE(t.cell(14, 2).reverse);
  EXPECT_FALSE(t.cell(13, 2).reverse);
  EXPECT_TRUE(t.cursor_visible);
  // 0607h would be an underline in the colour scheme; here it is shown as a block.
  EXPECT_EQ(t.cursor_kind, 1);
  // The band's lines change with the band: the window gone, the lines go.
  Screen plain(0x1F);
  t.run(present(p, plain));
  EXPECT_EQ(t.row_text(2, 10, 30), std::string(21, ' '));
}

TEST_F(PresenterTest, InvalidateRepaintsEverything) {
  Screen s(0x1F);
  present(p, s);
  // The terminal never received the first output, so it can match the screen only if everything is
  // written again.
  presenter_invalidate(p);
  std::string out = present(p, s);
  t.run(out);
  expect_terminal_shows(t, s);
}

TEST_F(PresenterTest, SizeNoticeThenTheScreenComesBackWhole) {
  Screen s(0x1F);
  present(p, s);
  struct Case {
    int columns, rows;
    std::string bytes;  // after the cursor is hidden and the terminal cleared
  };
  // Lines break at spaces: at 30 columns "Make the terminal at least 80" takes 29, and " x" would
  // make 31. A word wider than the terminal is split, as "terminal" is at 4 columns, and text
  // beyond the last row is dropped, as at 12 x 3.
  const Case cases[] = {
      {60, 20, "\x1b[HMake the terminal at least 80 x 25, or press F10 to quit"},
      {79, 25, "\x1b[HMake the terminal at least 80 x 25, or press F10 to quit"},
      {30, 20, "\x1b[HMake the terminal at least 80\x1b[2Hx 25, or press F10 to quit"},
      {12, 3, "\x1b[HMake the\x1b[2Hterminal at\x1b[3Hleast 80 x"},
      {4, 20, "\x1b[HMake\x1b[2Hthe\x1b[3Hterm\x1b[4Hinal\x1b[5Hat\x1b[6Hleas\x1b[7Ht 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    std::string notice;
    present_size_notice(p, c.columns, c.rows, notice);
    // At 4 columns the notice runs past the seven rows listed, so the comparison stops before row
    // 8.
    if (c.columns == 4) notice = notice.substr(0, notice.find("\x1b[8H"));
    EXPECT_EQ(notice, "\x1b[?25l\x1b[0m\x1b[2J" + c.bytes);
  }
  // The notice has replaced the picture, so the next update must be a full one although the cells
  // are the same. The terminal has seen none of the earlier output and would expose a partial one.
  std::string out = present(p, s);
  t.run(out);
  expect_terminal_shows(t, s);
}

}  // namespace
