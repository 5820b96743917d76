// Help text converted as it is read in parts, and its source compiled as it
// is made: the same source, diagnostics and compile as for the whole text,
// wherever the parts are cut; and tqtool src, which works that way, keeps
// an existing output when the text is refused late and reads a FIFO.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compile_driver.h"
#include "format/help_format.h"
#include "tests/support/child_process.h"
#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/help_text_pages.h"

namespace {

using tqtool::CompiledSource;
using tqtool::ExitStatus;
using tqtool::TextDiagnostic;
using tqtool_test::run_tool;

struct Streamed {
  std::string source;
  std::vector<std::string> diagnostics;
  CompiledSource compiled;
  std::size_t errors = 0;
};

std::vector<std::string> lines_of(const std::vector<TextDiagnostic>& diagnostics) {
  std::vector<std::string> lines;
  for (const TextDiagnostic& d : diagnostics) lines.push_back(tqtool::format_text_diagnostic("t", d));
  return lines;
}

// The text given in the parts that `cuts` (offsets, rising) make of it.
Streamed streamed(std::string_view text, const std::vector<std::size_t>& cuts) {
  Streamed got;
  tqtool::DiagnosticBudget budget;
  tqtool::TextToSource how;
  how.budget = &budget;
  how.source = [&](std::string_view bytes) { got.source += bytes; };
  how.diagnostic = [&](const TextDiagnostic& d) {
    got.diagnostics.push_back(tqtool::format_text_diagnostic("t", d));
  };
  auto parts = [&](const std::function<bool(std::string_view)>& part) {
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      if (!part(text.substr(from, cut - from))) return true;
      from = cut;
    }
    part(text.substr(from));
    return true;
  };
  tqtool::SourceFromText out;
  EXPECT_TRUE(tqtool::help_text_to_source_by(parts, how, &out, &got.compiled));
  got.errors = out.errors;
  return got;
}

// Each text in two parts cut at every byte (inside a UTF-8 sequence, a
// CR LF, a \page line, the byte order mark, a \contents line...) and in
// parts of one byte gives what the whole text gives.
TEST(HelpTextPages, PartsCutAnywhereGiveWhatTheWholeTextGives) {
  const std::string texts[] = {
      // UTF-8, CR LF and lone CR line ends, a byte order mark, a combining
      // accent, a tab, and marks.
      "\xEF\xBB\xBF\\#Caf\u00e9\r\nLine \u2500\u2500 \u263a\r\n\\page\r\n\\#Two\rSecond [[Caf\u00e9]] "
      "**em**\r\n\\page\n\\#Three\ne\u0301t\u00e9\tx\n",
      // Plain lines, empty lines, and no line end at the end.
      "\\#A\nplain one\nplain two\n\n\nthree\n\\page\n\\#B\nfour\nfive",
      // Filled paragraphs, a kept block and a verbatim part.
      "\\fill\n\\#F\nwords that go on and on over the line that the window shows, and on\nand on "
      "once more\n\n    kept as it is\n    and this\n\n\\verbatim\nas   written\n\\endverbatim\nmore "
      "words\n\\nofill\n",
      // \contents before the titles that it lists, and with a range.
      "\\#Index\n\\contents\n\\contents 2-\n\\page\n\\#Later\nx\n\\page\n\\#Last\ny\n",
      // Errors and warnings, one of them at the end of the text.
      "bad \xFF byte\n[[open\n\u201cquoted\u201d\n\\lang fr\n\\lang de\n\\verbatim\nx\n",
      // A last page shorter than the compiler takes for one.
      "\\#One\na\n\\page\nb",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    tqtool::DiagnosticBudget budget;
    tqtool::SourceFromText whole = tqtool::help_text_to_source(text, false, &budget);
    const std::vector<std::string> expected = lines_of(whole.diagnostics);
    // Lines taken a character at a time give what lines of plain bytes
    // taken whole give.
    EXPECT_EQ(tqtool::help_text_to_source(text).source, whole.source);
    CompiledSource compiled = tqtool::compile_source_in_memory(whole.source);
    auto same = [&](const Streamed& got, const std::string& how) {
      SCOPED_TRACE(how);
      EXPECT_EQ(got.diagnostics, expected);
      EXPECT_EQ(got.errors, whole.errors);
      // After an error the source is not used, and not given.
      if (whole.has_errors()) return;
      EXPECT_EQ(got.source, whole.source);
      EXPECT_EQ(got.compiled.result, compiled.result);
      EXPECT_EQ(got.compiled.content.file_title, compiled.content.file_title);
    };
    same(streamed(text, {}), "whole");
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
      same(streamed(text, {cut}), "cut at " + std::to_string(cut));
    std::vector<std::size_t> bytes;
    for (std::size_t at = 1; at < text.size(); ++at) bytes.push_back(at);
    same(streamed(text, bytes), "a byte at a time");
  }
  // The titles after \contents are listed.
  Streamed got = streamed(texts[3], {12});
  EXPECT_LT(got.source.find("Later"), got.source.find("\\#Later")) << got.source;
}

// A list of pages that makes its page too long is found only when that
// page is compiled, after the warnings of later lines were found: streamed,
// it still comes in its place among them.
TEST(HelpTextPages, AListThatMakesItsPageTooLongComesInItsPlace) {
  std::string text = "\\#Index\n\u201cquoted\u201d\n";
  for (int n = 0; n < 331; ++n) text += std::string(59, 'x') + "\n";
  text += "\\contents\nan \u2026 after it\n";
  for (int n = 0; n < 30; ++n) text += "\\page\n\\#Page " + std::to_string(n) + "\n";
  tqtool::DiagnosticBudget budget;
  const std::vector<std::string> expected =
      lines_of(tqtool::help_text_to_source(text, false, &budget).diagnostics);
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_NE(expected[2].find("t:334:1: error: the contents make page 0 too long"), std::string::npos)
      << expected[2];
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{20011}, text.size() - 3})
    EXPECT_EQ(streamed(text, {cut}).diagnostics, expected) << "cut at " << cut;
  ScratchDir dir;
  write_file_bytes("t", text);
  auto run = run_tool({"src", "t", "-o", "-"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  std::string lines;
  for (const std::string& line : expected) lines += line + "\n";
  EXPECT_EQ(run.err, lines);
  EXPECT_EQ(run.out, "");
}

// Pages of about `size` bytes, `count` of them, the last lengthened or
// shortened so that the source is `total` bytes when total is given.
std::string pages_of(unsigned count, std::size_t size, std::size_t total = 0) {
  std::string source;
  for (unsigned n = 0; n < count; ++n) {
    std::string page = "\\#P" + std::to_string(n) + "\n";
    while (page.size() + 1 < size) page += page.size() % 60 == 59 ? '\n' : 'x';
    source += page + '\f';
  }
  if (total > source.size()) source.insert(source.size() - 1, total - source.size(), 'y');
  if (total != 0 && total < source.size()) source.erase(total - 1, source.size() - total);
  return source;
}

// A page of `size` bytes that compiles into a short page text: runs of blanks.
std::string blank_runs_page(std::size_t size) {
  std::string page = "\\#Blanks\n";
  while (page.size() + 1 < size) page += page.size() % 250 == 0 ? 'x' : ' ';
  return page + '\f';
}

// Sources on both sides of where tqc reads in loads, with pages that run
// past a load, or fail in it, give the same compile in pieces of any size.
TEST(HelpTextPages, TheSourceCompiledAsItIsMadeEndsAsTheWholeCompile) {
  const std::size_t EDGE = tqc::CHUNKED_SOURCE_LENGTH;
  std::string with_nul = pages_of(80, 1000);
  with_nul[70500] = '\0';
  std::string unclosed = pages_of(80, 1000);
  unclosed[75300] = '\xE1';
  const std::string sources[] = {
      pages_of(70, 1000, EDGE - 1),
      pages_of(70, 1000, EDGE),
      pages_of(70, 1000, EDGE + 1),
      pages_of(70, 1000, EDGE + 400),
      // A long page that the whole source holds, and one longer than a load.
      pages_of(2, 1000) + blank_runs_page(60000),
      pages_of(2, 1000) + blank_runs_page(tqc::LOAD_LENGTH + 10) + pages_of(3, 1000),
      // Longer than a load, in a source still read whole.
      blank_runs_page(tqc::LOAD_LENGTH + 100) + pages_of(1, 50),
      pages_of(40, 2000) + blank_runs_page(tqc::LOAD_LENGTH) + pages_of(3, 1000),
      with_nul,
      unclosed,
      // One page too many, read whole and in loads.
      pages_of(MAX_HELP_PAGES + 1, 4),
      pages_of(MAX_HELP_PAGES + 1, 50),
      // Fewer bytes after the last page than make a page.
      pages_of(90, 1000) + "abc",
      "",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE("source of " + std::to_string(source.size()) + " bytes");
    CompiledSource whole = tqtool::compile_source_in_memory(source);
    for (std::size_t piece : {std::size_t{1}, std::size_t{999}, std::size_t{65536}, source.size() + 1}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      std::vector<std::string> titles;
      tqtool::SourceCompileStream stream(&titles);
      for (std::size_t at = 0; at < source.size(); at += piece)
        stream.add(std::string_view(source).substr(at, piece));
      stream.finish();
      const CompiledSource& got = stream.result();
      EXPECT_EQ(got.result, whole.result);
      EXPECT_EQ(got.problem_page, whole.problem_page);
      EXPECT_EQ(got.problem_line, whole.problem_line);
      EXPECT_EQ(tqtool::compile_problem_text(got), tqtool::compile_problem_text(whole));
      std::vector<std::string> expected;
      for (const auto& page : whole.content.pages) expected.push_back(page.title);
      EXPECT_EQ(titles, expected);
    }
  }
}

std::vector<std::string> hidden_files() {
  std::vector<std::string> found;
  DIR* d = ::opendir(".");
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name[0] == '.' && name != "." && name != "..") found.push_back(name);
  }
  ::closedir(d);
  return found;
}

// `pages` pages of 300 lines, one of them a link line.
std::string long_text(int pages) {
  std::string text;
  for (int p = 0; p < pages; ++p) {
    text += "\\#Page " + std::to_string(p) + "\n";
    for (int n = 0; n < 299; ++n) text += "A line of plain text that goes on for a while, with words.\n";
    text += "See [[Page 0]] and **this**.\n\\page\n";
  }
  return text;
}

// A text refused only at its end, after more source than a part was made
// and written: the file that -o names is kept as it was, no temporary file
// is left, and standard output gets nothing.
TEST(HelpTextPages, ALateRefusalKeepsTheFileThatWasThere) {
  ScratchDir dir;
  std::string too_long_page = "\\#Long\n";
  for (int n = 0; n < 400; ++n) too_long_page += std::string(58, 'x') + "\n";
  const struct {
    std::string end;
    std::string err;
  } cases[] = {
      {"the last line has a bad \xFF byte\n",
       "help.tqt:" + std::to_string(81 * 302 + 1) + ":25: error: byte FFh is not UTF-8 [not-utf8]\n"},
      {too_long_page,
       "help.tqt: error: tqc does not compile the source of this text: Problem: page 81 is too long.\n"},
  };
  for (const auto& c : cases) {
    write_file_bytes("help.tqt", long_text(81) + c.end);  // 1.5 MB
    write_file_bytes("help.src", "the source made before\n");
    auto run = run_tool({"src", "help.tqt", "-o", "help.src"});
    EXPECT_EQ(run.status, ExitStatus::found_errors);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(read_file_text("help.src"), "the source made before\n");
    EXPECT_EQ(hidden_files(), std::vector<std::string>{});
    run = run_tool({"src", "help.tqt", "-o", "-"});
    EXPECT_EQ(run.status, ExitStatus::found_errors);
    EXPECT_EQ(run.out, "");
  }
  // Without the bad end, the file is replaced, and standard output gets
  // the same source.
  write_file_bytes("help.tqt", long_text(81));
  auto run = run_tool({"src", "help.tqt", "-o", "help.src"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  EXPECT_EQ(read_file_text("help.src"), tqtool::help_text_to_source(long_text(81)).source);
  EXPECT_EQ(run_tool({"src", "help.tqt", "-o", "-"}).out, read_file_text("help.src"));
}

// A FIFO is read from its start to its end once, and yet a text that lists
// its pages, which is read more than once, is converted as from a file.
TEST(HelpTextPages, AFifoGivesWhatTheFileGives) {
  ScratchDir dir;
  const std::string text = "\\#Index\n\\contents\n\\page\n" + long_text(30);
  write_file_bytes("in.tqt", text);
  ASSERT_EQ(run_tool({"src", "in.tqt", "-o", "file.src"}).status, ExitStatus::success);
  ASSERT_EQ(::mkfifo("p.tqt", 0600), 0);
  Child writer({"/bin/bash", "-c", "sleep 0.2; cat in.tqt > p.tqt"});
  Child src({TQTOOL_PROGRAM, "src", "p.tqt", "-o", "fifo.src"});
  ASSERT_TRUE(src.wait()) << "no end";
  EXPECT_EQ(src.exit_status(), 0) << src.err();
  ASSERT_TRUE(writer.wait(5000));
  EXPECT_EQ(read_file_text("fifo.src"), read_file_text("file.src"));
  EXPECT_NE(read_file_text("fifo.src").find("Page 29"), std::string::npos);
}

}  // namespace
