// The help window's drawing: frame, shadow, arrows, title, status line and
// the page in the text area.
#include <gtest/gtest.h>

#include <cstring>

#include "screen/input.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/colours.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"
#include "viewer/page_display.h"

using namespace platform;
using namespace screen;

namespace {

// These tests open the help window on a scripted PC and compare its screen memory, characters and
// attributes, with what the window should show. The first group covers the window itself: frame,
// shadow, status line, title field and the host screen put back on closing. The second feeds
// tables of RenderCase pages to expect_rendered, which opens each page and compares the 16 text
// rows and chosen cells. The rest patch compiled pages, switch the video mode or call the display
// and line_start directly. The text area is columns 11 to 69 of rows 4 to 19, and the attributes
// named here are the ones the checks expect.
constexpr std::uint8_t TEXT = 0x31, BOLD = 0x3F, FRAME = 0x74, LINK = 0x30, LINK2 = 0x3E, SHADOW = 0x08;

// The helpers are public because expect_rendered is a free function and reaches the screen through
// a reference to the fixture.
class PageDisplayTest : public ViewerTest {
 public:
  void show(const std::string& source) { open_window(source); }
  // Trailing blanks are not part of the result, so a blank row compares equal to an empty string.
  std::string row(int r) const { return text_row(r); }
  CellValue cell(int col, int r) const { return pc.cell(col, r); }
};

TEST_F(PageDisplayTest, TheWindowIsDrawnCellForCellOverTheHostScreen) {
  // The pattern gives the host screen known contents, so a cell that the window should have left
  // alone shows up when it changes.
  pc.fill_pattern();
  std::vector<std::uint8_t> host = pc.snapshot();
  open_window(page("Overview", "Hello"));
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      // A snapshot holds 160 bytes a row, two to a cell, the character before its attribute.
      // Column 6 of row 2 is at bytes 332 and 333.
      CellValue was{host[row * 160 + col * 2], host[row * 160 + col * 2 + 1]};
      CellValue want = was;
      bool in_frame = row >= 2 && row <= 21 && col >= 6 && col <= 71;
      bool interior = row >= 3 && row <= 20 && col >= 8 && col <= 69;
      if (row == 24) continue;  // the status line, below
      if (interior) {
        // What is left of the interior is its margin, rows 3 and 20 and columns 8 to 10, blank in
        // the text colour.
        if (row >= 4 && row <= 19 && col >= 11) continue;  // the text area, below
        want = {' ', TEXT};
      } else if (in_frame) {
        want = {' ', FRAME};
        // The four arrow characters stand one below the other on the frame's right side: row 3
        // takes the first, row 6 the last.
        if (col == 70 && row >= 3 && row <= 6) want.character = "\x1E\x18\x19\x1F"[row - 3];
        // The title field is 32 columns wide. "Overview" fills columns 10 to 17 and blanks fill
        // the rest.
        if (row == 2 && col >= 10 && col <= 41) want.character = col < 18 ? "Overview"[col - 10] : ' ';
      } else if ((col == 72 && row >= 3 && row <= 21) || (row == 22 && col >= 7 && col <= 72)) {
        // The shadow changes the attribute alone, so the host's character still shows through. It
        // lies one column right of the frame and one row below it.
        want.attribute = SHADOW;
      }
      ASSERT_EQ(pc.cell(col, row), want) << "column " << col << " row " << row;
    }
  }
  EXPECT_EQ(text_row(4), "Hello");
  for (int row = 4; row <= 19; ++row)
    for (int col = 11; col <= 69; ++col) EXPECT_EQ(pc.cell(col, row).attribute, TEXT);
}

TEST_F(PageDisplayTest, ClosingTheWindowPutsBackTheScreenItOpenedOver) {
  pc.fill_pattern();
  std::vector<std::uint8_t> host = pc.snapshot();
  // This has to come before the window opens, or there would be no mouse for which a scroll zone
  // could be set.
  input_init();  // with the mouse the scripted PC has
  open_window(page("Overview", "Hello") + page("Next", "more"));
  EXPECT_EQ(input_state.zone_col, tqview::ARROW_COL);
  EXPECT_EQ(input_state.input_event, &wait_event_zone);
  key(KEY_CTRL_PGUP);  // what the window shows in between does not matter
  ASSERT_TRUE(key(KEY_ESC));
  // Esc is reported by key's true result, and the test then closes the window itself. The
  // comparison covers the status line too, as the snapshot takes in all 25 rows.
  win().help_window_close();
  EXPECT_EQ(pc.snapshot(), host);
  EXPECT_EQ(win().window_buffer, nullptr);
  EXPECT_EQ(input_state.input_event, &wait_event_mouse) << "the scroll zone is cleared";
}

TEST_F(PageDisplayTest, TheStatusLineHighlightsItsArrowsAndClickableWords) {
  open_window(page("", "x"));
  EXPECT_EQ(
      pc.row_text(24),
      std::string(" \x18\x19\x1B\x1A Scroll Up\\Down\\Left\\Right   ESCape End Help   ALT+F1 Previous Page") +
          std::string(8, ' '));
  std::vector<std::uint8_t> attrs = pc.row_attributes(24);
  for (int col = 0; col < 80; ++col) {
    // Columns 1 to 4 are the arrows, 34 to 39 "ESCape" and 52 to 57 "ALT+F1". The words that
    // explain them keep the frame colour.
    bool hi = (col >= 1 && col <= 4) || (col >= 34 && col <= 39) || (col >= 52 && col <= 57);
    EXPECT_EQ(attrs[col], hi ? BOLD : FRAME) << "column " << col;
  }
}

TEST_F(PageDisplayTest, TitlesFillTheTitleField) {
  const std::string title31 = "A title of thirty-one character";
  ASSERT_EQ(title31.size(), 31u);
  open_window(page(title31, "one") + page("Short", "two") + page("", "three"));
  // A title of 31 characters leaves one blank in the 32 columns of the field.
  EXPECT_EQ(pc.row_text(2, 10, 41), title31 + " ");
  EXPECT_EQ(pc.cell(42, 2), (CellValue{' ', FRAME}));
  // Ctrl+PgUp goes to the page after this one. The shorter title must be padded, or "Short" would
  // be followed by the rest of the long one.
  key(KEY_CTRL_PGUP);
  EXPECT_EQ(pc.row_text(2, 10, 41), "Short" + std::string(27, ' '));
  key(KEY_CTRL_PGUP);
  EXPECT_EQ(pc.row_text(2, 10, 41), std::string(32, ' '));
  for (std::uint8_t a : pc.row_attributes(2, 6, 71)) EXPECT_EQ(a, FRAME);
}

// One page, its expected text area rows and the attributes of some cells.
struct RenderCase {
  const char* name;
  std::string text;                                       // the page's source text
  std::vector<std::string> rows;                          // rows 4.. as text; the rows after them are blank
  std::vector<std::tuple<int, int, std::uint8_t>> attrs;  // column, row, attribute
};

void expect_rendered(PageDisplayTest& t, const RenderCase& c) {
  SCOPED_TRACE(c.name);
  t.show(page("T", c.text));
  for (int row = 4; row <= 19; ++row) {
    // Rows past the end of the list must be blank, so a case also fails when text turns up below
    // the rows it names.
    std::string want = row - 4 < static_cast<int>(c.rows.size()) ? c.rows[row - 4] : "";
    EXPECT_EQ(t.row(row), want) << "row " << row;
  }
  // Columns are those of the screen: 11 is the first cell of the text area and 69 the last.
  for (auto [col, row, attr] : c.attrs) EXPECT_EQ(t.cell(col, row).attribute, attr) << col << "," << row;
}

TEST_F(PageDisplayTest, PageTextIsDrawnByItsRules) {
  const std::string l59 = letters(59), l60 = letters(60);
  // A row has 59 cells. Sixty letters put the last one on a row of its own, and exactly 59
  // followed by a line end leave an empty row, because the full row has already moved on. In "See
  // Index now" the link takes columns 15 to 19. Emphasis left open colours the blanks up to column
  // 69 and carries over to the next row. After 57 letters, a run of five blanks puts two on the
  // first row and three on the next.
  const std::vector<RenderCase> cases = {
      {"empty page", "", {}, {{11, 4, TEXT}, {69, 19, TEXT}}},
      {"three short lines", "one\ntwo\nthree", {"one", "two", "three"}, {{11, 7, TEXT}}},
      {"60 characters", l60 + "\nnext", {l59, l60.substr(59), "next"}, {}},
      {"59 characters", l59 + "\nnext", {l59, "", "next"}, {}},
      {"first link style",
       "See \x92Index\x93 now",
       {"See Index now"},
       {{14, 4, TEXT}, {15, 4, LINK}, {19, 4, LINK}, {20, 4, TEXT}}},
      {"second link style",
       "See \x94Index\x95 now",
       {"See Index now"},
       {{14, 4, TEXT}, {15, 4, LINK2}, {19, 4, LINK2}, {20, 4, TEXT}}},
      {"emphasis",
       "a \x9D"
       "bold\x9C b",
       {"a bold b"},
       {{12, 4, TEXT}, {13, 4, BOLD}, {16, 4, BOLD}, {17, 4, TEXT}}},
      {"emphasis open across a line end",
       "x\x9Dy\nz\x9C w\nv",
       {"xy", "z w", "v"},
       {{11, 4, TEXT},
        {12, 4, BOLD},
        {13, 4, BOLD},
        {69, 4, BOLD},
        {11, 5, BOLD},
        {12, 5, TEXT},
        {69, 5, TEXT}}},
      {"glyph",
       "a\xE1\x10\xE1"
       "b",
       {"a\x10"
        "b"},
       {{12, 4, TEXT}, {13, 4, TEXT}}},
      {"space run", "ab     cd", {"ab     cd"}, {{13, 4, TEXT}}},
      {"glyph before a line end", "\xE1\x01\xE1\nb", {"\x01", "b"}, {}},
      {"space run of 33", "a" + std::string(33, ' ') + "b", {"a" + std::string(33, ' ') + "b"}, {}},
      {"space run across the row's end", letters(57) + "     X", {letters(57), "   X"}, {}},
      {"emphasis first on the page", "\x9D\x9Dhi", {"hi"}, {{11, 4, BOLD}}},
  };
  for (const RenderCase& c : cases) expect_rendered(*this, c);
}

TEST_F(PageDisplayTest, AGlyphTakesOneCellWhateverFollowsIt) {
  // The glyphs of 0Ah, 0Ch and 10h are codes when read as plain bytes.
  const std::vector<RenderCase> cases = {
      {"two glyphs", "\xE1\x01\xE1\xE1\x02\xE1z", {"\x01\x02z"}, {{13, 4, TEXT}}},
      {"glyphs of code bytes",
       "\xE1\x0A\xE1\xE1\x0C\xE1\xE1\x10\xE1z\nnext",
       {"\x0A\x0C\x10z", "next"},
       {{13, 4, TEXT}, {14, 4, TEXT}}},
      {"a glyph before emphasis",
       "\xE1\x03\xE1\x9D"
       "ab\x9C",
       {"\x03"
        "ab"},
       {{11, 4, TEXT}, {12, 4, BOLD}, {13, 4, BOLD}, {14, 4, TEXT}}},
      {"a glyph last on its line", "x\xE1\x04\xE1\ny\nz", {"x\x04", "y", "z"}, {}},
      {"a glyph before a space run", "\xE1\x05\xE1     w", {"\x05     w"}, {}},
      {"a glyph last on the page", "ab\xE1\x06\xE1", {"ab\x06"}, {{13, 4, TEXT}, {11, 5, TEXT}}},
  };
  for (const RenderCase& c : cases) expect_rendered(*this, c);
}

TEST_F(PageDisplayTest, ASpaceRunTakesItsCountWhateverFollowsIt) {
  // Counts of 10, 12, 15, 16 and 32 are the bytes of a line end, a page end,
  // a glyph escape, a link start and a blank.
  const std::vector<RenderCase> cases = {
      {"ten blanks", "a" + std::string(10, ' ') + "b\nc", {"a" + std::string(10, ' ') + "b", "c"}, {}},
      {"twelve blanks", "a" + std::string(12, ' ') + "b\nc", {"a" + std::string(12, ' ') + "b", "c"}, {}},
      {"fifteen blanks",
       "a" + std::string(15, ' ') + "b",
       {"a" + std::string(15, ' ') + "b"},
       {{27, 4, TEXT}}},
      {"sixteen blanks",
       "a" + std::string(16, ' ') + "b",
       {"a" + std::string(16, ' ') + "b"},
       {{28, 4, TEXT}, {12, 4, TEXT}}},
      {"32 blanks", "a" + std::string(32, ' ') + "b", {"a" + std::string(32, ' ') + "b"}, {}},
      {"a run before emphasis",
       "ab   \x9D"
       "cd\x9C",
       {"ab   cd"},
       {{15, 4, TEXT}, {16, 4, BOLD}, {17, 4, BOLD}}},
      {"a run before a line end", "ab    \ncd\ne", {"ab", "cd", "e"}, {}},
      {"a run before a glyph", "   \xE1\x01\xE1x", {"   \x01x"}, {}},
      {"runs on both sides of a blank", "a   \xE1\x20\xE1   b", {"a" + std::string(7, ' ') + "b"}, {}},
  };
  for (const RenderCase& c : cases) expect_rendered(*this, c);
}

TEST_F(PageDisplayTest, AReservedStyleCodeTakesNoCellAndKeepsTheColour) {
  // The compiler never writes 16h, so it is put into a compiled page.
  std::vector<std::uint8_t> file = compile(page("",
                                                "\x9D"
                                                "abXcd"));
  // The emphasis code is byte 0 of the page, "a" and "b" are 1 and 2, so the X is at 3.
  std::size_t at = page_text_offset(file, 0) + 3;
  // Stops the test if the compiled page is not laid out as counted, as the next line would then
  // overwrite some other byte.
  ASSERT_EQ(file[at], 'X');
  file[at] = 0x16;
  open_window(file);
  EXPECT_EQ(text_row(4), "abcd");
  // Four letters in four neighbouring cells, all still in the emphasis colour that was on before
  // the code.
  for (int col = 11; col <= 14; ++col) EXPECT_EQ(pc.cell(col, 4).attribute, BOLD);
}

TEST_F(PageDisplayTest, ALineCountBeyondThePageLeavesTheTextAreaBlank) {
  std::vector<std::uint8_t> file = compile(page("", "one\ntwo"));
  // The page has two lines, but the viewer takes the count from the index entry.
  file[HELP_HEADER_SIZE + 34] = 40;  // lines
  open_window(file);
  EXPECT_EQ(win().last_line, 39);
  for (int i = 0; i < 5; ++i) key(KEY_PGDN);
  EXPECT_EQ(win().top_line, 24);
  for (int row = 4; row <= 19; ++row) {
    EXPECT_EQ(text_row(row), "");
    for (std::uint8_t a : pc.row_attributes(row, 11, 69)) EXPECT_EQ(a, TEXT);
  }
}

TEST_F(PageDisplayTest, InVideoMode7EverythingGoesToTheMonochromeScreen) {
  // The mode has to be set first, since the window picks its screen segment when it opens.
  pc.set_video_mode(7);
  open_window(page("Mono", "text"));
  EXPECT_EQ(win().display.help_screen_segment, 0xB000);
  EXPECT_EQ(pc.shown_segment(), 0xB000);
  EXPECT_EQ(pc.row_text(2, 10, 13), "Mono");
  EXPECT_EQ(text_row(4), "text");
  EXPECT_EQ(pc.cell(6, 2).attribute, FRAME);
  const std::uint8_t* colour = screen_memory(0xB800);
  // The 4000 bytes are the whole colour screen, 80 by 25 cells of two bytes, and none of them may
  // be written.
  EXPECT_TRUE(std::all_of(colour, colour + 4000, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(PageDisplayTest, ScreenSaveAndRestoreCopyAllCells) {
  pc.fill_pattern();
  std::vector<std::uint8_t> before = pc.snapshot();
  std::vector<std::uint8_t> buffer(4000);
  // Saving and restoring work on the screen as it is, without a window or a help file.
  tqview::PageDisplay display;
  display.save_whole_screen(buffer.data());
  EXPECT_EQ(buffer, before);
  // Overwrites all cells in between, so the match afterwards can come only from the buffer.
  pc.fill('z', 0x07);
  display.restore_whole_screen(buffer.data());
  EXPECT_EQ(pc.snapshot(), before);
}

TEST_F(PageDisplayTest, LineStartStepsOverOperands) {
  // 09h 0Ah is ten blanks, 0Fh 0Ah 0Fh a glyph: neither ends a line.
  open_window(page("",
                   "a          b\n\xE1\x0A\xE1"
                   "c\nd\xE1\x01\xE1\ne"));
  EXPECT_EQ(win().last_line, 3);
  ASSERT_TRUE(win().line_start(2).has_value());
  EXPECT_EQ(win().file.page_text[*win().line_start(2)], 'd');
  EXPECT_EQ(*win().line_start(0), 0u);
  ASSERT_TRUE(win().line_start(3).has_value()) << "a glyph right before a line end";
  EXPECT_EQ(win().file.page_text[*win().line_start(3)], 'e');
  EXPECT_FALSE(win().line_start(4).has_value());
  EXPECT_EQ(text_row(4), "a          b");
  EXPECT_EQ(pc.cell(11, 5).character, 0x0A);
}

}  // namespace
