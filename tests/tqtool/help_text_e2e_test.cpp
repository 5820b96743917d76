// What an author writes in a UTF-8 editor is what the reader sees: help text
// with accented letters, box drawing, ☺ and ♥, links in both styles and
// emphasis, and a filled paragraph, goes through the real tqtool src and tqc,
// and tqview in tmux shows exactly those characters, cell by cell, in the
// colours of their marks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "format/cp437.h"
#include "tests/support/shell_command.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const char HELP_TEXT[] =
    "\\$Help text in tmux\n"
    "\\#Contents\n"
    "**Caf\u00e9 cr\u00e8me** f\u00fcr Stra\u00dfe, a\u00f1o, \u00c5ngstr\u00f6m\n"
    "\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557  \u250c\u2500\u2500\u2500\u2500\u2510\n"
    "\u2551 \u263a and \u2665 \u2551  \u2502 \u25b2\u25bc \u2502\n"
    "\u255a\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u255d  \u2514\u2500\u2500\u2500\u2500\u2518\n"
    "See [[Index]] or {{\u00dcber uns}}, \u00bd \u00b1 \u00b0 \u03c0 \u2248 \\*.\n"
    "\\page\n"
    "\\#Index\n"
    "The index.\n"
    "\\page\n"
    "\\#\u00dcber uns\n"
    "\u00bfQui\u00e9nes somos? \u00a1Nosotros!\n"
    "\\page\n"
    "\\#Filled\n"
    "\\fill\n"
    "An author writes a paragraph as it comes, and it is filled\n"
    "to the window: **its emphasis goes on over the end of the line**, an e and a combining accent are "
    "e\u0301, and [[Index]] is a link.\n";

// How each page line must look: its characters, and under each the colour
// its mark gives it: e emphasis, 1 the first link style, 2 the second, and a
// blank for plain text.
struct ShownLine {
  std::u32string text;
  std::string marks;
};

const ShownLine CONTENTS[] = {
    {U"Caf\u00e9 cr\u00e8me f\u00fcr Stra\u00dfe, a\u00f1o, \u00c5ngstr\u00f6m", "eeeeeeeeee"},
    {U"\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557  \u250c\u2500\u2500\u2500\u2500\u2510",
     ""},
    {U"\u2551 \u263a and \u2665 \u2551  \u2502 \u25b2\u25bc \u2502", ""},
    {U"\u255a\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u255d  \u2514\u2500\u2500\u2500\u2500\u2518",
     ""},
    {U"See Index or \u00dcber uns, \u00bd \u00b1 \u00b0 \u03c0 \u2248 *.", "    11111    22222222"},
};

// A paragraph filled to the window, its emphasis closed and opened again
// at the line end.
const ShownLine FILLED[] = {
    {U"An author writes a paragraph as it comes, and it is filled", ""},
    {U"to the window: its emphasis goes on over the end of the",
     "               eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
    {U"line, an e and a combining accent are \u00e9, and Index is a",
     "eeee                                         11111"},
    {U"link.", ""},
};

// One cell of the captured screen: its character and its foreground colour
// as the SGR number the terminal was given (39 for the default).
struct ScreenCell {
  char32_t ch = U' ';
  int foreground = 39;
};

// Reads capture-pane -e output: UTF-8 text with SGR sequences.
std::vector<std::vector<ScreenCell>> cells_of(const std::string& capture) {
  std::vector<std::vector<ScreenCell>> rows(1);
  int foreground = 39;
  for (std::size_t i = 0; i < capture.size();) {
    unsigned char b = static_cast<unsigned char>(capture[i]);
    if (b == '\n') {
      rows.emplace_back();
      ++i;
    } else if (b == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') {
        std::string params = capture.substr(i + 2, end - i - 2);
        std::vector<int> numbers;
        std::size_t at = 0;
        do {
          std::size_t semi = params.find(';', at);
          std::string n = params.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
          numbers.push_back(n.empty() ? 0 : std::atoi(n.c_str()));
          at = semi == std::string::npos ? params.size() + 1 : semi + 1;
        } while (at <= params.size());
        for (std::size_t k = 0; k < numbers.size(); ++k) {
          int n = numbers[k];
          if (n == 0 || n == 39)
            foreground = 39;
          else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97))
            foreground = n;
          else if (n == 38 || n == 48)
            k += numbers[k + 1 < numbers.size() ? k + 1 : k] == 5 ? 2 : 4;
        }
      }
      i = end + 1;
    } else {
      std::size_t size = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t cp = size == 1 ? b : b & (0xFF >> (size + 1));
      for (std::size_t k = 1; k < size && i + k < capture.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(capture[i + k]) & 0x3F);
      rows.back().push_back({cp, foreground});
      i += size;
    }
  }
  return rows;
}

// The colours of the help window: plain text blue, the first link style
// black, the second yellow, emphasis bright white.
int colour_of(char mark) {
  switch (mark) {
    case 'e':
      return 97;
    case '1':
      return 30;
    case '2':
      return 93;
    default:
      return 34;
  }
}

std::string utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    for (int ch = 0; ch < 256; ++ch) {
      if (cp437_code_point(static_cast<std::uint8_t>(ch)) == c) {
        const Utf8Glyph& g = cp437_utf8(static_cast<std::uint8_t>(ch));
        out.append(g.bytes, g.length);
        break;
      }
    }
  }
  return out;
}

class HelpTextE2e : public testing::Test {
 protected:
  void SetUp() override {
    if (run_command("tmux -V >/dev/null 2>&1; echo $?").output != "0\n")
      GTEST_SKIP() << "tmux is not installed";
    // tmux's clients read and print the screen as UTF-8 only in a UTF-8 locale.
    setenv("LC_ALL", "C.UTF-8", 1);
    char templ[] = "/tmp/tq-help-text-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    std::ofstream(dir_ + "/help.tqt", std::ios::binary) << HELP_TEXT;
    CommandResult made = run_command("cd " + shell_quoted(dir_) + " && " + shell_quoted(TQTOOL_PATH) +
                                     " src help.tqt && " + shell_quoted(TQC_PATH) + " -h help.src 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  // Waits up to five seconds for the text area to show these lines.
  testing::AssertionResult shows(TmuxSession& t, const std::vector<ShownLine>& lines) {
    std::string last;
    for (int i = 0; i < 250; ++i) {
      CaptureOptions options;
      options.attributes = true;
      last = t.capture(options);
      auto rows = cells_of(last);
      bool all = rows.size() >= 4 + lines.size();
      for (std::size_t l = 0; all && l < lines.size(); ++l) {
        const auto& row = rows[4 + l];
        for (std::size_t c = 0; all && c < lines[l].text.size(); ++c) {
          std::size_t column = 11 + c;
          char mark = c < lines[l].marks.size() ? lines[l].marks[c] : ' ';
          all = column < row.size() && row[column].ch == lines[l].text[c] &&
                (lines[l].text[c] == U' ' || row[column].foreground == colour_of(mark));
        }
      }
      if (all) return testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto failure = testing::AssertionFailure() << "the text area does not show:\n";
    for (const ShownLine& l : lines) failure << utf8(l.text) << "\n";
    return failure << "the screen was:\n" << last;
  }

  std::string dir_;
};

TEST_F(HelpTextE2e, TheViewerShowsWhatTheAuthorWrote) {
  TmuxSession t("tq-help-text-e2e-",
                shell_quoted(TQVIEW_PATH) + " " + shell_quoted(dir_ + "/help.hlp") + "; sleep 60");
  t.keys("F1");
  ASSERT_TRUE(shows(t, {std::begin(CONTENTS), std::end(CONTENTS)}));
  // The second-style link with its accented title leads to its page: the
  // cursor goes down to the line of the links and right onto "Über uns".
  for (int i = 0; i < 4; ++i) t.keys("Down");
  for (int i = 0; i < 13; ++i) t.keys("Right");
  t.keys("Enter");
  EXPECT_TRUE(shows(t, {{U"\u00bfQui\u00e9nes somos? \u00a1Nosotros!", ""}}));
  t.keys("M-F1");
  EXPECT_TRUE(shows(t, {std::begin(CONTENTS), std::end(CONTENTS)}));
  // The last page, by the page keys: the paragraph in the rows it was filled to.
  for (int i = 0; i < 3; ++i) t.keys("C-PPage");  // Ctrl+PgUp: the page after
  EXPECT_TRUE(shows(t, {std::begin(FILLED), std::end(FILLED)}));
  t.keys("Escape F10");
}

}  // namespace
