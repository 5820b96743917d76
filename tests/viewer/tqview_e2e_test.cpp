// The real tqview in a real terminal: tmux runs it on the bundled example,
// compiled by the real tqc, and the tests type keys and click.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "format/help_file_reader.h"
#include "format/page_text_reader.h"
#include "tests/support/process_time.h"
#include "tests/support/shell_command.h"
#include "tests/support/tmux_session.h"
#include "tq_version.h"

namespace {

namespace fs = std::filesystem;

// A page line as the text area shows it, with every character outside
// printable ASCII as '?'.
std::string shown(std::span<const std::uint8_t> text, int line) {
  std::string s;
  std::optional<std::size_t> start = page_line_start(text, line);
  if (!start) return s;
  PageTextReader reader(text, *start);
  for (PageItem item = reader.next(); item.token != PageToken::line_end && item.token != PageToken::page_end;
       item = reader.next()) {
    if (item.token == PageToken::space_run)
      s.append(item.value, ' ');
    else if (item.token == PageToken::glyph)
      s += '?';
    else if (item.token == PageToken::character)
      s += item.value < 0x7F ? static_cast<char>(item.value) : '?';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A link of a page text: its line, its first cell (from 1) and its text.
struct PageLink {
  int line;
  int cell;
  std::string text;
};

// The links of a page text in their order, with the characters of each up
// to the next code.
std::vector<PageLink> page_links(std::span<const std::uint8_t> text) {
  std::vector<PageLink> links;
  PageLink* open = nullptr;
  int line = 0, cell = 0;
  PageTextReader reader(text);
  for (PageItem item = reader.next(); item.token != PageToken::page_end; item = reader.next()) {
    if (item.token == PageToken::character && open != nullptr) open->text += static_cast<char>(item.value);
    if (item.token != PageToken::character) open = nullptr;
    if (item.token == PageToken::style_code && (item.value == PT_LINK1_ON || item.value == PT_LINK2_ON))
      open = &links.emplace_back(PageLink{line, cell + 1, ""});
    if (item.token == PageToken::line_end) line += 1, cell = 0;
    cell += item.columns();
  }
  return links;
}

// The help file of the bundled example, read back for what the tests expect.
struct Example {
  std::vector<std::uint8_t> bytes;
  HelpFileLayout layout;
  const PageEntry* entry(int n) const { return &layout.index.at(static_cast<std::size_t>(n)); }
  int page_count() const { return layout.header.page_count; }
  std::string title(int n) const { return field_text(entry(n)->title); }
  std::span<const std::uint8_t> text(int n) const { return page_text_in_file(bytes, *entry(n)); }
  std::string line(int n, int l) const { return shown(text(n), l); }
  // The first link of a page: its line, its first cell (from 1), its text.
  bool first_link(int n, int* line, int* cell, std::string* text) const {
    std::vector<PageLink> links = page_links(this->text(n));
    if (links.empty()) return false;
    *line = links[0].line;
    *cell = links[0].cell;
    *text = links[0].text;
    return true;
  }
  // A link of a page by its text: its line and its first cell (from 1).
  bool link_to(int n, const std::string& text, int* line, int* cell) const {
    for (const PageLink& link : page_links(this->text(n))) {
      if (link.text != text) continue;
      *line = link.line;
      *cell = link.cell;
      return true;
    }
    return false;
  }
  int page_titled(const std::string& title) const {
    for (int i = 0; i < page_count(); ++i)
      if (this->title(i) == title) return i;
    return -1;
  }
};

// One tmux server of its own with one 80 x 25 window running a command.
class Tmux : public TmuxSession {
 public:
  explicit Tmux(const std::string& command) : TmuxSession("tqview-e2e-", command) {}
};

bool row_has(const std::vector<std::string>& rows, int row, const std::string& text) {
  return rows[row].find(text) != std::string::npos;
}
// The text area's part of a row, columns 11 to 69.
std::string text_area(const std::vector<std::string>& rows, int row) {
  std::string s = rows[row].size() > 11 ? rows[row].substr(11, 59) : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class TqviewE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run_command("tmux -V >/dev/null 2>&1; echo $?").output != "0\n")
      GTEST_SKIP() << "tmux is not installed";
    char templ[] = "/tmp/tqview-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    fs::copy_file(EXAMPLE_SOURCE, dir_ + "/tqview.src");
    CommandResult made = run_command("cd " + shell_quoted(dir_) + " && " + shell_quoted(TQC_PATH) +
                                     " -h tqview.src tqview.hlp 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    std::ifstream in(dir_ + "/tqview.hlp", std::ios::binary);
    example_.bytes.assign(std::istreambuf_iterator<char>(in), {});
    example_.layout = read_help_layout(example_.bytes);
    ASSERT_GT(example_.bytes.size(), HELP_HEADER_SIZE);
    ASSERT_GE(example_.page_count(), 2);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  // The shell line the window runs: a marker, the viewer, its exit status.
  // The environment is set for the viewer alone (the locale decides its
  // character set).
  std::string viewer_command(const std::string& environment = "LC_ALL=C.UTF-8") const {
    return "printf 'before-marker\\n'; env " + environment + " " + shell_quoted(TQVIEW_PATH) + " " +
           shell_quoted(dir_ + "/tqview.hlp") + "; echo exit-status=$?; sleep 60";
  }
  testing::AssertionResult host_screen(Tmux& t) {
    return t.wait_for("the host screen", [](const auto& rows) {
      return row_has(rows, 24, " Press F1 to get started        F10 to quit program. . .") && rows[2].empty();
    });
  }
  testing::AssertionResult showing(Tmux& t, int page) {
    std::string title = example_.title(page), first = example_.line(page, 0);
    return t.wait_for("page " + std::to_string(page) + ", " + title, [&](const auto& rows) {
      return rows[2].substr(0, std::min<std::size_t>(rows[2].size(), 42)).find(title) == 10 &&
             text_area(rows, 4) == first && row_has(rows, 24, "ESCape End Help   ALT+F1 Previous Page");
    });
  }

  // The page with the most lines, opened from the contents by a click on
  // its link; -1 when that fails.
  int open_long_page(Tmux& t) {
    int longest = 0;
    for (int i = 1; i < example_.page_count(); ++i)
      if (example_.entry(i)->lines > example_.entry(longest)->lines) longest = i;
    EXPECT_GE(example_.entry(longest)->lines, 40);
    int line = 0, cell = 0;
    EXPECT_TRUE(example_.link_to(0, example_.title(longest), &line, &cell));
    EXPECT_LT(line, 16);
    EXPECT_TRUE(host_screen(t));
    t.keys("F1");
    EXPECT_TRUE(showing(t, 0));
    std::string at = std::to_string(10 + cell + 1) + ";" + std::to_string(4 + line + 1);
    t.literal("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
    if (!showing(t, longest) || testing::Test::HasFailure()) return -1;
    return longest;
  }
  // The text area shows the page from that line, every row of it, and the
  // arrows' column its four arrows (the terminal's own scrolls moved
  // nothing out of place).
  testing::AssertionResult showing_from(Tmux& t, int page, int top) {
    return t.wait_for("line " + std::to_string(top) + " on top", [&](const auto& rows) {
      for (int r = 0; r < 16; ++r)
        if (text_area(rows, 4 + r) != example_.line(page, top + r)) return false;
      for (int r = 3; r <= 20; ++r) {
        char arrow = rows[r].size() > 70 ? rows[r][70] : ' ';
        if (arrow != (r <= 6 ? '?' : ' ')) return false;
      }
      return true;
    });
  }

  std::string dir_;
  Example example_;
};

TEST_F(TqviewE2e, KeysThroughTheExampleAndTheTerminalGivenBack) {
  Tmux t(viewer_command());
  ASSERT_TRUE(host_screen(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));

  // PgDn: the page's last line comes to the bottom row when it is near.
  int last = example_.entry(0)->lines - 1;
  int top = last <= 16 ? 0 : last >= 32 ? 16 : last - 15;
  t.keys("PgDn");
  ASSERT_TRUE(t.wait_for("line " + std::to_string(top) + " on top",
                         [&](const auto& rows) { return text_area(rows, 4) == example_.line(0, top); }));
  t.keys("PgUp");
  ASSERT_TRUE(showing(t, 0));

  // The cursor onto the first link and Enter.
  int line = 0, cell = 0;
  std::string link;
  ASSERT_TRUE(example_.first_link(0, &line, &cell, &link));
  int target = example_.page_titled(link);
  ASSERT_GT(target, 0) << "the first link of page 0 names no other page: " << link;
  ASSERT_LT(line, 16);
  for (int i = 0; i < line; ++i) t.keys("Down");
  for (int i = 1; i < cell; ++i) t.keys("Right");
  t.keys("Enter");
  ASSERT_TRUE(showing(t, target));

  t.keys("M-F1");  // Alt+F1
  ASSERT_TRUE(showing(t, 0));
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the shell's screen back", [](const auto& rows) {
    return rows[0] == "before-marker" && rows[1] == "exit-status=0";
  }));
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}"), "0 1 0 0");
}

TEST_F(TqviewE2e, TabThenEnterFollowsTheSecondLink) {
  std::vector<PageLink> links = page_links(example_.text(0));
  ASSERT_GE(links.size(), 2u);
  int target = example_.page_titled(links[1].text);
  ASSERT_GT(target, 0) << "the second link of page 0 names no other page: " << links[1].text;
  Tmux t(viewer_command());
  ASSERT_TRUE(host_screen(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));
  t.keys("Tab");
  t.keys("Tab");
  ASSERT_TRUE(t.wait_for("the cursor on the second link", [&](const auto&) {
    return t.display("#{cursor_x} #{cursor_y}") ==
           std::to_string(10 + links[1].cell) + " " + std::to_string(4 + links[1].line);
  }));
  t.keys("Enter");
  ASSERT_TRUE(showing(t, target));
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

TEST_F(TqviewE2e, ASearchLandsOnThePageThreePagesOnWithTheCursorOnTheMatch) {
  // A text the example holds first on page 3, on a line within the window.
  const std::string word = "next 16";
  int found_page = -1, found_line = -1, found_col = -1;
  for (int n = 0; n < example_.page_count() && found_page < 0; ++n)
    for (int l = 0; l < example_.entry(n)->lines && found_page < 0; ++l) {
      std::size_t at = example_.line(n, l).find(word);
      if (at != std::string::npos) found_page = n, found_line = l, found_col = 11 + static_cast<int>(at);
    }
  ASSERT_EQ(found_page, 3) << "the example no longer holds \"" << word << "\" first on page 3";
  ASSERT_LT(found_line, 16);
  Tmux t(viewer_command());
  ASSERT_TRUE(host_screen(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));
  t.literal("/");
  ASSERT_TRUE(t.wait_for("the prompt", [](const auto& rows) { return rows[24] == "Find:"; }));
  t.literal("NEXT 16");  // case does not count
  ASSERT_TRUE(t.wait_for("the text typed", [](const auto& rows) { return rows[24] == "Find: NEXT 16"; }));
  t.keys("Enter");
  ASSERT_TRUE(showing(t, found_page));
  ASSERT_TRUE(t.wait_for("the cursor on the match", [&](const auto&) {
    return t.display("#{cursor_x} #{cursor_y}") ==
           std::to_string(found_col) + " " + std::to_string(4 + found_line);
  }));
  t.keys("M-F1");  // Alt+F1: the search changed page
  ASSERT_TRUE(showing(t, 0));
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

TEST_F(TqviewE2e, NotFoundIsShownForAMomentAndThenTheStatusRowComesBack) {
  Tmux t(viewer_command());
  ASSERT_TRUE(host_screen(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));
  t.literal("/");
  ASSERT_TRUE(t.wait_for("the prompt", [](const auto& rows) { return rows[24] == "Find:"; }));
  t.literal("zqzq");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("the message", [](const auto& rows) { return rows[24] == "Not found: zqzq"; }));
  // With no key pressed, the message goes by itself and nothing else moved.
  ASSERT_TRUE(showing(t, 0));
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
}

TEST_F(TqviewE2e, ThePageListNarrowedByTypingShowsThePageChosen) {
  int target = example_.page_titled("Leaving help");
  ASSERT_GT(target, 0);
  Tmux t(viewer_command());
  ASSERT_TRUE(host_screen(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));
  t.literal("i");
  ASSERT_TRUE(t.wait_for("the page list", [&](const auto& rows) {
    return row_has(rows, 3, "Pages") && row_has(rows, 4, example_.title(0)) &&
           row_has(rows, 5, example_.title(1));
  }));
  t.literal("leav");
  ASSERT_TRUE(t.wait_for("the list narrowed", [](const auto& rows) {
    return row_has(rows, 4, "Leaving help") && rows[5].size() > 57 &&
           rows[5].substr(23, 34) == std::string(34, ' ') && row_has(rows, 21, " leav ");
  }));
  t.keys("Enter");
  ASSERT_TRUE(showing(t, target));
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

TEST_F(TqviewE2e, AClickOnALinkFollowsIt) {
  Tmux t(viewer_command());
  ASSERT_TRUE(host_screen(t));
  // A click on the status line's F1, then one on the first link, both as
  // the terminal reports them (columns and rows from 1).
  t.literal("\x1b[<0;8;25M\x1b[<0;8;25m");
  ASSERT_TRUE(showing(t, 0));
  int line = 0, cell = 0;
  std::string link;
  ASSERT_TRUE(example_.first_link(0, &line, &cell, &link));
  int target = example_.page_titled(link);
  ASSERT_GT(target, 0);
  std::string at = std::to_string(10 + cell + 1) + ";" + std::to_string(4 + line + 1);
  t.literal("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
  ASSERT_TRUE(showing(t, target));
  t.literal("\x1b[<2;40;12M\x1b[<2;40;12m");  // a right click closes the window
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

// The example's long page, reached by a click on its link in the contents,
// moves as its own text says: PgDn to the end, PgUp back to the top.
TEST_F(TqviewE2e, TheLongPageScrollsAsItSays) {
  Tmux t(viewer_command());
  int longest = open_long_page(t);
  ASSERT_GE(longest, 0);
  int last = example_.entry(longest)->lines - 1;

  auto top_is = [&](int top) { return showing_from(t, longest, top); };
  std::vector<int> down, up;
  for (int top = 0; top + 16 < last;) down.push_back(top = last - top >= 32 ? top + 16 : last - 15);
  for (int top = down.back(); top > 0;) up.push_back(top = top < 16 ? 0 : top - 16);
  for (int top : down) {
    t.keys("PgDn");
    ASSERT_TRUE(top_is(top));
  }
  EXPECT_EQ(text_area(t.screen(), 19), example_.line(longest, last)) << "the last line on the bottom row";
  for (int top : up) {
    t.keys("PgUp");
    ASSERT_TRUE(top_is(top));
  }
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

// A quick click (a tap, a click over a slow link) brings the press and the
// release in one piece: the arrow still makes one step. The wheel scrolls
// three lines a step.
TEST_F(TqviewE2e, QuickClicksOnTheArrowsAndTheWheel) {
  Tmux t(viewer_command());
  int page = open_long_page(t);
  ASSERT_GE(page, 0);
  t.literal("\x1b[<0;71;7M\x1b[<0;71;7m");  // the arrow that moves the text up by a line
  ASSERT_TRUE(showing_from(t, page, 1));
  t.literal("\x1b[<0;71;6M\x1b[<0;71;6m");  // the next 16 lines
  ASSERT_TRUE(showing_from(t, page, 17));
  t.literal("\x1b[<0;71;4M\x1b[<0;71;4m");  // the text down by a line
  ASSERT_TRUE(showing_from(t, page, 16));
  t.literal("\x1b[<0;71;5M\x1b[<0;71;5m");  // the previous 16 lines
  ASSERT_TRUE(showing_from(t, page, 0));
  t.literal("\x1b[<65;40;12M\x1b[<65;40;12M");  // the wheel two steps down
  ASSERT_TRUE(showing_from(t, page, 6));
  t.literal("\x1b[<64;40;12M");
  ASSERT_TRUE(showing_from(t, page, 3));
  // Nothing more came of any of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(showing_from(t, page, 3));
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

// Keys typed ahead in one piece all arrive, in order, and the screen shows
// where they lead.
TEST_F(TqviewE2e, KeysTypedAheadAllArriveInOrder) {
  Tmux t(viewer_command());
  int page = open_long_page(t);
  ASSERT_GE(page, 0);
  int last = example_.entry(page)->lines - 1;
  std::string keys;
  for (int i = 0; i < 10; ++i) keys += "\x1b[6~";  // PgDn to the end
  for (int i = 0; i < 20; ++i) keys += "\x1b[B";   // Down to the last line and beyond
  keys += "\x1b[A\x1b[A";                          // Up twice
  t.literal(keys);
  ASSERT_TRUE(showing_from(t, page, last - 15));
  ASSERT_TRUE(t.wait_for("the cursor two rows above the bottom",
                         [&](const auto&) { return t.display("#{cursor_y}") == "17"; }));
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

// In a pane larger than 80 x 25, clicks beyond the PC screen do nothing:
// not below "F10" on the host screen, not below "ESCape" or "ALT+F1" in
// the help window.
TEST_F(TqviewE2e, ClicksBeyondTheScreenOfALargerPaneDoNothing) {
  Tmux t(viewer_command());
  t.resize(100, 40);
  ASSERT_TRUE(host_screen(t));
  t.literal("\x1b[<0;34;30M\x1b[<0;34;30m\x1b[<0;34;26M\x1b[<0;34;26m\x1b[<0;90;25M\x1b[<0;90;25m");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(host_screen(t)) << "the viewer is still there";
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));
  t.keys("Down");
  t.literal("\x1b[<0;36;26M\x1b[<0;36;26m\x1b[<0;54;33M\x1b[<0;54;33m\x1b[<2;95;12M\x1b[<2;95;12m");
  t.literal("\x1b[<1;40;40M\x1b[<1;40;40m\x1b[<0;71;30M\x1b[<0;71;30m");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(showing(t, 0)) << "the window is still open on its page";
  EXPECT_EQ(t.display("#{cursor_y}"), "5") << "the cursor where Down put it";
  t.literal("\x1b[<0;36;25M\x1b[<0;36;25m");  // "ESCape" on the screen's own last row
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

TEST_F(TqviewE2e, HoldingAnArrowWithNothingToScrollUsesLittleProcessorTime) {
  Tmux t(viewer_command());
  ASSERT_TRUE(host_screen(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));
  std::string pid = run_command("pgrep -x -P " + t.display("#{pane_pid}") + " tqview").output;
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  ASSERT_FALSE(pid.empty()) << "no tqview process below the pane";

  // The line arrow at the top of a page that is shown from its first line:
  // held, it has nothing to do.
  t.literal("\x1b[<0;71;4M");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  double before = process_cpu_seconds(std::stoi(pid));
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  double used = process_cpu_seconds(std::stoi(pid)) - before;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.literal("\x1b[<0;71;4m");
  EXPECT_LT(used / seconds, 0.10) << used << " s of processor time in " << seconds << " s";
  ASSERT_TRUE(showing(t, 0));
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

// In the C locale every character is ASCII: the window's rows keep their
// 80 columns and the arrows read ^ ^ v v.
TEST_F(TqviewE2e, TheCLocaleKeepsEveryRowAt80Columns) {
  Tmux t(viewer_command("LC_ALL=C"));
  ASSERT_TRUE(host_screen(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));
  CaptureOptions whole;
  whole.trailing_spaces = true;
  std::string raw = t.capture(whole);
  for (unsigned char b : raw) ASSERT_LT(b, 0x80);
  std::vector<std::string> rows;
  std::stringstream lines(raw);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_GE(rows.size(), 25u);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(rows[r].size(), 80u) << r;
  EXPECT_EQ(std::string() + rows[3][70] + rows[4][70] + rows[5][70] + rows[6][70], "^^vv");
  EXPECT_EQ(rows[24].substr(0, 6), " ^v<> ");
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

// NO_COLOR: the reading scheme, with no colour at all.
TEST_F(TqviewE2e, NoColorGivesTheReadingScheme) {
  Tmux t(viewer_command("LC_ALL=C.UTF-8 NO_COLOR=1"));
  ASSERT_TRUE(host_screen(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));
  CaptureOptions options;
  options.attributes = true;
  std::string coloured = t.capture(options);
  for (int colour : {30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47})
    EXPECT_EQ(coloured.find("\x1b[" + std::to_string(colour) + "m"), std::string::npos) << colour;
  std::vector<std::string> rows = t.screen();
  EXPECT_EQ(rows[2].substr(0, 8), "       ?") << "the frame's corner";
  EXPECT_EQ(rows[3][7], '?') << "the frame's side";
  // The title in reverse video, the status line's highlights too.
  std::string title = example_.title(0);
  EXPECT_NE(coloured.find("\x1b[7m" + title), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[7mESCape"), std::string::npos);
  t.keys("Escape");
  ASSERT_TRUE(host_screen(t));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[1] == "exit-status=0"; }));
}

// Too small: keys do nothing unseen, the screen comes back as it was, and
// F10 still ends the viewer.
TEST_F(TqviewE2e, ATooSmallTerminalIgnoresKeysButF10) {
  Tmux t(viewer_command());
  ASSERT_TRUE(host_screen(t));
  t.resize(70, 20);
  ASSERT_TRUE(t.wait_for("the notice", [](const auto& rows) {
    return rows[0] == "Make the terminal at least 80 x 25, or press F10 to quit";
  }));
  t.keys("F1");
  t.literal("\x1b[<0;8;25M\x1b[<0;8;25m");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.resize(80, 25);
  ASSERT_TRUE(host_screen(t)) << "F1 and the click did nothing";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(host_screen(t));
  t.resize(40, 10);
  // Narrower than the notice, it goes on over the next rows.
  ASSERT_TRUE(t.wait_for("the notice", [](const auto& rows) {
    return rows[0] == "Make the terminal at least 80 x 25, or" && rows[1] == "press F10 to quit";
  }));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) {
    for (const std::string& row : rows)
      if (row == "exit-status=0") return true;
    return false;
  }));
}

// The notice's F10 quits from wherever the hidden screen is: the help window,
// and its search prompt over it.
TEST_F(TqviewE2e, F10QuitsATooSmallTerminalFromTheHelpWindow) {
  Tmux t(viewer_command());
  ASSERT_TRUE(host_screen(t));
  t.keys("F1");
  ASSERT_TRUE(showing(t, 0));
  t.literal("/");
  ASSERT_TRUE(t.wait_for("the prompt", [](const auto& rows) { return rows[24] == "Find:"; }));
  t.resize(70, 20);
  ASSERT_TRUE(t.wait_for("the notice", [](const auto& rows) {
    return rows[0] == "Make the terminal at least 80 x 25, or press F10 to quit";
  }));
  t.keys("F10");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) {
    for (const std::string& row : rows)
      if (row == "exit-status=0") return true;
    return false;
  }));
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
}

// A terminal that cannot place the cursor is refused before anything is
// written to it: the shell's line above stays.
TEST_F(TqviewE2e, ADumbTerminalIsRefusedBeforeAnythingIsWritten) {
  Tmux t(viewer_command("TERM=dumb"));
  ASSERT_TRUE(t.wait_for("the refusal", [](const auto& rows) {
    return rows[0] == "before-marker" &&
           rows[1].rfind("tqview: the terminal type dumb cannot place the cursor", 0) == 0;
  }));
  ASSERT_TRUE(t.wait_for("the status", [](const auto& rows) {
    for (const std::string& row : rows)
      if (row == "exit-status=1") return true;
    return false;
  }));
  EXPECT_EQ(t.display("#{alternate_on} #{mouse_any_flag}"), "0 0");
}

// A FIFO given as the help file is refused at once, never waited on.
TEST_F(TqviewE2e, AFifoAsTheHelpFileIsRefusedAtOnce) {
  std::string fifo = dir_ + "/help.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Tmux t(shell_quoted(TQVIEW_PATH) + " " + shell_quoted(fifo) + "; echo exit-status=$?; sleep 60");
  ASSERT_TRUE(t.wait_for("the message box", [](const auto& rows) {
    for (const std::string& row : rows)
      if (row.find("Could not open help file.") != std::string::npos) return true;
    return false;
  }));
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("the exit", [](const auto& rows) { return rows[0] == "exit-status=1"; }));
}

// Run as a pager: straight into the window at a page named by its title,
// and Esc ends the program.
TEST_F(TqviewE2e, TitleOpensThatPageAndEscEndsTheViewer) {
  int page = example_.page_count() - 2;
  std::string title = example_.title(page);
  Tmux t("printf 'before-marker\\n'; " + shell_quoted(TQVIEW_PATH) + " " +
         shell_quoted(dir_ + "/tqview.hlp") + " --title " + shell_quoted(title) +
         "; echo exit-status=$?; sleep 60");
  ASSERT_TRUE(showing(t, page));
  t.keys("C-PgUp");  // the page after, then Esc from there
  ASSERT_TRUE(showing(t, page + 1));
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("the shell's screen back", [](const auto& rows) {
    return rows[0] == "before-marker" && rows[1] == "exit-status=0";
  }));
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}"), "0 1 0 0");
}

// A page that is not there is a usage error, told before any terminal is
// needed.
TEST_F(TqviewE2e, APageThatIsNotThereIsAUsageError) {
  std::string viewer = shell_quoted(TQVIEW_PATH) + " " + shell_quoted(dir_ + "/tqview.hlp");
  std::string last = std::to_string(example_.page_count() - 1);
  CommandResult page =
      run_command(viewer + " --page " + std::to_string(example_.page_count()) + " </dev/null 2>&1; echo $?");
  EXPECT_EQ(page.output, "tqview: there is no page " + std::to_string(example_.page_count()) + " in " + dir_ +
                             "/tqview.hlp (its pages are 0 to " + last + ")\n2\n");
  CommandResult title = run_command(viewer + " --title 'No such page' </dev/null 2>&1; echo $?");
  EXPECT_EQ(title.output, "tqview: no page of " + dir_ + "/tqview.hlp is titled 'No such page'\n2\n");
}

TEST(TqviewCommandLine, WithoutANameOrATerminal) {
  CommandResult bare = run_command(shell_quoted(TQVIEW_PATH) + " </dev/null 2>&1");
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.output, "\n     Require help file name!\nAborting. . .\n");
  CommandResult piped = run_command(shell_quoted(TQVIEW_PATH) + " some.hlp </dev/null 2>&1 | cat");
  EXPECT_EQ(piped.output, "tqview: standard input and standard output must be a terminal\n");
  CommandResult status =
      run_command(shell_quoted(TQVIEW_PATH) + " some.hlp </dev/null >/dev/null 2>&1; echo $?");
  EXPECT_EQ(status.output, "1\n");
  CommandResult unknown =
      run_command(shell_quoted(TQVIEW_PATH) + " some.hlp --pgae 3 </dev/null 2>&1; echo $?");
  EXPECT_EQ(unknown.output, "tqview: unknown option '--pgae' (tqview --help shows the usage)\n2\n");
}

TEST(TqviewCommandLine, VersionHelpAndFilesOfThoseNames) {
  CommandResult version = run_command(shell_quoted(TQVIEW_PATH) + " --version </dev/null 2>&1; echo $?");
  EXPECT_EQ(version.output, std::string("tqview ") + tq_version + "\n0\n");
  CommandResult help = run_command(shell_quoted(TQVIEW_PATH) + " --help </dev/null 2>/dev/null; echo $?");
  EXPECT_EQ(help.output.rfind("Usage: tqview [--watch] FILE\n", 0), 0u) << help.output;
  EXPECT_NE(help.output.find("--version"), std::string::npos);
  EXPECT_EQ(help.output.substr(help.output.size() - 2), "0\n");
  // A help file called --version or --help is named with a path, and is then
  // a file like any other: here it needs a terminal.
  for (const char* name : {"./--version", "./--help"}) {
    CommandResult file = run_command(shell_quoted(TQVIEW_PATH) + " " + name + " </dev/null 2>&1 | cat");
    EXPECT_EQ(file.output, "tqview: standard input and standard output must be a terminal\n") << name;
  }
}

}  // namespace
