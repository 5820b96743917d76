// Links under the cursor or a click, and where they lead.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "screen/input.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"
#include "viewer/link_lookup.h"
#include "viewer/page_display.h"

using namespace platform;
using namespace screen;

namespace {

class LinkLookupTest : public ViewerTest {
 protected:
  // Page 0 holds the given line under a first line; pages 1 and 2 are the
  // targets "Index" and "Other".
  void open_with_line(const std::string& line, const std::string& more_pages = "") {
    open_window(page("Start", "first line\n" + line + "\nlast line") + numbered_page("Index", 3) +
                numbered_page("Other", 3) + more_pages);
  }
  // The page shown after a click on screen column col of row 5.
  int click_on_row5(int col) {
    // ASSERT macros need a void function, so a failed load is reported by hand; -1 matches no page
    // number and fails the caller's comparison too.
    if (!win().file.page_index) {
      ADD_FAILURE() << "no help file is loaded";
      return -1;
    }
    // Undo what an earlier click did, so that one opened window serves a whole loop of clicks.
    // load_page must follow the new page number, since it brings up that page and puts the cursor
    // back at its start.
    win().current_page = 0;
    win().previous_page = 0;
    win().load_page();
    mouse(EV_LEFT_RELEASE, col, 5);
    return win().current_page;
  }
  std::string found_text() { return reinterpret_cast<const char*>(win().link_text); }

 public:
  // These two forward to the protected helpers, because expect_link_cells is a free function and
  // can reach public members only.
  void open_line(const std::string& line, const std::string& more_pages) { open_with_line(line, more_pages); }
  int click(int col) { return click_on_row5(col); }
};

TEST_F(LinkLookupTest, EnterOrAClickOnEitherLinkStyleOpensThePageItNames) {
  for (const char* line : {"See \x92Index\x93 for more", "See \x94Index\x95 for more"}) {
    SCOPED_TRACE(line);
    open_with_line(line);
    for (int col = 15; col <= 19; ++col) {  // the five letters of Index
      SCOPED_TRACE(col);
      EXPECT_EQ(click_on_row5(col), 1);
      EXPECT_EQ(win().previous_page, 0);
      // Row 2 carries the page title, so this shows that the new page was drawn and not just
      // numbered.
      EXPECT_EQ(pc.row_text(2, 10, 14), "Index");
      EXPECT_EQ(win().help_cursor_col, 11);
      EXPECT_EQ(win().help_cursor_row, 4);
      EXPECT_EQ(pc.cursor_col(), 11);
      EXPECT_EQ(pc.cursor_row(), 4);
    }
    // Enter on the link, with the cursor brought there by the keys.
    win().current_page = 0;
    win().load_page();
    // Loading left the cursor at column 11, row 4. One step down and six to the right bring it to
    // column 17, the "d" of Index.
    key(KEY_DOWN);
    for (int i = 0; i < 6; ++i) key(KEY_RIGHT);
    EXPECT_EQ(win().help_cursor_col, 17);
    key(KEY_ENTER);
    EXPECT_EQ(win().current_page, 1);
    EXPECT_EQ(win().previous_page, 0);
  }
}

// The lookup finds the page a link leads to; the window is the one that
// goes there.
TEST_F(LinkLookupTest, GoToPositionFindsThePageAndLeavesTheChangeToTheWindow) {
  open_with_line("See \x92Index\x93 for more");
  // A hit returns the page and changes nothing on the screen, while the miss below returns nullopt
  // and moves the cursor to the clicked cell itself.
  EXPECT_EQ(win().go_to_position(16, 5), std::optional<std::uint16_t>{1});
  EXPECT_EQ(found_text(), "Index");
  EXPECT_EQ(win().current_page, 0);
  EXPECT_EQ(pc.row_text(2, 10, 14), "Start");
  EXPECT_EQ(win().help_cursor_col, 11) << "the cursor stays until the page changes";
  EXPECT_EQ(win().go_to_position(12, 5), std::nullopt);  // "See"
  EXPECT_EQ(win().current_page, 0);
  EXPECT_EQ(win().help_cursor_col, 12);
  EXPECT_EQ(win().cursor_line, 1);
}

TEST_F(LinkLookupTest, CellsOffALinkOnlyMoveTheCursor) {
  struct Miss {
    const char* name;
    std::string line;
    int col;
  };
  // Each column is counted from 11. In the entry with 16 blanks, "ab" fills 11 and 12, the blanks
  // 13 to 28 and Index 29 to 33, so column 30 is its "n"; the run's count equals the link start
  // byte and must not be read as one.
  const std::vector<Miss> misses = {
      {"the word before", "See \x92Index\x93 for more", 12},
      {"the blank before", "See \x92Index\x93 for more", 14},
      {"the words after", "See \x92Index\x93 for more", 22},
      {"emphasis is no link", "See \x9DIndex\x9C for more", 16},
      {"case counts", "See \x92index\x93 for more", 16},
      {"right of the line's text", "See \x92Index\x93", 30},
      {"a space run's blanks", "\x92Index\x93     \x92Index\x93", 18},
      {"after a space run inside a link", "\x92Ind     ex\x93", 20},
      {"right of an unclosed link", "\x92Index", 30},
      {"text after a run of 16 blanks", "ab" + std::string(16, ' ') + "Index\x9C x", 30},
  };
  for (const Miss& m : misses) {
    SCOPED_TRACE(m.name);
    open_with_line(m.line);
    // The page stays 0, and the cursor goes to the clicked cell even where the line has no text,
    // as in column 30 of a line that ends at 19.
    EXPECT_EQ(click_on_row5(m.col), 0);
    EXPECT_EQ(win().help_cursor_col, m.col);
    EXPECT_EQ(win().help_cursor_row, 5);
    EXPECT_EQ(win().cursor_line, 1);
    EXPECT_EQ(pc.cursor_col(), m.col);
    EXPECT_EQ(pc.cursor_row(), 5);
    EXPECT_EQ(pc.row_text(2, 10, 14), "Start");
  }
}

TEST_F(LinkLookupTest, AClickBelowTheLastLineDoesNothingAtAll) {
  open_with_line("x");
  // Drop the positions logged while the window opened, so that an empty log at the end proves the
  // click did not even set the cursor to its old place again.
  pc.clear_log();
  mouse(EV_LEFT_RELEASE, 11, 7);  // line 3 of a three-line page
  EXPECT_EQ(win().help_cursor_row, 4);
  EXPECT_EQ(win().cursor_line, 0);
  EXPECT_TRUE(pc.cursor_position_log().empty());
}

TEST_F(LinkLookupTest, TheFirstPageWithTheTitleWinsAndTheOwnTitleReloads) {
  open_window(page("Start", "\x92Twin\x93 and \x92Start\x93") + numbered_page("Twin", 2) +
              numbered_page("Twin", 3));
  EXPECT_EQ(click_on_row5(11), 0) << "row 5 is below this one-line page";
  // Twin fills columns 11 to 14 of row 4 and Start 20 to 24, so this click and the one in column
  // 23 are both inside a link.
  mouse(EV_LEFT_RELEASE, 12, 4);
  EXPECT_EQ(win().current_page, 1);
  win().current_page = 0;
  win().load_page();
  // End moves the cursor off the place where a fresh page puts it. Without this step, finding it
  // in column 11 at the end would not prove that the page was loaded again.
  key(KEY_END);
  mouse(EV_LEFT_RELEASE, 23, 4);  // "Start" leads to the page it is on
  EXPECT_EQ(win().current_page, 0);
  EXPECT_EQ(win().previous_page, 0);
  EXPECT_EQ(win().help_cursor_col, 11);
}

TEST_F(LinkLookupTest, LinkTextLengthsAndGlyphs) {
  const std::string t31 = letters(31), t32 = letters(32), t33 = letters(33);
  // Titles of 31 characters; the page titled with the first 31 of a longer
  // link must not be reached by it.
  std::string pages = numbered_page(t31, 1) +
                      numbered_page(
                          "A\xE1\x03\xE1"
                          "B",
                          1) +
                      numbered_page("AB\xE1\x05\xE1", 1);
  struct Link {
    const char* name;
    std::string line;
    int col;
    int found;         // find_link_at's result
    std::string text;  // the link text found
    int page;          // where the click leads
  };
  // The link text holds at most 32 characters: a plain 33rd character in column 43 is off the
  // link, yet a glyph in that place still counts as on it, with the first 32 as the text. A
  // 32-character text matches no title here, not even the page titled with its first 31. A link
  // without an end mark is read on across the line end up to the page end byte.
  const std::vector<Link> links = {
      {"31 characters, first", "\x92" + t31 + "\x93", 11, 1, t31, 3},
      {"31 characters, last", "\x92" + t31 + "\x93", 41, 1, t31, 3},
      {"32 characters lead nowhere", "\x92" + t32 + "\x93", 42, 1, t32, 0},
      {"33 characters, the 32nd", "\x92" + t33 + "\x93", 42, 1, t32, 0},
      {"33 characters, the 33rd", "\x92" + t33 + "\x93", 43, 0, "", 0},
      {"a glyph in a link",
       "\x92"
       "A\xE1\x03\xE1"
       "B\x93",
       13, 1,
       "A\x03"
       "B",
       4},
      {"on the glyph itself",
       "\x92"
       "A\xE1\x03\xE1"
       "B\x93",
       12, 1,
       "A\x03"
       "B",
       4},
      {"a glyph as the 33rd character",
       "\x92" + t32 +
           "\xE1\x02\xE1"
           "\x93",
       43, 1, t32, 0},
      {"a glyph last in a link",
       "\x92"
       "AB\xE1\x05\xE1\x93 x",
       11, 1, "AB\x05", 5},
      {"a link running into the line end", "x \x94Index", 13, 1, "Index\nlast line\f", 0},
  };
  for (const Link& l : links) {
    SCOPED_TRACE(l.name);
    open_with_line(l.line, pages);
    // Fill the buffer with "U" so that text left by an earlier link cannot pass; the comparison
    // holds only if the lookup writes both the characters and the closing zero.
    std::memset(win().link_text, 0x55, sizeof win().link_text);
    // find_link_at takes a line and a cell, not a screen place, so column 11 becomes cell 1.
    EXPECT_EQ(win().find_link_at(1, static_cast<std::int16_t>(l.col - 10)), l.found);
    if (l.found) {
      EXPECT_EQ(found_text(), l.text);
    }
    EXPECT_EQ(click_on_row5(l.col), l.page);
  }
}

// Where a link lies on its line, and what a click on each cell of the line
// finds: the page it opens (0 for none, the link's own page).
struct LinkPlace {
  const char* name;
  std::string line;
  int first_col, last_col;  // the link's cells on the screen
};

// Declared ahead of the tests that use it. The default for pages stands here alone, as C++ does
// not allow it to be repeated at the definition.
void expect_link_cells(LinkLookupTest& t, const LinkPlace& l, int target, const std::string& pages = "");

TEST_F(LinkLookupTest, GlyphsAndRunsBeforeALinkMoveItsCells) {
  // Counts of 10, 12 and 16 are the bytes of a line end, a page end and a
  // link start; glyphs of 0Ah and 10h likewise.
  const std::vector<LinkPlace> places = {
      {"a glyph right before", "\xE1\x01\xE1\x92Index\x93 x", 12, 16},
      {"two glyphs before", "\xE1\x0A\xE1\xE1\x10\xE1 \x92Index\x93 x", 14, 18},
      {"a run of 3 before", "ab   \x92Index\x93 x", 16, 20},
      {"a run of 10 before", std::string("a").append(10, ' ') + "\x92Index\x93 x", 22, 26},
      {"a run of 12 before", std::string("a").append(12, ' ') + "\x92Index\x93 x", 24, 28},
      {"a run of 16 before", std::string("a").append(16, ' ') + "\x92Index\x93 x", 28, 32},
      {"a run and a glyph before", "   \xE1\x02\xE1\x94Index\x95 x", 15, 19},
  };
  for (const LinkPlace& l : places) expect_link_cells(*this, l, 1);
}

TEST_F(LinkLookupTest, GlyphsInsideALinkAreOneCharacterEach) {
  // Pages 3, 4 and 5. The last title starts with a glyph whose byte is also the line end, so both
  // the scan of the line and the match of the title must take it as a glyph.
  const std::string pages = numbered_page(
                                "A\xE1\x03\xE1\xE1\x04\xE1"
                                "B",
                                1) +
                            numbered_page("AB\xE1\x05\xE1", 1) + numbered_page("\xE1\x0A\xE1Z", 1);
  expect_link_cells(*this,
                    {"two glyphs in the middle",
                     "\x92"
                     "A\xE1\x03\xE1\xE1\x04\xE1"
                     "B\x93 x",
                     11, 14},
                    3, pages);
  expect_link_cells(*this,
                    {"a glyph last",
                     "ab \x92"
                     "AB\xE1\x05\xE1\x93 x",
                     14, 16},
                    4, pages);
  expect_link_cells(*this, {"the glyph of a line end first", "\x92\xE1\x0A\xE1Z\x93 x", 11, 12}, 5, pages);
}

TEST_F(LinkLookupTest, ALinkTextThatRunsIntoARunOrAGlyphTakesThemAsTheyStand) {
  struct Case {
    const char* name;
    std::string line;
    int col;
    std::string text;
  };
  // In the found text a glyph is its bare byte, but a run stays as the code 09h and its count: ten
  // blanks between "Ab" and "c" give 09h 0Ah. The clicked cells lie before the run.
  const std::vector<Case> cases = {
      {"a run of 10 inside",
       "\x92"
       "Ab" +
           std::string(10, ' ') + "c\x93",
       12,
       "Ab\x09\x0A"
       "c"},
      {"a run of 16 inside",
       "\x92"
       "Ab" +
           std::string(16, ' ') + "c\x93",
       11,
       "Ab\x09\x10"
       "c"},
      {"a glyph then a run",
       "\x92\xE1\x01\xE1"
       "b   c\x93",
       12,
       "\x01"
       "b\x09\x03"
       "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_with_line(c.line);
    // Stops at a miss, since link_text would then not belong to this case.
    ASSERT_EQ(win().find_link_at(1, static_cast<std::int16_t>(c.col - 10)), 1);
    EXPECT_EQ(found_text(), c.text);
  }
}

TEST_F(LinkLookupTest, LineWidthCountsCellsWithinTheTextArea) {
  open_with_line(
      "ab\x9D"
      "cd\x9C\xE1\x05\xE1     e",
      page("", "\xE1\x01\xE1\xE1\x02\xE1" + std::string(40, ' ') + "z"));
  EXPECT_EQ(win().line_width(0), 10);  // "first line"
  // The emphasis marks take no cell: "ab" and "cd" make 4, the glyph 1, the run 5 and "e" 1.
  EXPECT_EQ(win().line_width(1), 4 + 1 + 5 + 1);
  EXPECT_EQ(win().line_width(3), 1);  // no such line
  win().current_page = 3;
  win().load_page();
  EXPECT_EQ(win().line_width(0), 1 + 1 + 40 + 1);  // two glyphs, a run of 40 and a letter
  // A line number before the first gives 1, as one past the last does.
  EXPECT_EQ(win().line_width(-1), 1);
}

void expect_link_cells(LinkLookupTest& t, const LinkPlace& l, int target, const std::string& pages) {
  SCOPED_TRACE(l.name);
  t.open_line(l.line, pages);
  // Goes three cells beyond the link. The lines end in a blank and an "x" after the end mark, so
  // this covers both and one cell to the right of the text.
  for (int col = 11; col <= l.last_col + 3; ++col) {
    SCOPED_TRACE("column " + std::to_string(col));
    bool on_link = col >= l.first_col && col <= l.last_col;
    // Each click loads page 0 again, so the columns do not depend on one another.
    EXPECT_EQ(t.click(col), on_link ? target : 0);
  }
}

}  // namespace
