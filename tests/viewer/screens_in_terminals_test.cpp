// The viewer's three screens (the host screen, the help window, the message
// box) as terminals show them: made on the scripted PC, presented as the
// terminal back end presents them, and run through a model of the
// terminal's rules, every cell is checked.
#include <gtest/gtest.h>

#include <cstring>

#include "format/cp437.h"
#include "platform/terminal/presenter.h"
#include "screen/library_reset.h"
#include "tests/support/terminal_emulator.h"
#include "tests/viewer/viewer_fixture.h"

using namespace platform;

namespace {

constexpr std::uint8_t TEXT = 0x31, BOLD = 0x3F, FRAME = 0x74, LINK = 0x30, LINK2 = 0x3E;

struct Shot {
  const char* what;
  std::vector<std::uint8_t> cells;
  PresenterCursor cursor;
};

class ScreensInTerminals : public ViewerTest {
 protected:
  Shot shot(const char* what) {
    CursorInfo c = pc.video_read_cursor(0);
    return Shot{what, pc.snapshot(), {c.col, c.row, c.shape}};
  }

  // The host screen and the help window on a page with every style, then
  // the message box of a file that cannot be opened.
  std::vector<Shot> screens() {
    std::vector<Shot> shots;
    std::string source = page("Contents",
                              "Plain \x9D"
                              "emphasis\x9C, \x92Second\x93 and \x94Second\x95.\nMore text") +
                         page("Second", "The second page");
    run_viewer(write_file(compile(source)), {[&](ScriptedPlatform& p) {
                                               shots.push_back(shot("the host screen"));
                                               p.key(bios_key::F1);
                                             },
                                             [&](ScriptedPlatform& p) {
                                               shots.push_back(shot("the help window"));
                                               p.key(bios_key::ESC);
                                             },
                                             [](ScriptedPlatform& p) { p.key(bios_key::F10); }});
    screen::screen_library_reset();
    run_viewer("/nonexistent/help.hlp", {[&](ScriptedPlatform& p) {
                 shots.push_back(shot("the message box"));
                 p.key(bios_key::ENTER);
               }});
    return shots;
  }
};

TerminalEmulator::Cell colour_cell(std::uint8_t ch, std::uint8_t attr) {
  static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  TerminalEmulator::Cell c;
  c.cp = cp437_code_point(ch);
  c.fg = ansi[attr & 7] + (attr & 8);
  c.bg = ansi[(attr >> 4) & 7];
  c.blink = attr & 0x80;
  return c;
}

TEST_F(ScreensInTerminals, EveryCellShowsItsColoursInXtermAndOnTheLinuxConsole) {
  std::vector<Shot> shots = screens();
  ASSERT_EQ(shots.size(), 3u);
  struct Profile {
    const char* name;
    bool linux_console;
  };
  for (const Profile& profile : {Profile{"xterm", false}, Profile{"linux", true}}) {
    for (const Shot& s : shots) {
      SCOPED_TRACE(std::string(profile.name) + ", " + s.what);
      PresenterOptions options;
      options.intensity_sgr = profile.linux_console;
      options.cursor_style = profile.linux_console ? CursorStyle::LINUX_CONSOLE : CursorStyle::DECSCUSR;
      Presenter p;
      presenter_init(p, options);
      std::string out;
      present_screen(p, s.cells.data(), s.cursor, out);
      TerminalRules rules;
      rules.linux_console = profile.linux_console;
      TerminalEmulator t(rules);
      t.run(out);
      int bright = 0;
      for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int col = 0; col < SCREEN_COLUMNS; ++col) {
          std::uint8_t ch = s.cells[(row * 80 + col) * 2], attr = s.cells[(row * 80 + col) * 2 + 1];
          ASSERT_EQ(t.cell(col, row), colour_cell(ch, attr)) << "column " << col << " row " << row;
          bright += (attr & 8) != 0;
        }
      EXPECT_GT(bright, 0) << "the screen has bright colours to get right";
    }
  }
}

// The reading scheme, cell by cell: text plain, emphasis bold, the first
// link style underlined, the second bold and underlined, titles and the
// status lines' highlights in reverse video, the frame as lines and the
// arrows as themselves in normal video, the cursor a block.
TEST_F(ScreensInTerminals, TheReadingSchemeCellByCell) {
  std::vector<Shot> shots = screens();
  ASSERT_EQ(shots.size(), 3u);
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.what);
    PresenterOptions options;
    options.mono = true;
    Presenter p;
    presenter_init(p, options);
    std::string out;
    present_screen(p, s.cells.data(), s.cursor, out);
    TerminalEmulator t;
    t.run(out);
    bool window = std::strcmp(s.what, "the help window") == 0;
    for (int row = 0; row < SCREEN_ROWS; ++row)
      for (int col = 0; col < SCREEN_COLUMNS; ++col) {
        SCOPED_TRACE(testing::Message() << "column " << col << " row " << row);
        std::uint8_t ch = s.cells[(row * 80 + col) * 2], attr = s.cells[(row * 80 + col) * 2 + 1];
        const TerminalEmulator::Cell& shown = t.cell(col, row);
        ASSERT_EQ(shown.fg, -1);
        ASSERT_EQ(shown.bg, -1);
        bool status = row == STATUS_ROW;
        bool band = window && !status && attr == FRAME;
        bool title = band && row == 2 && ch != ' ';
        bool arrow = band && col == 70 && row >= 3 && row <= 6;
        ASSERT_EQ(shown.bold, !status && (attr == BOLD || attr == LINK2));
        ASSERT_EQ(shown.underline, attr == LINK || attr == LINK2);
        ASSERT_EQ(shown.reverse, (status && attr == BOLD) || (title && !arrow));
        ASSERT_EQ(shown.blink, (attr & 0x80) != 0);
        if (band && ch == ' ') continue;  // the lines, below
        ASSERT_EQ(shown.cp, (attr & 0x77) == 0 ? U' ' : cp437_code_point(ch));
      }
    if (window) {
      // The frame band (6-71, 2-21, two cells wide at the sides) as a line
      // along its inside, beside the arrows and around the title.
      EXPECT_EQ(t.row_text(2, 6, 9), " ┌──");
      EXPECT_EQ(t.row_text(2, 10, 17), "Contents");
      EXPECT_EQ(t.row_text(2, 68, 71), "──┐ ");
      EXPECT_EQ(t.row_text(3, 6, 8) + t.row_text(3, 70, 71), " │ ▲ ");
      EXPECT_EQ(t.row_text(6, 70, 71), "▼ ");
      EXPECT_EQ(t.row_text(7, 6, 8) + t.row_text(7, 69, 71), " │  │ ");
      EXPECT_EQ(t.row_text(21, 6, 9) + t.row_text(21, 68, 71), " └────┘ ");
      EXPECT_TRUE(t.cursor_visible);
      EXPECT_EQ(t.cursor_kind, 1) << "a block, seen on underlined text too";
      EXPECT_EQ(t.row_text(4, 11, 16), "Plain ");
      EXPECT_TRUE(t.cell(17, 4).bold) << "emphasis";
    }
  }
}

}  // namespace
