// The help window's finding keys on the scripted PC: Tab and Shift+Tab
// between links, the search with its prompt and n / N, and the page list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen/input.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/help_window.h"
#include "viewer/highlight.h"
#include "viewer/page_list_window.h"
#include "viewer/search_prompt.h"

using namespace platform;
using namespace screen;

namespace {

constexpr std::uint8_t TEXT_ATTR = 0x31;   // text_attr
constexpr std::uint8_t FRAME_ATTR = 0x74;  // frame_attr
constexpr std::uint8_t BOLD_ATTR = 0x3F;   // bold_attr

class FindingKeysTest : public ViewerTest {
 protected:
  void expect_cursor(int page, int top, int col, int row) {
    EXPECT_EQ(win().current_page, page);
    EXPECT_EQ(win().top_line, top);
    EXPECT_EQ(win().help_cursor_col, col);
    EXPECT_EQ(win().help_cursor_row, row);
    EXPECT_EQ(win().cursor_line, top + row - 4);
    EXPECT_EQ(pc.cursor_col(), col);
    EXPECT_EQ(pc.cursor_row(), row);
  }
  // Scripts the keys of a text typed into the prompt, then Enter.
  void type_then_enter(const std::string& text) {
    pc.type_text(text);
    pc.key(bios_key::ENTER);
  }
  // '/', the text and Enter.
  void search_for(const std::string& text) {
    type_then_enter(text);
    key('/');
    EXPECT_TRUE(pc.script_empty());
  }
  std::vector<std::uint8_t> attributes(int row, int from, int to) const {
    return pc.row_attributes(row, from, to);
  }
  // Looks to take, one each time the program waits with nothing scripted;
  // each may script what comes next.
  void when_waiting(std::vector<std::function<void(ScriptedPlatform&)>> looks) {
    looks_ = std::move(looks);
    next_look_ = 0;
    pc.set_input_hook([this](ScriptedPlatform& p) {
      if (next_look_ < looks_.size()) looks_[next_look_++](p);
    });
  }

 private:
  std::vector<std::function<void(ScriptedPlatform&)>> looks_;
  std::size_t next_look_ = 0;
};

// Page 0: a link of either style on line 1, one of the first style far
// below, so that Tab has to scroll to reach it; pages "Index" and "Other".
std::string tab_source() {
  std::string text = "Start here\nSee \x92Index\x93 and \x94Other\x95 too\n";
  for (int i = 2; i < 30; ++i) text += "Line " + std::to_string(i) + "\n";
  text += "Last \x92Index\x93";
  return page("Start", text) + numbered_page("Index", 3) + numbered_page("Other", 3);
}

TEST_F(FindingKeysTest, TabAndShiftTabGoRoundTheLinksOfBothStylesScrollingAsLittleAsNeeded) {
  open_window(tab_source());
  struct Step {
    std::uint16_t key;
    int top, col, row;
  };
  const Step steps[] = {
      {KEY_TAB, 0, 15, 5},          // Index on line 1
      {KEY_TAB, 0, 25, 5},          // Other, the second style
      {KEY_TAB, 15, 16, 19},        // line 30: scrolled just enough to show it on the last row
      {KEY_TAB, 1, 15, 4},          // round to the first, scrolled back to its line
      {KEY_SHIFT_TAB, 15, 16, 19},  // back round to the last
      {KEY_SHIFT_TAB, 1, 25, 4},    // Other, scrolled back to its line
      {KEY_SHIFT_TAB, 1, 15, 4},    // Index
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.col) + "," + std::to_string(s.row));
    key(s.key);
    expect_cursor(0, s.top, s.col, s.row);
  }
  // Enter then follows the link under the cursor, as it always has.
  key(KEY_ENTER);
  EXPECT_EQ(win().current_page, 1);
  EXPECT_EQ(win().previous_page, 0);
}

TEST_F(FindingKeysTest, TabWithinTheRowsShownMovesOnlyTheCursorAndAPageWithoutLinksKeepsIt) {
  open_window(tab_source() + page("Plain", "no links\n\x9Donly stressed\x9C text"));
  pc.set_cell(40, 12, '#', 0x07);  // a redraw would wipe it out
  key(KEY_TAB);
  EXPECT_EQ(pc.cell(40, 12).character, '#');
  win().change_page(3);
  key(KEY_DOWN);
  std::vector<std::uint8_t> before = pc.snapshot();
  for (std::uint16_t k : {KEY_TAB, KEY_SHIFT_TAB}) {
    key(k);
    expect_cursor(3, 0, 11, 5);
    EXPECT_EQ(pc.snapshot(), before);
  }
}

// Pages: 0 nothing, 1 a near miss, 2 the word on its second line, 3 the
// word again at its start.
std::string search_source() {
  return page("Start", "nothing to see\nhere") + page("Near", "needl and eedle\nneed le") +
         page("Found", "first line\nthe NeEdLe is here") + page("Again", "needle at the start");
}

TEST_F(FindingKeysTest, ASearchShowsTheFirstMatchOnTheFollowingPagesAsAPageChange) {
  open_window(search_source());
  search_for("needle");
  expect_cursor(2, 0, 15, 5);
  EXPECT_EQ(win().previous_page, 0);
  // The match's cells stand out from the text around it, the status row is
  // as it was.
  EXPECT_EQ(pc.row_text(5, 15, 20), "NeEdLe");
  EXPECT_EQ(attributes(5, 15, 20), std::vector<std::uint8_t>(6, tqview::highlight_attr(TEXT_ATTR)));
  EXPECT_EQ(attributes(5, 14, 14), std::vector<std::uint8_t>{TEXT_ATTR});
  EXPECT_EQ(attributes(5, 21, 21), std::vector<std::uint8_t>{TEXT_ATTR});
  EXPECT_EQ(pc.row_text(24, 34, 39), "ESCape");
  // The highlight goes at the next command; Alt+F1 goes back.
  key(KEY_LEFT);
  EXPECT_EQ(attributes(5, 15, 20), std::vector<std::uint8_t>(6, TEXT_ATTR));
  key(KEY_ALT_F1);
  EXPECT_EQ(win().current_page, 0);
}

TEST_F(FindingKeysTest, NextAndPreviousMatchesWrapRoundTheFile) {
  open_window(search_source());
  search_for("needle");
  struct Step {
    std::uint16_t key;
    int page, col, row;
  };
  const Step steps[] = {
      {'n', 3, 11, 4},           // the page after
      {KEY_F3, 2, 15, 5},        // round past the last page, to page 2 again
      {'N', 3, 11, 4},           // back round past page 0
      {KEY_SHIFT_F3, 2, 15, 5},  // and back
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    key(s.key);
    expect_cursor(s.page, 0, s.col, s.row);
    EXPECT_EQ(pc.cell(s.col, s.row).attribute, tqview::highlight_attr(TEXT_ATTR));
  }
}

TEST_F(FindingKeysTest, AMatchIsFoundAsTheReaderSeesIt) {
  struct Case {
    const char* what;
    std::string text;  // the text of page 1
    std::string wanted;
    int col;  // of the match on row 4 of page 1
  };
  const Case cases[] = {
      {"across a link and its end", "a li\x92nk te\x93xt", "link text", 13},
      {"across emphasis",
       "un\x9D"
       "fold\x9C"
       "ed",
       "UNFOLDED", 11},
      {"across a run of blanks", "wide    gap", "e    g", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    viewer.window.reset();
    open_window(page("Start", "nothing") + page("One", c.text));
    search_for(c.wanted);
    expect_cursor(1, 0, c.col, 4);
  }
}

TEST_F(FindingKeysTest, NoMatchSaysSoForAMomentWithTheBellAndChangesNothing) {
  open_window(search_source());
  key(KEY_DOWN);
  std::vector<std::uint8_t> before = pc.snapshot();
  std::string shown;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    if (shown.empty()) shown = p.row_text(24);
    p.hold(1);  // the user waits
  });
  type_then_enter("haystack");
  pc.clear_log();
  key('/');
  pc.set_input_hook(nullptr);
  EXPECT_EQ(shown, "Not found: haystack" + std::string(61, ' '));
  EXPECT_EQ(pc.teletype_log(), (std::vector<TeletypeCall>{{0x07, 0, 0}}));
  EXPECT_EQ(pc.snapshot(), before);
  expect_cursor(0, 0, 11, 5);
  // The moment: pauses of 50 ms, each after a look at the keyboard.
  EXPECT_EQ(pc.pause_log(), std::vector<std::uint16_t>(tqview::STATUS_MESSAGE_MS / 50, 50));
}

TEST_F(FindingKeysTest, AKeyTypedDuringTheMessageEndsItAndIsLeftForTheWindowWithoutABellWhenTheBeepIsOff) {
  open_window(search_source());
  std::vector<std::uint8_t> before = pc.snapshot();
  video_state.beep_enabled = 0;
  type_then_enter("haystack");
  pc.key(bios_key::ascii('x'));
  key('/');
  EXPECT_TRUE(pc.teletype_log().empty());
  EXPECT_EQ(pc.keys_waiting(), 1u);
  EXPECT_EQ(pc.snapshot(), before);
  EXPECT_EQ(win().search_prompt.text(), "haystack");
}

TEST_F(FindingKeysTest, ThePromptEditsKeepsItsTextAndCancels) {
  open_window(search_source());
  std::vector<std::uint8_t> before = pc.snapshot();
  // Typed, a letter taken back, Esc: nothing searched, the status row back.
  pc.type_text("needlx");
  pc.key(bios_key::BACKSPACE);
  pc.key(bios_key::ESC);
  key('/');
  EXPECT_EQ(pc.snapshot(), before);
  EXPECT_EQ(win().search_prompt.text(), "needl");
  // Ctrl+F opens it too, with the text kept: shown in the highlight, it is
  // replaced by the first letter typed...
  when_waiting({[&](ScriptedPlatform& p) {
    EXPECT_EQ(p.row_text(24, 0, 11), "Find: needl ");
    EXPECT_EQ(p.row_attributes(24, 0, 7),
              (std::vector<std::uint8_t>{BOLD_ATTR, BOLD_ATTR, BOLD_ATTR, BOLD_ATTR, BOLD_ATTR, FRAME_ATTR,
                                         BOLD_ATTR, BOLD_ATTR}));
    EXPECT_EQ(p.cursor_col(), 11);
    EXPECT_EQ(p.cursor_row(), 24);
    type_then_enter("needle");
  }});
  key(KEY_CTRL_F);
  EXPECT_EQ(win().search_prompt.text(), "needle");
  EXPECT_EQ(win().current_page, 2);
  // ...while Backspace, End or Right keep it to go on with.
  struct Case {
    std::uint16_t first;
    const char* want;
  };
  for (const Case& c :
       {Case{bios_key::END, "needle"}, Case{bios_key::RIGHT, "needle"}, Case{bios_key::BACKSPACE, "needl"}}) {
    SCOPED_TRACE(c.want);
    pc.key(c.first);
    pc.type_text("a");
    pc.key(bios_key::BACKSPACE);
    pc.key(bios_key::ESC);
    key('/');
    EXPECT_EQ(win().search_prompt.text(), c.want);
  }
  // Enter on an empty text searches nothing.
  for (int i = 0; i < 5; ++i) pc.key(bios_key::BACKSPACE);
  pc.key(bios_key::ENTER);
  std::vector<std::uint8_t> shown = pc.snapshot();
  key('/');
  EXPECT_EQ(pc.snapshot(), shown);
}

TEST_F(FindingKeysTest, ALongTextIsCutToThePromptsWidth) {
  open_window(search_source());
  std::string shown;
  when_waiting({[&](ScriptedPlatform& p) {
    shown = p.row_text(24);
    EXPECT_EQ(p.cursor_col(), 79);
    p.key(bios_key::ESC);
  }});
  for (int i = 0; i < 5000; ++i) pc.key_now(bios_key::ascii(static_cast<unsigned char>('a' + i % 26)));
  key('/');
  EXPECT_EQ(win().search_prompt.text().size(), tqview::MAX_SEARCH_TEXT);
  EXPECT_EQ(shown, "Find: " + letters(static_cast<int>(tqview::MAX_SEARCH_TEXT)) + " ");
}

// Contents, Keys, Index, Mouse and Kinds.
std::string list_source() {
  return page("Contents", "start") + numbered_page("Keys", 3) + numbered_page("Index", 3) +
         numbered_page("Mouse", 3) + numbered_page("Kinds", 3);
}

// A row of the list between its frame's sides: the mark, the title.
std::string list_row(const std::string& mark, const std::string& title) {
  return " " + mark + " " + title + std::string(31 - title.size(), ' ');
}

TEST_F(FindingKeysTest, ThePageListNarrowsByTypedLettersAndShowsThePageChosen) {
  open_window(list_source());
  win().change_page(3);
  std::vector<std::string> seen, narrowed;
  std::vector<std::uint8_t> selected_attrs;
  auto look = [](ScriptedPlatform& p, std::vector<std::string>& into) {
    into.push_back(p.row_text(3, 22, 57));
    for (int row = 4; row <= 8; ++row) into.push_back(p.row_text(row, 23, 56));
    into.push_back(p.row_text(21, 22, 57));
  };
  when_waiting({[&](ScriptedPlatform& p) {
                  look(p, seen);
                  selected_attrs = p.row_attributes(7, 23, 56);
                  p.type_text("nD");
                },
                [&](ScriptedPlatform& p) {
                  look(p, narrowed);
                  p.key(bios_key::ENTER);
                }});
  key('i');
  const std::string top = "\xC9\xCD Pages " + std::string(26, '\xCD') + "\xBB";
  const std::string blank(34, ' ');
  EXPECT_EQ(seen,
            (std::vector<std::string>{top, list_row(" ", "Contents"), list_row(" ", "Keys"),
                                      list_row(" ", "Index"), list_row("\xFB", "Mouse"),
                                      list_row(" ", "Kinds"), "\xC8" + std::string(34, '\xCD') + "\xBC"}));
  // The current page is selected at first.
  EXPECT_EQ(selected_attrs, std::vector<std::uint8_t>(34, tqview::highlight_attr(TEXT_ATTR)));
  EXPECT_EQ(narrowed,
            (std::vector<std::string>{top, list_row(" ", "Index"), list_row(" ", "Kinds"), blank, blank,
                                      blank, "\xC8\xCD nD " + std::string(29, '\xCD') + "\xBC"}));
  EXPECT_EQ(win().current_page, 2);  // Index: the first that holds "nd"
  EXPECT_EQ(win().previous_page, 3);
  EXPECT_EQ(pc.row_text(2, 10, 14), "Index");
}

TEST_F(FindingKeysTest, EscClosesThePageListGivingBackTheWindowCellForCell) {
  open_window(list_source());
  key(KEY_RIGHT);
  pc.fill_pattern();  // every cell unlike the others, to catch one put back in the wrong place
  std::vector<std::uint8_t> before = pc.snapshot();
  for (std::uint16_t opening : {std::uint16_t{'i'}, KEY_ALT_I}) {
    SCOPED_TRACE(opening);
    pc.type_text("k");
    pc.key(bios_key::DOWN);
    pc.key(bios_key::ESC);
    key(opening);
    EXPECT_EQ(pc.snapshot(), before);
    EXPECT_EQ(pc.cursor_col(), 12);
    EXPECT_EQ(pc.cursor_row(), 4);
    EXPECT_EQ(win().current_page, 0);
  }
}

TEST_F(FindingKeysTest, ThePageListMovesByKeysAndWheelAndAClickShowsAPage) {
  input_init();  // the mouse
  open_window(list_source());
  // Down, End, Up, PgUp, Home, PgDn, the wheel a step down and back up.
  pc.keys({bios_key::DOWN, bios_key::END, bios_key::UP, bios_key::PGUP, bios_key::HOME, bios_key::PGDN});
  pc.wheel(1);
  pc.wheel(-1);
  pc.key(bios_key::ENTER);
  key('i');
  EXPECT_EQ(win().current_page, 1);  // the wheel's three rows down from the last, then up from there
  // A click on a title shows its page; a click on the frame does nothing.
  pc.click(MOUSE_LEFT, 22, 6);  // the frame's side
  pc.click(MOUSE_LEFT, 40, 7);  // Mouse
  key('i');
  EXPECT_EQ(win().current_page, 3);
  EXPECT_EQ(win().previous_page, 1);
}

}  // namespace

namespace {

void put_u16(std::vector<std::uint8_t>& file, std::size_t at, std::uint16_t value) {
  file[at] = static_cast<std::uint8_t>(value);
  file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t record(int page) { return HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * static_cast<std::size_t>(page); }

TEST_F(FindingKeysTest, DamagedPagesAreSearchedUpToTheDamageAndNeverPastTheirRecord) {
  std::vector<std::uint8_t> file =
      compile(page("Start", "nothing") + page("Short", "abc needle here") + page("Broken", "ab cd needle") +
              page("Gone", "a needle too") + page("Good", "the needle"));
  // Page 1's record ends before its needle; page 2's text breaks before
  // its needle (a glyph without its closing byte); page 3's text lies past
  // the end of the file.
  put_u16(file, record(1) + 32, 5);
  file[page_text_offset(file, 2) + 3] = PT_GLYPH;
  put_u32(file, record(3) + 36, static_cast<std::uint32_t>(file.size() + 1000));
  open_window(file);
  search_for("needle");
  expect_cursor(4, 0, 15, 4);
  search_for("ab ");  // before the damage
  expect_cursor(2, 0, 11, 4);
  search_for("abc");  // within page 1's record
  expect_cursor(1, 0, 11, 4);
}

TEST_F(FindingKeysTest, KeysTypedAheadOfASearchAreTakenInOrderAfterIt) {
  std::string path = write_file(compile(search_source()));
  int status =
      run_viewer(path, {[](ScriptedPlatform& p) {
                          // All at once at the host screen: the window, the search, and the
                          // keys after it.
                          for (std::uint16_t k : {bios_key::F1, bios_key::ascii('/')}) p.key_now(k);
                          for (char c : std::string("needle")) p.key_now(bios_key::ascii(c));
                          for (std::uint16_t k : {bios_key::ENTER, bios_key::ascii('n'), bios_key::RIGHT})
                            p.key_now(k);
                        },
                        [&](ScriptedPlatform& p) {
                          ASSERT_TRUE(viewer.window);
                          EXPECT_EQ(viewer.window->current_page, 3);
                          EXPECT_EQ(p.cursor_col(), 12);
                          EXPECT_EQ(p.cursor_row(), 4);
                          p.key_now(bios_key::ESC);
                          p.key_now(bios_key::F10);
                        }});
  EXPECT_EQ(status, tqview::EXIT_AFTER_QUIT);
}

}  // namespace
