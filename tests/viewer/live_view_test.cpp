// The viewer over a help file that is built for it and built again when its
// source changes: the same page and line after a rebuild, the message box
// for a broken build, the help again once it is mended.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "screen/input.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/help_source.h"

using namespace platform;

namespace {

using Stage = std::function<void(ScriptedPlatform&)>;

// Builds from a queue: each build takes the next help file, or the next
// problem when the entry holds none. The last entry stays for later builds.
class QueuedSource : public tqview::HelpSource {
 public:
  // One scripted outcome. An entry with a file leaves problem empty, and build does not read it
  // then.
  struct Build {
    std::vector<std::uint8_t> file;  // empty: the build fails with `problem`
    std::string problem;
  };
  explicit QueuedSource(bool watched) : watched_(watched) {}
  void then(Build build) { builds_.push_back(std::move(build)); }

  // Needs at least one entry queued by then(), because it takes the front without a check. With
  // entries A and B the first call uses A and drops it, and the second and later calls use B.
  bool build(tqview::HelpFile* file, std::string* problem) override {
    ++builds;
    Build next = builds_.front();
    if (builds_.size() > 1) builds_.pop_front();
    // A failed build fills in the problem and leaves the help file object alone, so whatever it
    // held before is still there.
    if (next.file.empty()) {
      *problem = next.problem;
      return false;
    }
    return file->open_help_image(next.file) == tqview::LOAD_OK;
  }
  // The number 1000 is just something other than -1. Nothing is read from it, since the tests wake
  // the viewer through the scripted platform.
  int change_descriptor() const override { return watched_ ? 1000 : -1; }
  // Answers whether a wake stands for a real change. Each quiet wake uses up one count, so with
  // quiet_wakes at 1 the next call gives false and the one after it true.
  bool take_change() override {
    ++changes_taken;
    if (quiet_wakes == 0) return true;
    --quiet_wakes;
    return false;
  }

  int builds = 0;
  int changes_taken = 0;
  int quiet_wakes = 0;  // the next wakes that bring no change

 private:
  bool watched_;
  std::deque<Build> builds_;
};

const char kProblem[] = "x.tqt:3:7: link \"Nowhere\" leads to no page";

class LiveViewTest : public ViewerTest {
 protected:
  // Runs the viewer against a script: each call of the input hook runs one stage, which checks the
  // screen as it stands and then queues keys or a wake. Returns the viewer's exit status, or -1 if
  // it still waited for input when the stages had run out.
  int run(QueuedSource& source, std::vector<Stage> stages) {
    std::size_t next = 0;
    pc.set_input_hook([&](ScriptedPlatform& p) {
      // The index goes up before the stage runs. Past the last stage the hook adds no input, and a
      // viewer that still waits ends in ScriptExhausted.
      if (next < stages.size()) stages[next++](p);
    });
    int status = -1;
    try {
      status = viewer.run_source(source);
    } catch (const ScriptExhausted& e) {
      ADD_FAILURE() << "the viewer still waits after the last stage: " << e.what();
    }
    // The hook holds references to next and stages, which end with this function, so it must be
    // removed on both the normal and the failed way out.
    pc.set_input_hook(nullptr);
    // Catches the opposite mistake: a viewer that ended early would leave stages unrun and their
    // checks silently skipped.
    EXPECT_EQ(next, stages.size()) << "the viewer ended before every stage ran";
    return status;
  }
  // The message box has its ERROR title on row 9 and its message on row 10.
  std::string box_text() const { return pc.row_text(10); }
  bool box_shown() const { return pc.row_text(9).find("ERROR") != std::string::npos; }
};

// Two pages, the second long, its line 30 saying `word`.
std::string two_pages(const std::string& word, int lines = 60) {
  std::string second;
  // The line break goes before each line but the first, so the page gets no empty last line. With
  // 30 lines or fewer the word does not appear at all, which the cases with shorter pages rely on.
  for (int i = 0; i < lines; ++i) second += (i ? "\n" : "") + (i == 30 ? word : "Line " + std::to_string(i));
  return page("Contents", "Welcome") + page("Second", second);
}

TEST_F(LiveViewTest, AnUnwatchedBrokenBuildShowsItsProblemAndEnds) {
  QueuedSource source(false);
  source.then({{}, kProblem});
  // A patterned screen makes leftovers visible: once the box is closed, the host's screen must be
  // the same as in the snapshot taken here.
  pc.fill_pattern();
  std::vector<std::uint8_t> before = pc.snapshot();
  int status = run(source, {[&](ScriptedPlatform& p) {
                     EXPECT_TRUE(box_shown()) << p.screen_text();
                     EXPECT_NE(box_text().find(kProblem), std::string::npos) << box_text();
                     p.key(bios_key::ESC);
                   }});
  EXPECT_EQ(status, tqview::EXIT_AFTER_LOAD_FAILURE);
  EXPECT_EQ(pc.snapshot(), before);
  // No wake descriptor is left set for a source that has none to offer.
  EXPECT_EQ(pc.wake_descriptor(), -1);
}

TEST_F(LiveViewTest, AGoodBuildOpensTheWindowAtOnceAndEscLeavesTheHostScreen) {
  QueuedSource source(false);
  source.then({compile(two_pages("Thirty")), ""});
  int status = run(source, {[&](ScriptedPlatform& p) {
                              // The help text is up before any key was sent, so no F1 was needed.
                              EXPECT_EQ(text_row(4), "Welcome") << p.screen_text();
                              p.key(bios_key::ESC);
                            },
                            [&](ScriptedPlatform& p) {
                              EXPECT_NE(p.row_text(24).find("F10"), std::string::npos);
                              p.key(bios_key::F10);
                            }});
  EXPECT_EQ(status, tqview::EXIT_AFTER_QUIT);
  EXPECT_EQ(source.builds, 1);
}

// The window on page 1, scrolled so that line 30 is on its fifth row, the
// cursor moved to column 12 of that row.
std::vector<Stage> to_line_thirty() {
  return {[](ScriptedPlatform& p) {
    p.keys({bios_key::CTRL_PGUP, bios_key::PGDN});  // top line 16
    for (int i = 0; i < 14; ++i) p.key(bios_key::DOWN);
    for (int i = 0; i < 10; ++i) p.key(bios_key::RIGHT);
  }};
}

TEST_F(LiveViewTest, ARebuildShowsTheSamePageLineAndCursor) {
  struct Case {
    const char* name;
    std::string after;  // the source of the new build
    int page_after;
    int top_after;            // the line on the top row then
    std::string cursor_text;  // of the cursor's row then
  };
  const Case cases[] = {
      {"the same length", two_pages("Changed"), 1, 16, "Changed"},
      {"shorter: as far down as it goes", two_pages("Changed", 25), 1, 9, "Line 23"},
      {"shorter than the window: the cursor on its last line", two_pages("Changed", 12), 1, 0, "Line 11"},
      {"a page fewer: the last page", page("Contents", "Welcome"), 0, 0, "Welcome"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueuedSource source(true);
    source.then({compile(two_pages("Thirty")), ""});
    source.then({compile(c.after), ""});
    std::vector<Stage> stages = to_line_thirty();
    // Checked before the wake, so that a wrong starting place is not mistaken for a fault of the
    // rebuild.
    stages.push_back([&](ScriptedPlatform& p) {
      EXPECT_EQ(text_row(4 + 14), "Thirty") << p.screen_text();
      EXPECT_EQ(win().top_line, 16);
      p.wake();
    });
    stages.push_back([&](ScriptedPlatform& p) {
      EXPECT_EQ(win().current_page, c.page_after);
      EXPECT_EQ(win().top_line, c.top_after);
      // The cursor's line in the text and its row on the screen must move together; row 4 shows
      // the top line.
      EXPECT_EQ(win().cursor_line, win().top_line + (p.cursor_row() - 4));
      EXPECT_EQ(text_row(p.cursor_row()), c.cursor_text) << p.screen_text();
      // The column is kept even where the new line is shorter, as with the seven letters of
      // Welcome.
      EXPECT_EQ(p.cursor_col(), 21);
      EXPECT_FALSE(box_shown());
      p.keys({bios_key::ESC, bios_key::F10});
    });
    EXPECT_EQ(run(source, stages), tqview::EXIT_AFTER_QUIT);
    EXPECT_EQ(source.builds, 2);
    EXPECT_EQ(pc.wake_descriptor(), -1);  // given back at the end
  }
}

TEST_F(LiveViewTest, ABrokenSaveShowsTheBoxOverTheHelpAndTheMendedSaveThePage) {
  QueuedSource source(true);
  source.then({compile(two_pages("Thirty")), ""});
  source.then({{}, kProblem});
  source.then({{}, "x.tqt:9:1: still broken"});
  source.then({compile(two_pages("Mended")), ""});
  std::vector<Stage> stages = to_line_thirty();
  stages.push_back([](ScriptedPlatform& p) { p.wake(); });
  stages.push_back([&](ScriptedPlatform& p) {
    EXPECT_TRUE(box_shown()) << p.screen_text();
    EXPECT_NE(box_text().find(kProblem), std::string::npos) << box_text();
    p.wake();  // another broken save closes this box and shows its own
  });
  stages.push_back([&](ScriptedPlatform& p) {
    EXPECT_NE(box_text().find("still broken"), std::string::npos) << p.screen_text();
    // The third build after the first one succeeds, which closes the box without a key.
    p.wake();
  });
  stages.push_back([&](ScriptedPlatform& p) {
    EXPECT_FALSE(box_shown()) << p.screen_text();
    EXPECT_EQ(text_row(4 + 14), "Mended") << p.screen_text();
    EXPECT_EQ(win().top_line, 16);
    p.keys({bios_key::ESC, bios_key::F10});
  });
  EXPECT_EQ(run(source, stages), tqview::EXIT_AFTER_QUIT);
  // The first build and one for each of the three wakes; closing or redrawing a box builds
  // nothing.
  EXPECT_EQ(source.builds, 4);
}

TEST_F(LiveViewTest, AKeyOnTheBoxKeepsTheHelpShownBeforeUntilTheNextChange) {
  QueuedSource source(true);
  source.then({compile(two_pages("Thirty")), ""});
  source.then({{}, kProblem});
  source.then({compile(two_pages("Mended")), ""});
  std::vector<Stage> stages = to_line_thirty();
  stages.push_back([](ScriptedPlatform& p) { p.wake(); });
  stages.push_back([](ScriptedPlatform& p) { p.key(bios_key::ESC); });  // closes the box only
  stages.push_back([&](ScriptedPlatform& p) {
    EXPECT_FALSE(box_shown()) << p.screen_text();
    EXPECT_EQ(text_row(4 + 14), "Thirty") << p.screen_text();
    p.key(bios_key::DOWN);  // the window still answers
  });
  stages.push_back([&](ScriptedPlatform& p) {
    EXPECT_EQ(win().cursor_line, 31);
    p.wake();
  });
  stages.push_back([&](ScriptedPlatform& p) {
    EXPECT_EQ(text_row(4 + 14), "Mended") << p.screen_text();
    p.keys({bios_key::ESC, bios_key::F10});
  });
  EXPECT_EQ(run(source, stages), tqview::EXIT_AFTER_QUIT);
}

TEST_F(LiveViewTest, AWatchedFileBrokenAtTheStartShowsTheHelpOnceMended) {
  struct Case {
    const char* name;
    bool dismiss_first;  // a key on the first box: the host screen, F1 shows the problem again
  };
  // Without a help file there is no window to go back to, so a key on the box leads to the host
  // screen. F1 there brings the same problem up again, and both cases then go on through the same
  // two stages.
  for (const Case& c : {Case{"mended while the box is up", false}, Case{"mended after a key and F1", true}}) {
    SCOPED_TRACE(c.name);
    QueuedSource source(true);
    source.then({{}, kProblem});
    source.then({compile(two_pages("Thirty")), ""});
    std::vector<Stage> stages;
    if (c.dismiss_first) {
      stages.push_back([](ScriptedPlatform& p) { p.key(bios_key::ESC); });
      stages.push_back([&](ScriptedPlatform& p) {
        EXPECT_FALSE(box_shown()) << p.screen_text();
        p.key(bios_key::F1);
      });
    }
    stages.push_back([&](ScriptedPlatform& p) {
      EXPECT_TRUE(box_shown()) << p.screen_text();
      EXPECT_NE(box_text().find(kProblem), std::string::npos);
      p.wake();
    });
    stages.push_back([&](ScriptedPlatform& p) {
      EXPECT_FALSE(box_shown()) << p.screen_text();
      // No page was on show before, so the mended help opens at the first page.
      EXPECT_EQ(text_row(4), "Welcome") << p.screen_text();
      p.keys({bios_key::ESC, bios_key::F10});
    });
    EXPECT_EQ(run(source, stages), tqview::EXIT_AFTER_QUIT);
  }
}

TEST_F(LiveViewTest, AChangeOnTheHostScreenIsBuiltAndShownAtTheNextF1) {
  QueuedSource source(true);
  source.then({compile(two_pages("Thirty")), ""});
  source.then({compile(page("Contents", "Rebuilt")), ""});
  // Esc closes the window first, so the wake arrives on the host screen.
  EXPECT_EQ(
      run(source, {[](ScriptedPlatform& p) { p.key(bios_key::ESC); }, [](ScriptedPlatform& p) { p.wake(); },
                   [&](ScriptedPlatform& p) {
                     // The build has already run before F1 is pressed, but the host's F10 line is
                     // still on the screen: a change does not open the window by itself.
                     EXPECT_EQ(source.builds, 2);
                     EXPECT_NE(p.row_text(24).find("F10"), std::string::npos) << p.screen_text();
                     p.key(bios_key::F1);
                   },
                   [&](ScriptedPlatform& p) {
                     EXPECT_EQ(text_row(4), "Rebuilt") << p.screen_text();
                     p.keys({bios_key::ESC, bios_key::F10});
                   }}),
      tqview::EXIT_AFTER_QUIT);
}

TEST_F(LiveViewTest, AStartPageOpensThereAndEscEndsTheRun) {
  struct Case {
    const char* name;
    std::uint16_t start;
    std::string first_row;
  };
  for (const Case& c : {Case{"a page of the file", 1, "Line 0"}, Case{"past the last: the last", 9, "Line 0"},
                        Case{"the first", 0, "Welcome"}}) {
    SCOPED_TRACE(c.name);
    QueuedSource source(true);
    source.then({compile(two_pages("Thirty")), ""});
    // Has to be set before run, as the viewer needs it when it opens the window.
    viewer.start_page = c.start;
    EXPECT_EQ(run(source, {[&](ScriptedPlatform& p) {
                    EXPECT_EQ(text_row(4), c.first_row) << p.screen_text();
                    p.key(bios_key::ESC);  // no F10: the run ends with the window
                  }}),
              tqview::EXIT_AFTER_QUIT);
  }
}

// With a start page the run belongs to the window alone, so closing the box ends it even though
// the source is watched. Without one, the same broken build leads to the host screen and can still
// be mended.
TEST_F(LiveViewTest, WithAStartPageABrokenFirstBuildEndsTheRunAfterTheBox) {
  QueuedSource source(true);
  source.then({{}, kProblem});
  viewer.start_page = 1;
  EXPECT_EQ(run(source, {[&](ScriptedPlatform& p) {
                  EXPECT_TRUE(box_shown()) << p.screen_text();
                  p.key(bios_key::ESC);
                }}),
            tqview::EXIT_AFTER_LOAD_FAILURE);
}

TEST_F(LiveViewTest, AChangeWhileThePageListIsOpenWaitsForTheWindow) {
  QueuedSource source(true);
  source.then({compile(two_pages("Thirty")), ""});
  source.then({compile(page("Contents", "Rebuilt")), ""});
  // The key i opens the page list over the help window.
  EXPECT_EQ(run(source, {[](ScriptedPlatform& p) { p.key(bios_key::ascii('i')); },
                         [&](ScriptedPlatform& p) {
                           p.wake();  // taken by no one while the list is open
                           p.hold(3);
                         },
                         [&](ScriptedPlatform& p) {
                           // The wake has not been lost or acted on: the count is still 1 here and
                           // becomes 2 once the list has closed and the window waits for input
                           // again.
                           EXPECT_EQ(source.builds, 1);
                           p.key(bios_key::ESC);  // the list closes; the window takes the wake
                         },
                         [&](ScriptedPlatform& p) {
                           EXPECT_EQ(source.builds, 2);
                           EXPECT_EQ(text_row(4), "Rebuilt") << p.screen_text();
                           p.keys({bios_key::ESC, bios_key::F10});
                         }}),
            tqview::EXIT_AFTER_QUIT);
}

TEST_F(LiveViewTest, AWakeWithoutAChangeBuildsNothingAndKeepsTheBoxUp) {
  QueuedSource source(true);
  source.then({compile(two_pages("Thirty")), ""});
  source.then({{}, kProblem});
  source.then({compile(two_pages("Mended")), ""});
  // Two quiet wakes alternate with two real ones, first over the help and then over the box, so
  // the builds go 1, 1, 2, 2, 3.
  EXPECT_EQ(run(source, {[&](ScriptedPlatform& p) {
                           source.quiet_wakes = 1;  // another file of the folder
                           p.wake();
                         },
                         [&](ScriptedPlatform& p) {
                           EXPECT_EQ(source.builds, 1);
                           EXPECT_EQ(text_row(4), "Welcome") << p.screen_text();
                           p.wake();  // a broken save
                         },
                         [&](ScriptedPlatform& p) {
                           // In a lambda a failed ASSERT leaves this stage only; the script goes
                           // on with the next one.
                           ASSERT_TRUE(box_shown()) << p.screen_text();
                           source.quiet_wakes = 1;
                           p.wake();
                         },
                         [&](ScriptedPlatform& p) {
                           // A quiet wake must not close the box, since the problem it names is
                           // still there.
                           EXPECT_TRUE(box_shown()) << p.screen_text();
                           EXPECT_EQ(source.builds, 2);
                           p.wake();  // the mended save
                         },
                         [&](ScriptedPlatform& p) {
                           EXPECT_FALSE(box_shown()) << p.screen_text();
                           EXPECT_EQ(source.builds, 3);
                           p.keys({bios_key::ESC, bios_key::F10});
                         }}),
            tqview::EXIT_AFTER_QUIT);
}

}  // namespace
