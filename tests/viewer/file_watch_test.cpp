// tqview's watch of a file by its name, and the message box's form of a
// build's problem.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/compile_help_source.h"
#include "tqview/file_watch.h"
#include "tqview/live_source.h"

namespace {

namespace fs = std::filesystem;

// Whether the descriptor becomes readable within a second, and then the
// watch's answer.
bool changed(tqview::FileWatch& watch) {
  struct pollfd fd {
    watch.descriptor(), POLLIN, 0
  };
  // A timeout (0) and a failed poll (-1) both count as no change, so a case that expects silence
  // may use up the whole second.
  if (poll(&fd, 1, 1000) <= 0) return false;
  return watch.take_change();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// caller goes on; an existing file is emptied first.
void write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

TEST(FileWatch, FollowsTheNameThroughEveryWayOfSavingAndNothingElse) {
  ScratchDir dir;
  fs::create_directories("elsewhere");
  write("x.tqt", "one");
  write("elsewhere/target.tqt", "t");
  fs::create_symlink("elsewhere/target.tqt", "link.tqt");
  struct Case {
    const char* name;
    const char* watched;
    std::function<void()> act;
    bool counts;
  };
  // The order matters, as each case starts from the files the one before left: "made again" needs
  // the deletion, and after "renamed away" the other.tqt cases watch a name that no file has.
  const Case cases[] = {
      {"written in place", "x.tqt", [] { write("x.tqt", "two"); }, true},
      {"saved by a rename", "x.tqt",
       [] {
         // The watched name gets a different file here; x.tqt itself is never written to.
         write("x.tqt.new", "three");
         fs::rename("x.tqt.new", "x.tqt");
       },
       true},
      {"deleted", "x.tqt", [] { fs::remove("x.tqt"); }, true},
      {"made again", "x.tqt", [] { write("x.tqt", "four"); }, true},
      {"renamed away", "x.tqt", [] { fs::rename("x.tqt", "y.tqt"); }, true},
      {"another file of the folder written", "x.tqt", [] { write("other.tqt", "o"); }, false},
      {"another file of the folder, written again", "x.tqt", [] { write("other.tqt", "p"); }, false},
      {"a file in another folder, through the link", "link.tqt", [] { write("elsewhere/target.tqt", "u"); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new watch for each case, begun before the act, keeps changes of earlier cases out of the
    // answer.
    tqview::FileWatch watch;
    ASSERT_TRUE(watch.watch(c.watched));
    c.act();
    EXPECT_EQ(changed(watch), c.counts);
    // Asked without a poll first, so this must return at once even with nothing waiting.
    EXPECT_FALSE(watch.take_change());  // taken once
  }
}

TEST(FileWatch, AFolderThatIsNotThereIsRefused) {
  ScratchDir dir;
  tqview::FileWatch watch;
  EXPECT_FALSE(watch.watch("no-such-folder/x.tqt"));
  EXPECT_EQ(watch.descriptor(), -1);
  EXPECT_FALSE(watch.take_change());
}

TEST(MessageBoxText, IsInThePcCharacterSetWithoutMarks) {
  struct Case {
    std::string utf8;
    std::string shown;
  };
  const Case cases[] = {
      {"x.tqt:2:5: link \"Caf\u00e9\" leads to no page", "x.tqt:2:5: link \"Caf\x82\" leads to no page"},
      {"a ~ would be a mark", "a - would be a mark"},
      {"\u201cquoted\u201d \u0142", "\"quoted\" ?"},
      {"cut \xC3", "cut ?"},
  };
  for (const Case& c : cases) EXPECT_EQ(tqview::message_box_text(c.utf8), c.shown) << c.utf8;
}

}  // namespace
