// tqview --watch in tmux: the author edits a help text while the viewer
// shows it; each save appears on the page that was on show, a broken save
// shows the message box and the mended save the page again, whether the
// editor writes in place, saves by rename, or the file is gone for a while.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/shell_command.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string help_text(const std::string& second_page_line) {
  return "\\#Contents\nWelcome to the preview.\nSee [[Details]].\n\\page\n\\#Details\n" + second_page_line +
         "\n";
}

class LiveViewE2e : public testing::Test {
 protected:
  void SetUp() override {
    if (run_command("tmux -V >/dev/null 2>&1; echo $?").output != "0\n")
      GTEST_SKIP() << "tmux is not installed";
    char templ[] = "/tmp/tq-live-view-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    name_ = dir_ + "/x.tqt";
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  void write_in_place(const std::string& text) { std::ofstream(name_, std::ios::binary) << text; }
  // As editors save: a new file, renamed over the old.
  void save_by_rename(const std::string& text) {
    std::ofstream(name_ + ".new", std::ios::binary) << text;
    ASSERT_EQ(std::rename((name_ + ".new").c_str(), name_.c_str()), 0);
  }

  // Waits up to five seconds for the screen to hold the text.
  testing::AssertionResult shows(TmuxSession& t, const std::string& text) {
    std::string last;
    for (int i = 0; i < 250; ++i) {
      last = t.capture();
      if (last.find(text) != std::string::npos) return testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return testing::AssertionFailure() << "no \"" << text << "\" on the screen:\n" << last;
  }

  std::string dir_;
  std::string name_;
};

TEST_F(LiveViewE2e, EachSaveIsShownOnThePageOnShow) {
  write_in_place(help_text("The first draft."));
  TmuxSession t("tq-live-view-e2e-", "cd " + shell_quoted(dir_) + " && " + shell_quoted(TQVIEW_PATH) +
                                         " --watch x.tqt; echo viewer ended $?; sleep 60");
  // The help window is open at once, without F1.
  ASSERT_TRUE(shows(t, "Welcome to the preview."));
  t.keys("C-PageUp");  // the page after
  ASSERT_TRUE(shows(t, "The first draft."));

  save_by_rename(help_text("The second draft."));
  ASSERT_TRUE(shows(t, "The second draft."));
  EXPECT_NE(t.capture().find("Details"), std::string::npos);  // still the second page's title

  // A link to a page that is not there: the box names the file, line and
  // column of the first error.
  write_in_place(help_text("See [[Nowhere]]."));
  ASSERT_TRUE(shows(t, "ERROR"));
  EXPECT_TRUE(shows(t, "x.tqt:6:5:"));

  write_in_place(help_text("The mended draft."));
  ASSERT_TRUE(shows(t, "The mended draft."));
  EXPECT_EQ(t.capture().find("ERROR"), std::string::npos);

  // Gone, then back under the same name.
  ASSERT_EQ(std::remove(name_.c_str()), 0);
  ASSERT_TRUE(shows(t, "ERROR"));
  EXPECT_TRUE(shows(t, "x.tqt: "));
  save_by_rename(help_text("Back again."));
  ASSERT_TRUE(shows(t, "Back again."));

  t.keys("Escape");
  ASSERT_TRUE(shows(t, "F10"));
  t.keys("F10");
  EXPECT_TRUE(shows(t, "viewer ended 0"));
}

TEST_F(LiveViewE2e, WithoutWatchABrokenFileShowsItsProblemAndEnds) {
  write_in_place("\\#Contents\nSee [[Nowhere]].\n");
  TmuxSession t("tq-live-view-e2e-", "cd " + shell_quoted(dir_) + " && " + shell_quoted(TQVIEW_PATH) +
                                         " x.tqt; echo viewer ended $?; sleep 60");
  ASSERT_TRUE(shows(t, "ERROR"));
  EXPECT_TRUE(shows(t, "x.tqt:2:5: link"));
  t.keys("Enter");
  EXPECT_TRUE(shows(t, "viewer ended 1"));
}

}  // namespace
