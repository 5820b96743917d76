// The tqhelp calls on the scripted PC: opening help files and their faults,
// titles, the PC screen calls, and the help window over a host's screen or
// over a terminal borrowed for the call.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "tests/scripted/scripted_platform.h"
#include "tests/support/compile_help_source.h"
#include "tqhelp/pc_screen.h"
#include "tqhelp/tqhelp.h"

namespace {

using namespace platform;

// A page: its title line, its text, the form feed that ends it.
std::string page(const std::string& title, const std::string& text) {
  // The title line starts with a backslash and a number sign. The form feed ends the page, so
  // pages can be joined by plain concatenation and the page numbers follow the order of the calls.
  return "\\#" + title + "\n" + text + "\f";
}

// Four pages: a contents page with a link to "Second", and a duplicate title.
std::string four_pages() {
  // The bytes 0x92 and 0x93 enclose the link, and the text between them is the title it leads to.
  // A hex escape in a literal runs on over every hex digit, so a link text that began with a
  // letter from a to f would have to stand in a literal of its own.
  return page("Contents", "Go to \x92Second\x93 now.\nline 2") + page("Second", "The second page.") +
         page("Third", "Third text.") + page("Second", "Not found by title.");
}

// The PC that stands for the terminal; counts the takes and give-backs.
struct ScriptedTerminal {
  // Borrowed from the fixture, which owns the PC and outlives every call made in its test.
  ScriptedPlatform* pc = nullptr;
  bool absent = false;  // take finds no terminal
  bool lost = false;    // the terminal went away
  int takes = 0;
  int give_backs = 0;
};
// Global because the three functions below take no arguments and have no other way to reach the PC
// of the running test.
ScriptedTerminal terminal;

PlatformBackend* take_scripted() {
  // An attempt counts even when no terminal is found, so a test can tell a call that was refused
  // early from one that tried and failed.
  ++terminal.takes;
  return terminal.absent ? nullptr : terminal.pc;
}
void give_back_scripted() { ++terminal.give_backs; }
bool scripted_lost() { return terminal.lost; }
const tqhelp::TerminalSource scripted_source{take_scripted, give_back_scripted, scripted_lost};

class TqhelpTest : public ::testing::Test {
 protected:
  TqhelpTest() {
    // Replacing the whole struct also clears the counters and both flags, so nothing is carried
    // over from the test before.
    terminal = ScriptedTerminal{&pc};
    tqhelp::use_terminal_source(&scripted_source);
  }
  ~TqhelpTest() override {
    // The order matters: a screen that a test left started is given back while the scripted source
    // is still installed, then the files are closed, and only then is the source taken away. The
    // PC is a member, so it still exists during all of this.
    tqhelp_screen_end();
    for (tqhelp_file* f : open_) tqhelp_close(f);
    tqhelp::use_terminal_source(nullptr);
  }

  std::string write(const std::vector<std::uint8_t>& bytes) {
    // The running number keeps the files of one test apart, as some tests hold two or more at
    // once.
    std::string name = dir_.path() + "/help" + std::to_string(files_++) + ".hlp";
    write_file_bytes(name, std::string(bytes.begin(), bytes.end()));
    return name;
  }
  tqhelp_file* open(const std::string& source) {
    // Starts at a value other than 0, so the check below proves that a successful open sets the
    // code itself.
    int error = 1;
    tqhelp_file* f = tqhelp_open(write(compile_help_source(source)).c_str(), &error);
    EXPECT_NE(f, nullptr) << tqhelp_strerror(error);
    EXPECT_EQ(error, 0);
    if (f) open_.push_back(f);
    return f;
  }

  ScriptedPlatform pc;
  ScratchDir dir_;
  int files_ = 0;
  std::vector<tqhelp_file*> open_;
};

TEST_F(TqhelpTest, OpenReportsEachFault) {
  std::vector<std::uint8_t> good = compile_help_source(four_pages());
  std::vector<std::uint8_t> no_pages = good;
  // The page count is a 16-bit number at offset 52, low byte first. The damaged copies here rest
  // on this layout: a header of 64 bytes, then 40 bytes of index for each page.
  no_pages[52] = no_pages[53] = 0;
  // Ends at byte 144, after the entries of two pages, while the header still promises four.
  std::vector<std::uint8_t> short_index(good.begin(), good.begin() + 64 + 40 * 2);
  std::vector<std::uint8_t> short_text(good.begin(), good.end() - 3);
  // Shorter than the 64-byte header but with the magic whole, so the answer is a damaged file and
  // not a file of another kind.
  std::vector<std::uint8_t> short_header(good.begin(), good.begin() + 50);
  std::vector<std::uint8_t> long_title(good);
  // The third index entry starts at 64 + 80 = 144 with its title field. Filling all 32 bytes
  // leaves no zero byte to end the title.
  std::memset(&long_title[64 + 40 * 2], 'x', 32);
  std::vector<std::uint8_t> not_help(good);
  not_help[30] ^= 0x20;
  std::string folder = dir_.path() + "/folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::string path;
    int error;
  } cases[] = {
      {"a help file", write(good), 0},
      {"no such file", dir_.path() + "/missing.hlp", TQHELP_E_NO_FILE},
      {"a folder", folder, TQHELP_E_NO_FILE},
      {"another magic", write(not_help), TQHELP_E_NOT_HELP_FILE},
      {"an empty file", write({}), TQHELP_E_NOT_HELP_FILE},
      {"no pages", write(no_pages), TQHELP_E_DAMAGED},
      {"the index cut short", write(short_index), TQHELP_E_DAMAGED},
      {"the last page cut short", write(short_text), TQHELP_E_DAMAGED},
      {"the header cut short", write(short_header), TQHELP_E_DAMAGED},
      {"a title without its zero byte", write(long_title), TQHELP_E_DAMAGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A value that is no result code, so a call that left it alone would fail in every case, the
    // good file included.
    int error = 12345;
    tqhelp_file* f = tqhelp_open(c.path.c_str(), &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(f == nullptr, c.error != 0);
    // The handle is null in all the fault cases, so this also shows that closing a null handle is
    // allowed.
    tqhelp_close(f);
  }
  // Without a place for the code, and without a path.
  EXPECT_EQ(tqhelp_open((dir_.path() + "/missing.hlp").c_str(), nullptr), nullptr);
  int error = 0;
  EXPECT_EQ(tqhelp_open(nullptr, &error), nullptr);
  EXPECT_EQ(error, TQHELP_E_INVALID);
}

TEST(TqhelpErrors, EveryCodeHasItsOwnText) {
  std::set<std::string> texts;
  // Counts up from TQHELP_E_SCREEN_STARTED to 0, the code of success. A code added below that one
  // is covered only if the loop's start moves with it.
  for (int code = TQHELP_E_SCREEN_STARTED; code <= 0; ++code) {
    std::string text = tqhelp_strerror(code);
    EXPECT_FALSE(text.empty()) << code;
    // The insert reports false when the text is already in the set, which means that two codes
    // share it.
    EXPECT_TRUE(texts.insert(text).second) << code << ": " << text;
  }
  EXPECT_STREQ(tqhelp_strerror(-1000), "unknown error");
  EXPECT_STREQ(tqhelp_strerror(7), "unknown error");
}

TEST_F(TqhelpTest, TitlesAndTheirPages) {
  // The untitled page becomes page 4, so the empty title has a page to find.
  tqhelp_file* f = open(four_pages() + page("", "A page without a title."));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(tqhelp_page_count(f), 5);
  EXPECT_STREQ(tqhelp_page_title(f, 0), "Contents");
  EXPECT_STREQ(tqhelp_page_title(f, 4), "");
  EXPECT_EQ(tqhelp_page_title(f, 5), nullptr);
  EXPECT_EQ(tqhelp_page_title(f, -1), nullptr);
  EXPECT_EQ(tqhelp_page_title(nullptr, 0), nullptr);
  // The match is exact: letter case, a trailing space and extra words all count. Of the two pages
  // titled "Second", 1 and 3, the first is found.
  struct Case {
    const char* title;
    int page;
  } cases[] = {
      {"Contents", 0}, {"Second", 1},      {"Third", 2}, {"second", -1},
      {"Second ", -1}, {"Contents x", -1}, {"", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(tqhelp_find_page(f, c.title), c.page) << '"' << c.title << '"';
  // Far longer than the 32-byte title field, so it can equal no stored title.
  EXPECT_EQ(tqhelp_find_page(f, std::string(200, 'x').c_str()), -1);
  EXPECT_EQ(tqhelp_find_page(f, nullptr), TQHELP_E_INVALID);
  EXPECT_EQ(tqhelp_find_page(nullptr, "Contents"), TQHELP_E_INVALID);
  EXPECT_EQ(tqhelp_page_count(nullptr), TQHELP_E_INVALID);
}

TEST_F(TqhelpTest, ScreenCallsWriteCellsMoveTheCursorAndReportEvents) {
  EXPECT_EQ(tqhelp_screen_get(0, 0), -1) << "before the start";
  ASSERT_EQ(tqhelp_screen_start(), 0);
  EXPECT_EQ(terminal.takes, 1);
  EXPECT_EQ(tqhelp_screen_start(), TQHELP_E_SCREEN_STARTED);
  EXPECT_EQ(pc.cell(40, 12), (CellValue{' ', 0x07})) << "started blank";

  // Columns and rows count from 0 on a screen of 80 by 25, so this is the last cell.
  tqhelp_screen_put(79, 24, 'Z', 0x4E);
  tqhelp_screen_put(80, 0, 'X', 0x4E);  // outside: ignored
  tqhelp_screen_put(-1, 3, 'X', 0x4E);
  // Only four of the six letters fit, in columns 76 to 79. The result is the column where the
  // writing stopped, 80, and not 76 + 6 = 82.
  EXPECT_EQ(tqhelp_screen_text(76, 1, "abcdef", 0x1F), 80);
  // Both corners are included: columns 2 to 4 of rows 3 and 4 are filled.
  tqhelp_screen_fill(2, 3, 4, 4, '#', 0x2A);
  EXPECT_EQ(pc.cell(79, 24), (CellValue{'Z', 0x4E}));
  EXPECT_EQ(pc.row_text(1, 76, 79), "abcd");
  EXPECT_EQ(pc.row_text(3, 1, 5), " ### ");
  EXPECT_EQ(pc.row_text(4, 2, 4), "###");
  EXPECT_EQ(pc.row_text(0), std::string(80, ' '));
  // The shift binds before the or, so the character is the low byte and the attribute the high
  // byte: 0x2A23.
  EXPECT_EQ(tqhelp_screen_get(4, 4), '#' | 0x2A << 8);
  EXPECT_EQ(tqhelp_screen_get(80, 4), -1);

  tqhelp_screen_cursor(33, 7);
  EXPECT_EQ(pc.cursor_col(), 33);
  EXPECT_EQ(pc.cursor_row(), 7);
  tqhelp_screen_cursor_shape(TQHELP_CURSOR_BLOCK);
  // The PC's cursor shape holds the first scan line in the high byte and the last in the low byte:
  // 0 to 7 is a full block, and 0x0607 below is an underline.
  EXPECT_EQ(pc.cursor_shape(), 0x0007);
  tqhelp_screen_cursor_shape(TQHELP_CURSOR_HIDDEN);
  EXPECT_NE(pc.cursor_shape() & CURSOR_OFF_BIT, 0);
  tqhelp_screen_cursor_shape(TQHELP_CURSOR_UNDERLINE);
  EXPECT_EQ(pc.cursor_shape(), 0x0607);

  // All the input is queued before the first read, so the loop below checks the order as well as
  // the contents.
  pc.key(bios_key::F1);
  pc.key(bios_key::ascii('q'));
  pc.key(bios_key::SHIFT_TAB);
  pc.click(MOUSE_LEFT, 25, 8);
  pc.click(MOUSE_RIGHT, 0, 24);
  struct Expected {
    int kind, key, col, row;
  } expected[] = {
      {TQHELP_EVENT_KEY, TQHELP_KEY_F1, 0, 0},        {TQHELP_EVENT_KEY, 'q', 0, 0},
      {TQHELP_EVENT_KEY, TQHELP_KEY_SHIFT_TAB, 0, 0}, {TQHELP_EVENT_LEFT_CLICK, 0, 25, 8},
      {TQHELP_EVENT_RIGHT_CLICK, 0, 0, 24},
  };
  for (const Expected& e : expected) {
    // Left uninitialised on purpose of the check: the call has to fill all four fields, with zeros
    // in those that its kind of event does not use.
    tqhelp_event event;
    ASSERT_EQ(tqhelp_screen_event(&event), 0);
    EXPECT_EQ(event.kind, e.kind);
    EXPECT_EQ(event.key, e.key);
    EXPECT_EQ(event.col, e.col);
    EXPECT_EQ(event.row, e.row);
  }
  EXPECT_EQ(tqhelp_screen_event(nullptr), TQHELP_E_INVALID);

  tqhelp_screen_end();
  EXPECT_EQ(terminal.give_backs, 1);
  tqhelp_screen_end();  // a second end does nothing
  EXPECT_EQ(terminal.give_backs, 1);
  tqhelp_event event;
  EXPECT_EQ(tqhelp_screen_event(&event), TQHELP_E_NO_TERMINAL);
  terminal.absent = true;
  EXPECT_EQ(tqhelp_screen_start(), TQHELP_E_NO_TERMINAL);
}

TEST_F(TqhelpTest, ShowOverTheHostScreenGivesItBackCellForCell) {
  tqhelp_file* f = open(four_pages());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(tqhelp_screen_start(), 0);
  // Has to follow the start, which blanks the screen. The pattern makes any cell that is not put
  // back show up in the comparison.
  pc.fill_pattern();
  tqhelp_screen_cursor(17, 9);
  tqhelp_screen_cursor_shape(TQHELP_CURSOR_BLOCK);
  std::vector<std::uint8_t> host = pc.snapshot();

  // Ctrl+PgUp to the page after, then Esc.
  std::string title_seen;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    // The hook may run again while the window handles its keys. The title is read and the keys are
    // queued on the first run only.
    if (!title_seen.empty()) return;
    title_seen = p.row_text(2, 10, 41);
    p.key(bios_key::CTRL_PGUP);
    p.key(bios_key::ESC);
  });
  EXPECT_EQ(tqhelp_show(f, 1), 2) << "the page shown last";
  EXPECT_NE(title_seen.find("Second"), std::string::npos) << title_seen;
  EXPECT_TRUE(pc.snapshot() == host) << pc.screen_text();
  EXPECT_EQ(pc.cursor_col(), 17);
  EXPECT_EQ(pc.cursor_row(), 9);
  EXPECT_EQ(pc.cursor_shape(), 0x0007);
  EXPECT_EQ(terminal.takes, 1) << "the host's terminal, not one of its own";

  // The next call opens where the last one ended; a link and Alt+F1 as in
  // tqview: Enter on the link of page 0 goes to Second, Alt+F1 back.
  pc.set_input_hook(nullptr);
  pc.keys({bios_key::ENTER, bios_key::ALT_F1, bios_key::ESC});
  EXPECT_EQ(tqhelp_show(f, 0), 0);
  EXPECT_TRUE(pc.snapshot() == host);
  pc.key(bios_key::ENTER);
  pc.key(bios_key::ESC);
  // The link is at the start of the line: Right moves onto it first.
  EXPECT_EQ(tqhelp_show(f, 0), 0) << "Enter off a link stays";
  // Seven steps to the right cross the six characters of "Go to " and end on the link, so Enter
  // now follows it to page 1.
  pc.keys({bios_key::RIGHT, bios_key::RIGHT, bios_key::RIGHT, bios_key::RIGHT, bios_key::RIGHT,
           bios_key::RIGHT, bios_key::RIGHT, bios_key::ENTER, bios_key::ESC});
  EXPECT_EQ(tqhelp_show(f, 0), 1) << "Enter on the link";
  EXPECT_TRUE(pc.snapshot() == host);
}

TEST_F(TqhelpTest, ShowWithoutAHostScreenBorrowsTheTerminalForTheCall) {
  tqhelp_file* f = open(four_pages());
  ASSERT_NE(f, nullptr);
  pc.fill_pattern();  // what another terminal library left: not shown
  bool blank_around = false;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    if (blank_around) return;
    // Looks at row 23 and not 24, because the bottom row carries the window's line of key hints.
    blank_around = p.cell(0, 0) == CellValue{' ', 0x07} && p.cell(79, 24 - 1) == CellValue{' ', 0x07};
    p.key(bios_key::ESC);
  });
  EXPECT_EQ(tqhelp_show(f, 2), 2);
  EXPECT_TRUE(blank_around) << "the window opens over an empty screen";
  EXPECT_EQ(terminal.takes, 1);
  EXPECT_EQ(terminal.give_backs, 1);
  EXPECT_EQ(pc.cursor_shape(), 0x0607) << "the cursor's shape as it was";

  terminal.absent = true;
  EXPECT_EQ(tqhelp_show(f, 2), TQHELP_E_NO_TERMINAL);
  EXPECT_EQ(terminal.give_backs, 1) << "nothing to give back";
  terminal.absent = false;
  pc.set_input_hook(nullptr);
  pc.key(bios_key::ESC);
  EXPECT_EQ(tqhelp_show(f, 3), 3) << "the call after a failed one works";
}

TEST_F(TqhelpTest, RefusedCallsLeaveEverythingAsItWas) {
  tqhelp_file* f = open(four_pages());
  tqhelp_file* other = open(four_pages());
  ASSERT_TRUE(f && other);
  // The valid pages are 0 to 3, so 4 is the first number past the end.
  for (int page : {-1, 4, 1 << 20}) EXPECT_EQ(tqhelp_show(f, page), TQHELP_E_PAGE_RANGE) << page;
  EXPECT_EQ(tqhelp_show(nullptr, 0), TQHELP_E_INVALID);
  EXPECT_EQ(terminal.takes, 0) << "no terminal taken for a refused call";

  // While a window is open, every call that would open, end or free
  // something is refused.
  struct Inside {
    // None of the expected answers is 0, so the checks fail if the hook never ran.
    int show_same = 0, show_other = 0, start = 0, event = 0;
    int title_count = 0;
  } inside;
  bool asked = false;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    if (asked) return;
    asked = true;
    inside.show_same = tqhelp_show(f, 0);
    inside.show_other = tqhelp_show(other, 0);
    inside.start = tqhelp_screen_start();
    tqhelp_event event;
    inside.event = tqhelp_screen_event(&event);
    tqhelp_close(f);      // refused: the handle stays usable
    tqhelp_screen_end();  // refused: the window's screen stays
    inside.title_count = tqhelp_page_count(f);
    p.key(bios_key::ESC);
  });
  EXPECT_EQ(tqhelp_show(f, 1), 1);
  EXPECT_EQ(inside.show_same, TQHELP_E_WINDOW_OPEN);
  EXPECT_EQ(inside.show_other, TQHELP_E_WINDOW_OPEN);
  // The two answers differ because the window borrowed the terminal itself: a start finds a screen
  // in use, while the event call finds no screen that the host had started.
  EXPECT_EQ(inside.start, TQHELP_E_SCREEN_STARTED);
  EXPECT_EQ(inside.event, TQHELP_E_NO_TERMINAL);
  EXPECT_EQ(inside.title_count, 4);
  EXPECT_EQ(terminal.takes, 1);
  EXPECT_EQ(terminal.give_backs, 1);
}

// The back end of a terminal that went away answers Esc to every read; the
// calls then say that there is no terminal.
TEST_F(TqhelpTest, ATerminalThatGoesAwayEndsTheWindowWithNoTerminal) {
  tqhelp_file* f = open(four_pages());
  ASSERT_NE(f, nullptr);
  pc.set_input_hook([&](ScriptedPlatform& p) {
    // The Esc alone would end the window with its page number. The flag, set before the window
    // closes, turns that result into the error.
    terminal.lost = true;
    p.key(bios_key::ESC);
  });
  EXPECT_EQ(tqhelp_show(f, 1), TQHELP_E_NO_TERMINAL);
  EXPECT_EQ(terminal.give_backs, 1) << "what was taken is given back";

  // Cleared so that the start meets a working terminal. The hook is still installed and sets the
  // flag again during the next show.
  terminal.lost = false;
  ASSERT_EQ(tqhelp_screen_start(), 0);
  EXPECT_EQ(tqhelp_show(f, 1), TQHELP_E_NO_TERMINAL);
  tqhelp_event event;
  EXPECT_EQ(tqhelp_screen_event(&event), TQHELP_E_NO_TERMINAL);
  tqhelp_screen_end();
  // One give-back from the borrowed call and one from this end. The show over the started screen
  // added none.
  EXPECT_EQ(terminal.give_backs, 2);
}

TEST_F(TqhelpTest, AFileCutShortIsRefusedBeforeItsWindowAndShowsWhatIsLeftWhileOpen) {
  std::vector<std::uint8_t> bytes = compile_help_source(four_pages());
  // Written and opened by hand, since open() does not hand out the path that is cut later.
  std::string path = write(bytes);
  int error = 0;
  tqhelp_file* f = tqhelp_open(path.c_str(), &error);
  ASSERT_NE(f, nullptr);
  open_.push_back(f);
  ASSERT_EQ(tqhelp_screen_start(), 0);

  // Cut while the window is open: the pages read after it are empty.
  std::string text_row;
  int passes = 0;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    if (++passes == 1) {
      // 64 + 40 * 4 = 224 bytes keep the header and all four index entries.
      EXPECT_EQ(truncate(path.c_str(), 64 + 40 * 4), 0);  // the index stays, the texts go
      p.key(bios_key::CTRL_PGDN);
    } else if (text_row.empty()) {
      // The first text line of the page, columns 11 to 69, which makes the 59 blanks expected
      // below.
      text_row = p.row_text(4, 11, 69);
      p.key(bios_key::ESC);
    }
  });
  int shown = tqhelp_show(f, 2);
  // Either neighbour of page 2 will do: what matters is that a page was read after the cut.
  EXPECT_TRUE(shown == 1 || shown == 3) << shown;
  EXPECT_EQ(text_row, std::string(59, ' ')) << "an empty page, nothing read past the end";
  pc.set_input_hook(nullptr);

  // Cut before the next show: refused, the host screen untouched.
  std::vector<std::uint8_t> host = pc.snapshot();
  EXPECT_EQ(tqhelp_show(f, 0), TQHELP_E_DAMAGED);
  EXPECT_TRUE(pc.snapshot() == host);
  tqhelp_screen_end();
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(tqhelp_page_count(f), 4);
}

}  // namespace
