// tqview's command line: the file, --page and --title, and the start page
// they name in a loaded help file.
#include "viewer/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/compile_help_source.h"

namespace {

// Builds the argument array that a main function would get. The strings are static because the
// array holds pointers into them, and a result could still refer to those characters after the
// return; a second call replaces them, so a result is checked before the next one is read.
tqview::CommandLine read(std::vector<std::string> args) {
  static std::vector<std::string> kept;  // argv points into it until the next call
  kept = std::move(args);
  // The program name goes in before any pointer is taken, since inserting at the front moves the
  // strings and would leave earlier pointers stale.
  kept.insert(kept.begin(), "tqview");
  std::vector<char*> argv;
  for (std::string& a : kept) argv.push_back(a.data());
  // The closing null is not counted: "help.hlp" alone gives a count of 2 and an array of three
  // pointers.
  argv.push_back(nullptr);
  return tqview::read_command_line(static_cast<int>(kept.size()), argv.data());
}

TEST(CommandLine, FileAndStartPage) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    long page;          // -1: none
    std::string title;  // as the PC characters
    std::string error;  // the start of the error, empty for none
    bool watch = false;
  } cases[] = {
      {{"--watch", "help.tqt"}, "help.tqt", -1, "", "", true},
      {{"help.tqt", "--watch", "--page", "2"}, "help.tqt", 2, "", "", true},
      {{"help.tqt", "--", "--watch"}, "", -1, "", "one help file only"},
      {{"--watch"}, "", -1, "", "no help file named"},
      {{"help.hlp"}, "help.hlp", -1, "", ""},
      {{"-odd.hlp"}, "-odd.hlp", -1, "", ""},
      {{"help.hlp", "--page", "3"}, "help.hlp", 3, "", ""},
      {{"--page", "0", "help.hlp"}, "help.hlp", 0, "", ""},
      {{"help.hlp", "--title", "Street field"}, "help.hlp", -1, "Street field", ""},
      {{"help.hlp", "--title", "\xC3\x89tats"}, "help.hlp", -1, "\x90tats", ""},  // É in UTF-8
      {{"help.hlp", "--title", "\x90tats"}, "help.hlp", -1, "\x90tats", ""},      // not UTF-8: as given
      {{"help.hlp", "--", "--page"}, "", -1, "", "one help file only"},
      {{"help.hlp", "--page"}, "", -1, "", "--page needs a page number"},
      {{"help.hlp", "--page", "-1"},
       "",
       -1,
       "",
       "--page needs a page number (0 is the first page), not '-1'"},
      {{"help.hlp", "--page", "2x"},
       "",
       -1,
       "",
       "--page needs a page number (0 is the first page), not '2x'"},
      {{"help.hlp", "--title"}, "", -1, "", "--title needs a page title"},
      {{"help.hlp", "--page", "1", "--title", "A"}, "", -1, "", "--page or --title, once"},
      {{"help.hlp", "--pages", "1"}, "", -1, "", "unknown option '--pages'"},
      {{"help.hlp", "-p"}, "", -1, "", "unknown option '-p'"},
      {{"a.hlp", "b.hlp"}, "", -1, "", "one help file only, not also 'b.hlp'"},
      {{"--page", "1"}, "", -1, "", "no help file named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    tqview::CommandLine line = read(c.args);
    // A search from the end limited to position 0 matches only a prefix, so a row may give just
    // the start of a message. An empty expectation matches any text, which is why the next check
    // compares emptiness as well.
    EXPECT_EQ(line.error.rfind(c.error, 0), 0u) << line.error;
    EXPECT_EQ(line.error.empty(), c.error.empty()) << line.error;
    // A row that expects an error says nothing about the other fields; its empty file and -1 are
    // fillers.
    if (!c.error.empty()) continue;
    EXPECT_EQ(line.file, c.file);
    // Page 0 is a real page, so only a negative number stands for no page.
    EXPECT_EQ(line.page.has_value(), c.page >= 0);
    if (line.page) {
      EXPECT_EQ(*line.page, static_cast<unsigned long>(c.page));
    }
    EXPECT_EQ(line.title.value_or(""), c.title);
    EXPECT_EQ(line.watch, c.watch);
  }
}

// Titles are matched as PC characters: the two UTF-8 bytes C3 89 on the command line have to find
// the single byte 90 in the file.
TEST(CommandLine, StartPageInTheLoadedFile) {
  ScratchDir dir;
  // Each form feed ends a page, giving pages 0 to 3. Pages 0 and 2 share the title "One", so
  // asking for it shows that the first match wins.
  std::vector<std::uint8_t> bytes =
      compile_help_source("\\#One\nfirst\f\\#Two\nsecond\f\\#One\nagain\f\\#\x90tats\nlast\f");
  write_file_bytes("help.hlp", std::string(bytes.begin(), bytes.end()));
  tqview::HelpFile file;
  ASSERT_EQ(file.open_help_file("help.hlp"), tqview::LOAD_OK);
  struct Case {
    std::vector<std::string> args;
    int page;  // -1: refused
    // Only the start is compared. The page number of twenty digits is beyond 64 bits, so its row
    // leaves open how the message prints it.
    std::string error;
  } cases[] = {
      {{"help.hlp"}, 0, ""},
      {{"help.hlp", "--page", "3"}, 3, ""},
      {{"help.hlp", "--page", "4"}, -1, "there is no page 4 in help.hlp (its pages are 0 to 3)"},
      {{"help.hlp", "--page", "99999999999999999999"}, -1, "there is no page"},
      {{"help.hlp", "--title", "One"}, 0, ""},
      {{"help.hlp", "--title", "Two"}, 1, ""},
      {{"help.hlp", "--title", "\xC3\x89tats"}, 3, ""},
      {{"help.hlp", "--title", "two"}, -1, "no page of help.hlp is titled 'two'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    tqview::CommandLine line = read(c.args);
    std::string error;
    std::optional<std::uint16_t> page = tqview::start_page(line, file, &error);
    EXPECT_EQ(page.has_value(), c.page >= 0) << error;
    if (page) {
      EXPECT_EQ(*page, c.page);
    }
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

}  // namespace
