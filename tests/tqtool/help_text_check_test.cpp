// tqtool check on help text: every check of a help source, placed in the
// lines and columns (characters) of the help text, and the help text's own
// problems among them.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/input_file.h"
#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/help_text_check.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;

struct Case {
  const char* what;
  std::string text;
  std::string err;
};

const Case CASES[] = {
    {"a clean text says nothing",
     "\\#Contents\n\u2554\u2550\u2557 \u263a [[Index]] {{Index}}\t**x** a  \\&  b\n\\page\n\\#Index\nEnd\n",
     ""},
    {"a link that leads nowhere, its column in characters", "\\#Contents\n\u00e9\u00e9 \u2500 [[Indexx]]\n",
     "t.tqt:2:6: error: link \"Indexx\" leads to no page [link-no-page]\n1 error, 0 warnings\n"},
    {"a line too wide, a tab counted as one character", "x\t" + std::string(60, 'y') + "\n",
     // page column 60 is the 52nd y, character 54
     "t.tqt:1:54: warning: line is 68 columns wide; the help window shows 59 [wide-line]\n0 errors, 1 "
     "warning\n"},
    {"help text errors among the checks", "\\#A\n[[B]] \u0142\n\\page\n\\#A\n**open\n",
     "t.tqt:2:1: error: link \"B\" leads to no page [link-no-page]\n"
     "t.tqt:2:7: error: '\u0142' (U+0142) has no glyph in the PC character set [no-glyph]\n"
     "t.tqt:4:1: warning: page 1 has the same title \"A\" as page 0 (line 1): links lead to page 0 only "
     "[duplicate-title]\n"
     "t.tqt:5:1: error: '**' is not closed on its line [unclosed-mark]\n"
     "3 errors, 1 warning\n"},
    {"an unclosed link is one error, not a cascade", "\\#A\nSee [[A now\nmore\n",
     "t.tqt:2:5: error: '[[' is not closed on its line [unclosed-mark]\n1 error, 0 warnings\n"},
    {"a title of three blanks in a row is not offered for the link itself",
     "\\#Foo   bar\nx [[Foo   bar]] y\n",
     "t.tqt:2:3: error: link \"Foo   bar\" leads to no page: three blanks or more in a row in a link are "
     "kept "
     "as a space run, which never matches the blanks of a title; write fewer than three in a row in the link "
     "and the title [link-no-page]\n1 error, 0 warnings\n"},
    {"a link inside emphasis, and the link at the emphasis end that is fine",
     "\\#A\n**see [[A]] now**\n**see [[A]]**\n",
     "t.tqt:2:7: warning: a link inside emphasis ends the emphasis: the text after the link shows plain; end "
     "the "
     "emphasis before the link and start it again after it [link-in-emphasis]\n0 errors, 1 warning\n"},
};

TEST(HelpTextCheck, ReportsInTheLinesAndColumnsOfTheHelpText) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file_bytes("t.tqt", c.text);
    auto run = run_tool({"check", "t.tqt"});
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status,
              c.err.find(": error:") != std::string::npos ? ExitStatus::found_errors : ExitStatus::success);
  }
}

// Pages of about 60 KiB each, so that the text comes in several parts and
// its source's places in several blocks: links to the next page, and on
// some pages a link to no page, a mark left open, a character without a
// glyph, typographic quotes and a line too wide, each at columns that move.
std::string many_pages(int count, const char* contents_line) {
  std::string text;
  for (int n = 0; n < count; ++n) {
    if (n > 0) text += "\\page\n";
    text += "\\#Page " + std::to_string(n) + "\n";
    if (n == 0 || n == count / 2) text += contents_line;
    for (int k = 0; k < 1100; ++k) {
      std::string line(k % 40, 'x');
      if (k % 97 == 5) line += "[[Page " + std::to_string(n + 1) + "]] ";
      if (k == 300 + n && n % 3 == 1) line += "[[Nowhere " + std::to_string(n) + "]] ";
      if (k == 400 && n % 4 == 2) line += "**open ";
      if (k == 500 && n % 5 == 3) line += "\u0142 ";
      if (k == 600 && n % 2 == 0) line += "\u201cquoted\u201d \u00e9 ";
      if (k == 700 && n % 6 == 4) line += std::string(70, 'w');
      text += line + "\n";
    }
  }
  return text;
}

// Pages that tqc compiles (some 6 KiB of text each), more of them than the
// check holds at a time while their source is made: titles that come again
// hundreds of pages later, and links to no page, marks left open,
// characters without a glyph and lines too wide on pages far apart.
std::string compiling_pages(int count) {
  std::string text;
  for (int n = 0; n < count; ++n) {
    if (n > 0) text += "\\page\n";
    text += "\\#Title " + std::to_string(n % (count - 40)) + "\n";
    for (int k = 0; k < 240; ++k) {
      std::string line(k % 45, 'x');
      if (k % 60 == 5) line += " [[Title " + std::to_string((n + 7) % (count - 40)) + "]]";
      if (k == 100 && n % 97 == 13) line += " [[Nowhere]]";
      if (k == 150 && n % 131 == 17) line += " **open";
      if (k == 200 && n % 151 == 19) line += " \u0142 \u201cq\u201d";
      if (k == 220 && n % 173 == 23) line += std::string(30, 'w');
      text += line + "\n";
    }
  }
  return text;
}

std::string said(const std::vector<tqtool::Diagnostic>& found, const tqtool::DiagnosticBudget& budget) {
  std::string text;
  for (const auto& d : found)
    text += std::to_string(d.position.line) + ":" + std::to_string(d.position.column) + " " +
            (d.severity == tqtool::Severity::error ? "error " : "warning ") +
            std::string(tqtool::kind_name(d.kind)) + " " + d.text + "\n";
  return text + tqtool::budget_summary("t.tqt", budget);
}

// What the check of the text held whole says, and what the check of it
// read in parts from a file says, with at most `most` errors.
struct Said {
  std::string whole, in_parts;
};
Said check_both_ways(const std::string& text, std::size_t most) {
  tqtool::DiagnosticRules rules;
  rules.max_errors = most;
  tqtool::DiagnosticBudget whole_budget(rules), parts_budget(rules);
  tqtool::CheckOptions options;
  options.budget = &whole_budget;
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  Said said_so;
  said_so.whole = said(tqtool::check_help_text(bytes, options), whole_budget);
  write_file_bytes("t.tqt", text);
  tqsys::InputParts input;
  if (input.open("t.tqt", text.size()) != tqsys::InputResult::read)
    return {said_so.whole, "cannot open t.tqt"};
  std::vector<tqtool::Diagnostic> found;
  std::string error;
  options.budget = &parts_budget;
  if (!tqtool::check_help_text_parts(
          input, options, [&](const tqtool::Diagnostic& d) { found.push_back(d); }, &error))
    return {said_so.whole, "failed: " + error};
  said_so.in_parts = said(found, parts_budget);
  return said_so;
}

TEST(HelpTextCheck, ATextReadInPartsGivesWhatItGivesHeldWhole) {
  ScratchDir dir;
  // A list of a thousand titles is too long for its page.
  std::string long_list = "\\#First\n\\contents\n";
  for (int n = 1; n < 1000; ++n)
    long_list += "\\page\n\\#A title of twenty-four " + std::to_string(n) + "\nx\n";
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"errors on many pages", many_pages(24, "")},
      {"pages that compile, far more than are held at a time", compiling_pages(700)},
      {"two lists of pages", many_pages(24, "\\contents 3-9\n")},
      {"a list of pages too long for its page", long_list},
      {"a list too long and errors besides", long_list + many_pages(3, "")},
  };
  for (std::size_t most : {std::size_t{100}, std::size_t{0}, std::size_t{7}, std::size_t{14}}) {
    for (const auto& [name, text] : texts) {
      SCOPED_TRACE(std::string(name) + ", --max-errors " + std::to_string(most));
      const Said said_so = check_both_ways(text, most);
      EXPECT_EQ(said_so.in_parts, said_so.whole);
      // The texts show what they are meant to.
      EXPECT_NE(
          said_so.whole.find(text.starts_with("\\#First") ? " error page-too-long the contents make page 0"
                                                          : " error unclosed-mark"),
          std::string::npos);
      if (most == 7 && text == texts[0].second) {
        EXPECT_NE(said_so.whole.find("stopped after 7 errors"), std::string::npos);
      }
    }
  }
}

// The processors that the calling thread may run on, cut to one while it lives.
class OneProcessor {
 public:
  OneProcessor() {
    saved_ = ::sched_getaffinity(0, sizeof before_, &before_) == 0;
    if (!saved_) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        break;
      }
    cut_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneProcessor() {
    if (cut_) ::sched_setaffinity(0, sizeof before_, &before_);
  }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;
  bool cut() const { return cut_; }

 private:
  cpu_set_t before_;
  bool saved_ = false, cut_ = false;
};

// With one processor the check puts the converted source aside rather than
// making it again beside the check: it says the same either way.
TEST(HelpTextCheck, OnOneProcessorATextGivesWhatItGivesOnMany) {
  ScratchDir dir;
  const std::string text = compiling_pages(300);
  for (std::size_t most : {std::size_t{100}, std::size_t{3}}) {
    SCOPED_TRACE("--max-errors " + std::to_string(most));
    const Said on_many = check_both_ways(text, most);
    Said on_one;
    {
      OneProcessor one;
      ASSERT_TRUE(one.cut());
      on_one = check_both_ways(text, most);
    }
    EXPECT_EQ(on_many.in_parts, on_many.whole);
    EXPECT_EQ(on_one.in_parts, on_many.whole);
    EXPECT_NE(on_many.whole.find(" error unclosed-mark"), std::string::npos);
  }
}

}  // namespace
