// Start-up, loading refusals, the host screen's loop and shut-down.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "screen/input.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/colours.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"
#include "viewer/startup.h"

using namespace platform;
using namespace screen;

namespace {

using Stage = std::function<void(ScriptedPlatform&)>;

// The bytes \x92 and \x93 enclose a link whose text is the title of the other page. It starts the
// second line of page 0, so F1, one Down and Enter are enough to follow it, as the test without a
// mouse does.
const std::string kTwoPages = page("Contents", "Welcome\n\x92Second\x93") + page("Second", "The second page");

// Both signs must hold at once: the frame's attribute at column 6, row 2, and the six letters in
// columns 34 to 39 of the status row, both ends included. On the host screen that row holds other
// text, so the answer is false there.
bool window_is_open(const ScriptedPlatform& pc) {
  // The frame's top band and the help status line are there only while
  // the window is open.
  return pc.cell(6, 2).attribute == 0x74 && pc.row_text(24, 34, 39) == "ESCape";
}

class StartupTest : public ViewerTest {};

// The screen is filled with a pattern first, so that even a write of blanks would show in the
// comparison with the snapshot. The empty call log goes further: the viewer must not even ask the
// PC for anything before it gives up.
TEST_F(StartupTest, WithoutAnArgumentPrintsTheMessageAndTouchesNothing) {
  pc.fill_pattern();
  std::vector<std::uint8_t> before = pc.snapshot();
  testing::internal::CaptureStdout();
  // argv needs characters that may be written to, so the name lives in a std::string and its
  // data() is passed. The array ends with a null pointer, as it does for main.
  std::string name = "tqview";
  char* argv[] = {name.data(), nullptr};
  int status = viewer.run(1, argv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n     Require help file name!\nAborting. . .\n");
  EXPECT_EQ(status, 0);
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty log.
  EXPECT_TRUE(pc.calls().empty()) << pc.calls().front().text();
  EXPECT_EQ(pc.snapshot(), before);
  // The argument is the count that main gets: 1 is the program's name alone, 2 means that a file
  // name follows it.
  EXPECT_FALSE(tqview::help_file_named(1));
  EXPECT_TRUE(tqview::help_file_named(2));
}

// One way for loading to fail. The path is chosen in this order: path if it is set, else a good
// file passed through damage and written out, else a name in a directory that does not exist.
struct LoadFailure {
  const char* name;
  // The bytes come in by value, so each case spoils its own copy and the good file stays intact
  // for the next one.
  std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> damage;  // nullptr: no file at all
  const char* message;
  const char* path = nullptr;  // a path used as it stands instead of a written file
};

// Each case runs the viewer from start to end: the message box must appear with the right text,
// and after one key the screen, the cursor and the viewer's own state must be as if nothing had
// been opened.
TEST_F(StartupTest, EachLoadFailureShowsItsMessageAndGivesBackTheScreen) {
  // Neither a FIFO nor a device is waited for. The FIFO holds bytes and has
  // a writer, so that a viewer that took it for a file would read it rather
  // than wait.
  const std::string fifo = write_file({}) + ".fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the FIFO has both ends at once, so this open neither blocks
  // nor fails for want of a reader. It stays open until the loop is over, which keeps the bytes
  // below in the pipe.
  int fifo_writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fifo_writer, 0);
  // 200 bytes fit into a pipe in one write, so the count returned must be exactly 200.
  ASSERT_EQ(::write(fifo_writer, std::string(200, 'x').data(), 200), 200);
  const std::vector<LoadFailure> cases = {
      {"missing file", nullptr, "Could not open help file."},
      {"a directory", nullptr, "Could not open help file.", "/"},
      {"a FIFO", nullptr, "Could not open help file.", fifo.c_str()},
      {"a device", nullptr, "Could not open help file.", "/dev/zero"},
      {"magic in another case",
       [](std::vector<std::uint8_t> f) {
         // The magic starts at offset 26 and its second word 11 bytes later, so offset 37 is the
         // letter that changes case. One letter is enough for a refusal.
         f[26 + 11] = 'h';  // "TidalQuill help"
         return f;
       },
       "Help file not TQHC type."},
      {"no zero byte after the magic",
       [](std::vector<std::uint8_t> f) {
         // The 15 characters of the magic fill offsets 26 to 40, which puts its closing zero at
         // 41. Without it the text still matches, but the file is refused.
         f[41] = '!';
         return f;
       },
       "Help file not TQHC type."},
      {"empty file", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>{}; },
       "Help file not TQHC type."},
      {"no pages",
       [](std::vector<std::uint8_t> f) {
         // Both bytes of the page count become zero. The magic is still good, so loading gets past
         // the type check and fails with the later message about buffers.
         f[52] = 0;
         f[53] = 0;
         return f;
       },
       "Could not allocate help buffers."},
  };
  const std::vector<std::uint8_t> good = compile(kTwoPages);
  for (const LoadFailure& c : cases) {
    SCOPED_TRACE(c.name);
    // The pattern, the cursor's place and its shape are all set to chosen values before the run,
    // so that giving back some default instead of the saved state would fail the checks below.
    pc.fill_pattern();
    pc.set_cursor(12, 7);
    pc.set_cursor_shape(0x0D0E);
    std::vector<std::uint8_t> before = pc.snapshot();
    std::string path = c.path ? c.path : c.damage ? write_file(c.damage(good)) : "/nonexistent/dir/help.hlp";
    int status = run_viewer(
        path, {[&](ScriptedPlatform& p) {
          // The box: the message above the prompt, framed and titled.
          int x = (79 - static_cast<int>(std::max<std::size_t>(std::strlen(c.message), 18))) / 2;
          // The wider of the message and the 18-character prompt sets the left edge, and both
          // lines start there. For the 25 characters of "Could not open help file." x is (79 - 25)
          // / 2 = 27; for the 32 of the buffers message it is 23.
          EXPECT_EQ(p.row_text(10, x, x + static_cast<int>(std::strlen(c.message)) - 1), c.message);
          EXPECT_EQ(p.row_text(11, x, x + 17), "press any key. . .");
          EXPECT_NE(p.row_text(9).find("ERROR"), std::string::npos);
          EXPECT_EQ(p.row_text(24, 0, 22), " Opening Help file. . .");
          p.key(bios_key::ENTER);
        }});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(pc.snapshot(), before);
    EXPECT_EQ(pc.cursor_col(), 12);
    EXPECT_EQ(pc.cursor_row(), 7);
    EXPECT_EQ(pc.cursor_shape(), 0x0D0E);
    // A failed start leaves nothing behind: no window was made, the file is closed and both
    // buffers are null, even in the case that got as far as the buffers.
    EXPECT_FALSE(viewer.window.has_value());
    EXPECT_FALSE(viewer.file.help_file.is_open());
    EXPECT_EQ(viewer.file.page_index, nullptr);
    EXPECT_EQ(viewer.file.page_text, nullptr);
    // The viewer runs again in the next round of the same test, so the screen library is put back
    // to its starting state first.
    screen_library_reset();
  }
  ::close(fifo_writer);
}

// The checks sit in a hook that the scripted PC calls when the screen is shown, since a stage of
// the script would come too late to see the file still closed.
TEST_F(StartupTest, TheHostScreenIsOnShowBeforeTheFileIsOpened) {
  int shown = 0;
  pc.set_show_hook([&](ScriptedPlatform& p) {
    ++shown;
    EXPECT_EQ(p.row_text(24, 0, 22), " Opening Help file. . .");
    EXPECT_EQ(p.cell(0, 0).attribute, 0x1F);
    EXPECT_FALSE(viewer.file.help_file.is_open()) << "the file is opened only once the screen is on show";
  });
  int status =
      run_viewer(write_file(compile(kTwoPages)), {[](ScriptedPlatform& p) { p.key(bios_key::F10); }});
  EXPECT_EQ(status, 0);
  // Without this count the test would pass even if the hook never ran. It also holds the viewer to
  // a single showing in a run that goes straight to F10.
  EXPECT_EQ(shown, 1);
}

TEST_F(StartupTest, AFileIsAcceptedOnItsMagicAlone) {
  std::vector<std::uint8_t> file = compile(kTwoPages);
  // Offsets 0 to 25 are overwritten, which stops just short of the magic at 26.
  std::memset(file.data(), 'x', 26);            // file title without a zero byte, ctrl-z gone
  // Eight bytes are copied, the seven characters and their zero, filling offsets 42 to 49. The
  // magic's own zero at 41 is left alone.
  std::memcpy(file.data() + 42, "V9.9.9X", 8);  // another version
  file[50] = file[51] = 0xFF;                   // data_offset is not looked at
  ASSERT_EQ(load(write_file(file)), tqview::LOAD_OK);
  // last_page is an index and not a count, so two pages give 1.
  EXPECT_EQ(win().file.last_page, 1);
  EXPECT_EQ(win().current_page, 0);
  EXPECT_EQ(win().previous_page, 0);
  EXPECT_STREQ(win().file.page_index[1].title, "Second");
  win().file.close_help_file();
  EXPECT_FALSE(win().file.help_file.is_open());
}

// As in the failure cases, the screen and cursor start from recognisable values; here they must
// come back after a normal end by F10.
TEST_F(StartupTest, HostScreenShowsTheStatusLineAndF10GivesBackTheScreenOfTheStart) {
  pc.fill_pattern();
  pc.set_cursor(40, 20);
  pc.set_cursor_shape(0x0B0C);
  std::vector<std::uint8_t> before = pc.snapshot();
  std::string path = write_file(compile(kTwoPages));
  int status = run_viewer(path, {[](ScriptedPlatform& p) {
                            EXPECT_EQ(p.row_text(24, 0, 55),
                                      " Press F1 to get started        F10 to quit program. . .");
                            std::vector<std::uint8_t> attrs = p.row_attributes(24);
                            for (int col = 0; col < 80; ++col) {
                              // The columns follow from the text above: "F1" stands at 7 and 8 and
                              // "F10" at 32 to 34. These are also the columns that take clicks in
                              // the next test.
                              bool hi = col == 7 || col == 8 || (col >= 32 && col <= 34);
                              EXPECT_EQ(attrs[col], hi ? 0x3F : 0x31) << "column " << col;
                            }
                            EXPECT_EQ(p.cell(0, 0).character, ' ');
                            EXPECT_EQ(p.cell(0, 0).attribute, 0x1F);
                            // The text cursor is hidden on the host screen.
                            EXPECT_TRUE(p.cursor_shape() & 0x2000);
                            p.key(bios_key::F10);
                          }});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pc.snapshot(), before);
  EXPECT_EQ(pc.cursor_col(), 40);
  EXPECT_EQ(pc.cursor_row(), 20);
  EXPECT_EQ(pc.cursor_shape(), 0x0B0C);
  EXPECT_FALSE(pc.mouse_cursor_visible());
  EXPECT_FALSE(win().file.help_file.is_open());
}

TEST_F(StartupTest, ClicksOnTheHostStatusLine) {
  struct Click {
    int col;
    enum { Nothing, Help, Quit } effect;
  };
  // Each highlighted word is tried on all its columns and on the neighbour at either side, so an
  // area one column too wide or too narrow is caught.
  const std::vector<Click> clicks = {{6, Click::Nothing}, {7, Click::Help},     {8, Click::Help},
                                     {9, Click::Nothing}, {31, Click::Nothing}, {32, Click::Quit},
                                     {33, Click::Quit},   {34, Click::Quit},    {35, Click::Nothing}};
  std::string path = write_file(compile(kTwoPages));
  for (const Click& c : clicks) {
    SCOPED_TRACE("column " + std::to_string(c.col));
    screen_library_reset();
    // The script grows with the effect expected. Quit needs the click alone, Nothing adds a look
    // at the host screen and F10, and Help first puts in a stage that finds the window open and
    // closes it with Esc.
    std::vector<Stage> stages = {[&](ScriptedPlatform& p) { p.click(MOUSE_LEFT, c.col, 24); }};
    if (c.effect == Click::Help)
      stages.push_back([](ScriptedPlatform& p) {
        EXPECT_TRUE(window_is_open(p));
        p.key(bios_key::ESC);
      });
    if (c.effect != Click::Quit)
      stages.push_back([](ScriptedPlatform& p) {
        EXPECT_FALSE(window_is_open(p));
        p.key(bios_key::F10);
      });
    EXPECT_EQ(run_viewer(path, stages), 0);
  }
}

// All the input goes in during one stage and the next compares the whole screen. The right and
// middle clicks land on "F1" and "F10" themselves, so it is the button and not the place that
// makes them do nothing.
TEST_F(StartupTest, OtherKeysAndButtonsDoNothingOnTheHostScreen) {
  std::string path = write_file(compile(kTwoPages));
  std::vector<std::uint8_t> host;
  const std::vector<Stage> stages = {[&](ScriptedPlatform& p) {
                                       host = p.snapshot();
                                       p.key(bios_key::ESC);
                                       p.key(bios_key::ENTER);
                                       p.click(MOUSE_RIGHT, 7, 24);
                                       p.click(MOUSE_MIDDLE, 33, 24);
                                       p.click(MOUSE_LEFT, 50, 10);
                                       p.wheel(2);
                                       p.wheel(-1);
                                       p.key(bios_key::F2);
                                     },
                                     [&](ScriptedPlatform& p) {
                                       EXPECT_EQ(p.snapshot(), host);
                                       p.key(bios_key::F10);
                                     }};
  EXPECT_EQ(run_viewer(path, stages), 0);
}

TEST_F(StartupTest, EscGivesBackTheHostScreenAndTheWindowReopensOnTheLastPage) {
  std::string source = page("Contents", "Welcome") + numbered_page("Second", 40);
  std::string path = write_file(compile(source));
  std::vector<std::uint8_t> host;
  const std::vector<Stage> stages = {[&](ScriptedPlatform& p) {
                                       host = p.snapshot();
                                       p.key(bios_key::F1);
                                     },
                                     [&](ScriptedPlatform& p) {
                                       EXPECT_EQ(p.row_text(2, 10, 17), "Contents");
                                       p.keys({bios_key::CTRL_PGUP, bios_key::PGDN, bios_key::DOWN});
                                     },
                                     [&](ScriptedPlatform& p) {
                                       EXPECT_EQ(text_row(4), "Line 16");
                                       p.key(bios_key::ESC);
                                     },
                                     [&](ScriptedPlatform& p) {
                                       EXPECT_EQ(p.snapshot(), host);
                                       EXPECT_TRUE(p.cursor_shape() & 0x2000)
                                           << "the cursor stays hidden on the host screen";
                                       p.key(bios_key::F1);
                                     },
                                     [&](ScriptedPlatform& p) {
                                       // The same page again, from its first line, the cursor at its start.
                                       EXPECT_EQ(p.row_text(2, 10, 15), "Second");
                                       EXPECT_EQ(text_row(4), "Line 0");
                                       EXPECT_EQ(p.cursor_col(), 11);
                                       EXPECT_EQ(p.cursor_row(), 4);
                                       // The page to go back to outlives the closing as well: page
                                       // 0 was left for page 1 before Esc.
                                       EXPECT_EQ(win().previous_page, 0);
                                       p.click(MOUSE_RIGHT, 0, 0);  // closes too
                                     },
                                     [&](ScriptedPlatform& p) {
                                       EXPECT_EQ(p.snapshot(), host);
                                       p.key(bios_key::F10);
                                     }};
  EXPECT_EQ(run_viewer(path, stages), 0);
}

// The wheel through the input routines: the steps that came in since the
// last pass make one event.
TEST_F(StartupTest, TheWheelScrollsTheHelpWindow) {
  std::string path = write_file(compile(numbered_page("Long", 50)));
  const std::vector<Stage> stages = {[](ScriptedPlatform& p) {
                                       p.wheel(4);  // on the host screen: nothing, and nothing kept
                                       p.key(bios_key::F1);
                                     },
                                     [this](ScriptedPlatform& p) {
                                       EXPECT_EQ(text_row(4), "Line 0");
                                       p.step({{InputAction::Wheel, 2}, {InputAction::Wheel, 1}});
                                     },
                                     [this](ScriptedPlatform& p) {
                                       EXPECT_EQ(text_row(4), "Line 9");
                                       EXPECT_EQ(p.cursor_row(), 4) << "the cursor keeps its row";
                                       p.wheel(-1);
                                     },
                                     [this](ScriptedPlatform& p) {
                                       EXPECT_EQ(text_row(4), "Line 6");
                                       p.key(bios_key::ESC);
                                       p.key(bios_key::F10);
                                     }};
  EXPECT_EQ(run_viewer(path, stages), 0);
}

TEST_F(StartupTest, AHeldScrollArrowRepeatsAtItsPace) {
  std::string path = write_file(compile(numbered_page("Long", 50)));
  const std::vector<Stage> stages = {
      [](ScriptedPlatform& p) { p.key(bios_key::F1); },
      [](ScriptedPlatform& p) {
        // The log is emptied before each press, so that the pauses read in the next stage belong
        // to that one hold.
        p.clear_log();
        p.press(MOUSE_LEFT, 70, 6);  // the down arrow
        p.hold(3);
        p.release(MOUSE_LEFT, 70, 6);
      },
      [this](ScriptedPlatform& p) {
        EXPECT_EQ(win().top_line, 3);
        // One pause for each line moved. In the next hold the fourth repeat finds the text at its
        // top and adds no pause, so the log again has three entries.
        EXPECT_EQ(p.pause_log(), (std::vector<std::uint16_t>{88, 88, 88}));
        p.clear_log();
        p.press(MOUSE_LEFT, 70, 3);  // the up arrow, four times but three lines to go
        p.hold(4);
        p.release(MOUSE_LEFT, 70, 3);
      },
      [this](ScriptedPlatform& p) {
        EXPECT_EQ(win().top_line, 0);
        EXPECT_EQ(p.pause_log(), (std::vector<std::uint16_t>{88, 88, 88}));
        p.clear_log();
        p.press(MOUSE_LEFT, 70, 4);  // the page-up arrow pauses even when nothing moves
        p.hold(2);
        p.release(MOUSE_LEFT, 70, 4);
      },
      [this](ScriptedPlatform& p) {
        EXPECT_EQ(win().top_line, 0);
        EXPECT_EQ(p.pause_log(), (std::vector<std::uint16_t>{172, 172}));
        p.key(bios_key::ESC);
        p.key(bios_key::F10);
      }};
  EXPECT_EQ(run_viewer(path, stages), 0);
}

// With no mouse driver present, the viewer must open the window, follow a link and quit by keys
// alone, and the empty driver log at the end shows that it made no call to the driver.
TEST_F(StartupTest, WithoutAMouseTheKeyboardStillWorks) {
  pc.set_mouse_driver(MouseDriver::NullVector);
  std::string path = write_file(compile(kTwoPages));
  const std::vector<Stage> stages = {[](ScriptedPlatform& p) {
                                       p.keys({bios_key::F1, bios_key::DOWN, bios_key::ENTER});
                                     },
                                     [](ScriptedPlatform& p) {
                                       EXPECT_EQ(p.row_text(2, 10, 15), "Second");
                                       p.keys({bios_key::ESC, bios_key::F10});
                                     }};
  EXPECT_EQ(run_viewer(path, stages), 0);
  EXPECT_TRUE(pc.driver_log().empty());
}

}  // namespace
