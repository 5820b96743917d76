// tqtool build: the help file that tqc writes, byte for byte, made in memory
// after the check; its names beside the input; its statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/help_build.h"
#include "tqtool/help_file_image.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/tqtool.h"

using tqtool::ExitStatus;
using tqtool_test::run_tool;

namespace {

// Takes a list built at run time, which the case tables need. The views must outlive the call; the
// tables hold literals, so they do.
tqtool_test::ToolRun run_args(const std::vector<std::string_view>& args) {
  std::ostringstream out, err;
  tqtool::ExitStatus status = tqtool::run(args, {out, err});
  return {status, out.str(), err.str()};
}

std::string text_of(const std::string& path) {
  // Built from the two ends of the byte list, so zero bytes in a file do not cut the text short.
  std::vector<std::uint8_t> b = read_file_bytes(path);
  return std::string(b.begin(), b.end());
}

// What tqc makes of the source in a folder of its own: the help file;
// empty when it refuses the source.
struct TqcOutput {
  // Stands for "not run"; only 0 means that tqc wrote a help file.
  int status = -1;
  std::string help_file;
};
TqcOutput run_tqc_on(const std::string& source) {
  // Gives the run a folder of its own for as long as the function lasts, so its help.src and
  // help.hlp cannot mix with the files of the calling test. The result is therefore read into
  // memory before the return.
  ScratchDir dir;
  write_file_bytes("help.src", source);
  TqcRun run = run_tqc({"help.src"});
  TqcOutput out;
  out.status = run.status;
  if (run.status == 0) out.help_file = read_file_text("help.hlp");
  return out;
}

// Sources of every shape the layout has: the example, read whole and (many
// times over) in loads, the compiler's seeds, space runs whose count is a
// line end's byte, file titles, and the example changed at random places.
std::vector<std::pair<std::string, std::string>> sources() {
  std::string example = text_of(TQ_EXAMPLE_SOURCE);
  std::vector<std::pair<std::string, std::string>> all = {{"the example", example}};
  std::string repeated;
  while (repeated.size() < 150000) repeated += example;
  // Whole copies are added until the text has at least 150000 bytes, so it can end somewhat above
  // that.
  all.emplace_back("the example many times, read in loads", repeated);
  // The order of a folder's entries is not fixed, so each source carries its file name, which the
  // trace shows on a failure.
  for (const auto& entry : std::filesystem::directory_iterator(TQ_COMPILER_SEEDS))
    all.emplace_back(entry.path().filename().string(), text_of(entry.path().string()));
  // 10 and 12 are the byte values of the line feed and the form feed. A count stored as a plain
  // byte could be taken for the end of a line or page.
  all.emplace_back("space runs of 10 and 12 blanks",
                   "\\#A\na" + std::string(10, ' ') + "b" + std::string(12, ' ') + "c\n\x0c\\#B\nx\n\x0c");
  all.emplace_back("file titles on two pages", "\\$First\n\\#A\nx\n\x0c\\$Second title\n\\#B\nyy\n\x0c");
  all.emplace_back("no form feed at the end", "\\#A\nThe only page");
  // A source that tqc refuses, so that the comparison also covers refusals.
  all.emplace_back("a page too long", std::string(20000, 'x') + "\n\x0c");
  // The seed is fixed and the numbers are reduced with a remainder instead of a library
  // distribution, whose results may differ between standard libraries. The same mutants thus come
  // back on every run.
  std::mt19937 random(20261225);
  const char meaningful[] = {'\x00', '\x0C', '\x0A', '\x0D', '\x09', '\x20', '\x5C', '\x23', '\x24',
                             '\x92', '\x93', '\x94', '\x95', '\xC5', '\xE1', '\xAC', '\xC3'};
  for (int n = 0; n < 40; ++n) {
    std::string mutant = example;
    // The bound is drawn anew before each pass. At least one byte goes in, as the bound is never
    // below 1, and at most five, as it is never above 5. Any change in the order of draws changes
    // all later mutants.
    for (int k = 0; k < 1 + static_cast<int>(random() % 5); ++k) {
      // Always a position before an existing character, so nothing is added after the last one.
      // The text grows with each pass, and so does the range.
      std::size_t at = random() % mutant.size();
      mutant.insert(mutant.begin() + static_cast<std::ptrdiff_t>(at),
                    meaningful[random() % sizeof meaningful]);
    }
    all.emplace_back("example changed " + std::to_string(n), mutant);
  }
  return all;
}

TEST(HelpFileImage, IsTheHelpFileTqcWritesWheneverTqcWritesOne) {
  int compiled = 0;
  for (const auto& [name, source] : sources()) {
    SCOPED_TRACE(name);
    tqtool::CompiledSource in_memory = tqtool::compile_source_in_memory(source);
    TqcOutput tqc = run_tqc_on(source);
    // Checks both directions: the compiler in memory must refuse just what tqc refuses. A refusal
    // leaves no file, so the comparison of bytes is skipped for it.
    ASSERT_EQ(in_memory.result == tqtool::SourceCompileResult::complete, tqc.status == 0);
    if (tqc.status != 0) continue;
    ++compiled;
    ASSERT_EQ(tqtool::help_file_image(in_memory.content), tqc.help_file);
  }
  EXPECT_GT(compiled, 10);  // the comparison ran on more than a handful
}

class BuildCommand : public testing::Test {
 protected:
  // Each test gets a new fixture and with it an empty folder; the relative file names in the tests
  // refer to it.
  ScratchDir dir;
};

const char kHelpText[] =
    "\\$Build test\n\\#Contents\nSee [[Second page]] and **this**.\n\\page\n\\#Second page\nThe end.\n";

TEST_F(BuildCommand, WritesTheBytesOfTqcAndTheHeaderOfTqtoolHeaderBesideTheInput) {
  struct Case {
    const char* name;
    std::string input;   // written under this name
    std::string source;  // what tqc compiles
    bool header;
  };
  write_file_bytes("made.tqt", kHelpText);
  // Turns the help text into help source once. tqc cannot be given the help text itself, so the
  // cases hand it this source, and the build from the .tqt file must give the same bytes.
  ASSERT_EQ(run_tool({"src", "made.tqt"}).status, ExitStatus::success);
  const std::string made_source = read_file_text("made.src");
  const std::string example = text_of(TQ_EXAMPLE_SOURCE);
  const Case cases[] = {
      {"help text", "text.tqt", made_source, false},
      {"help text with -h", "text.tqt", made_source, true},
      {"help source with -h", "example.src", example, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The help text cases share one input; the help source case writes the very source that tqc
    // also compiles.
    write_file_bytes(c.input, c.input.ends_with(".tqt") ? std::string(kHelpText) : c.source);
    tqtool_test::ToolRun run = c.header ? run_tool({"build", "-h", c.input}) : run_tool({"build", c.input});
    ASSERT_EQ(run.status, ExitStatus::success) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    // Cuts at the first dot, which suits these names: they have one dot and no folder.
    std::string stem = c.input.substr(0, c.input.find('.'));
    TqcOutput tqc = run_tqc_on(c.source);
    ASSERT_EQ(tqc.status, 0);
    EXPECT_EQ(read_file_text(stem + ".hlp"), tqc.help_file);
    if (c.header) {
      // The header that tqtool header writes for the same input.
      std::string header = read_file_text(stem + ".h");
      // The header was read before this call because the header command writes to the same name
      // and replaces it.
      ASSERT_EQ(run_tool({"header", c.input}).status, ExitStatus::success);
      EXPECT_EQ(read_file_text(stem + ".h"), header);
      // Keeps two headers that are equal but empty from passing.
      EXPECT_NE(header.find("#define HELP_"), std::string::npos) << header;
    } else {
      EXPECT_FALSE(file_is_there(stem + ".h"));
    }
    // The first two cases share the stem "text", so leftovers of one would be taken for output of
    // the next. Removing a file that does not exist is no error.
    std::filesystem::remove(stem + ".hlp");
    std::filesystem::remove(stem + ".h");
  }
}

TEST_F(BuildCommand, NamesItsOutputsBesideTheInputNeverInTheCurrentFolder) {
  // The dot in the folder's name would mislead a search for the extension that looked at the whole
  // path from the front: "v1.2/x.tqt" would be cut to "v1".
  std::filesystem::create_directories("v1.2");
  write_file_bytes("v1.2/x.tqt", kHelpText);
  write_file_bytes("plain", kHelpText);  // no extension: a help source by name
  struct Case {
    std::vector<std::string_view> args;
    std::vector<std::string> made;
  };
  // The option -h is tried before and after the input. With -o, the header takes its name and
  // folder from the help file named there, not from the input.
  const Case cases[] = {
      {{"build", "v1.2/x.tqt"}, {"v1.2/x.hlp"}},
      {{"build", "./v1.2/x.tqt", "-h"}, {"v1.2/x.hlp", "v1.2/x.h"}},
      {{"build", "-o", "out/name.hlp", "-h", "v1.2/x.tqt"}, {"out/name.hlp", "out/name.h"}},
  };
  // Made before the listings, so it never counts as new, and needed because a build into a folder
  // that does not exist fails.
  std::filesystem::create_directories("out");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args[1]));
    std::vector<std::string> before;
    // What a run made is the difference between this listing and the one after it, so a stray file
    // anywhere below the folder is noticed too.
    for (const auto& e : std::filesystem::recursive_directory_iterator(".")) before.push_back(e.path());
    tqtool_test::ToolRun run = run_args(c.args);
    ASSERT_EQ(run.status, ExitStatus::success) << run.err;
    std::vector<std::string> made;
    for (const auto& e : std::filesystem::recursive_directory_iterator("."))
      if (std::find(before.begin(), before.end(), e.path()) == before.end()) made.push_back(e.path());
    std::vector<std::string> expected;
    // The iterator was started on ".", so its paths begin with "./".
    for (const std::string& m : c.made) expected.push_back("./" + m);
    // The iterator gives no fixed order, so both lists are sorted before they are compared.
    std::sort(made.begin(), made.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(made, expected);
    // The second case makes v1.2/x.hlp again; if it were still there, it would not count as new.
    for (const std::string& m : made) std::filesystem::remove(m);
  }
}

TEST_F(BuildCommand, AnErrorStopsTheBuildAndLeavesTheOldFile) {
  struct Case {
    const char* name;
    std::string text;
    std::string diagnostic;  // in the error output
  };
  const Case cases[] = {
      {"a link to no page", "\\#A\nSee [[Nowhere]].\n",
       "x.tqt:2:5: error: link \"Nowhere\" leads to no page"},
      {"help text that is no help text", "\\#A\n\xFF\n", "x.tqt:2:1: error:"},
      {"a page too long", "\\#A\n" + std::string(20000, 'x') + "\n", "x.tqt:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_bytes("x.tqt", c.text);
    // Put back for each case, so an output opened too early would show as an emptied or changed
    // file.
    write_file_bytes("x.hlp", "the old help file");
    tqtool_test::ToolRun run = run_tool({"build", "-h", "x.tqt"});
    EXPECT_EQ(run.status, ExitStatus::found_errors);
    EXPECT_NE(run.err.find(c.diagnostic), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 error"), std::string::npos) << run.err;
    EXPECT_EQ(read_file_text("x.hlp"), "the old help file");
    EXPECT_FALSE(file_is_there("x.h"));
  }
}

TEST_F(BuildCommand, WarningsAreShownAndTheBuildGoesOn) {
  // 61 letters make the line wide enough for the warning that the -W kind no-wide-line switches
  // off.
  write_file_bytes("w.tqt", "\\#A\n" + std::string(61, 'w') + "\n");
  tqtool_test::ToolRun run = run_tool({"build", "w.tqt"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_NE(run.err.find("w.tqt:2:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 warning"), std::string::npos) << run.err;
  EXPECT_TRUE(file_is_there("w.hlp"));
}

// A manual of 44 pages as an author writes it: a contents page and two
// index pages made by \contents, filled paragraphs in French with links,
// emphasis and hanging lists, a box-drawn table kept as written.
std::string manual() {
  const std::string para =
      "Cette page d\u00e9crit la commande num\u00e9ro N, ses options et ce qu'elle \u00e9crit \u00e0 "
      "l'\u00e9cran. Elle lit le fichier donn\u00e9, le v\u00e9rifie, puis le montre page apr\u00e8s "
      "page; voyez aussi [[Commande M]] et **la page suivante**, o\u00f9 les d\u00e9tails sont "
      "expliqu\u00e9s sans h\u00e2te et avec des exemples complets.\n";
  std::string text = "\\$Manuel de test\n\\#Sommaire\n**Sommaire**\n\n\\contents 3-\n\\page\n";
  text += "\\#Index un\n\\contents 3-23\n\\page\n\\#Index deux\n\\contents 24-\n\\page\n";
  // Pages count from 0, and three come before this loop, so n is also the page's number. The 41
  // pages from 3 to 43 bring the total to 44, and the two indexes split them at 24.
  for (int n = 3; n < 44; ++n) {
    std::string name = "Commande " + std::to_string(n);
    std::string body = para;
    // Ends because the replacement puts a digit where the N stood, so the text searched for does
    // not come back.
    for (std::size_t at; (at = body.find("num\u00e9ro N")) != std::string::npos;)
      body.replace(at, std::string("num\u00e9ro N").size(), "num\u00e9ro " + std::to_string(n));
    // The ten characters of "Commande M" give way to the next page's title. Page 43 links back to
    // page 3, so no link is dead and the build has nothing to report.
    body.replace(body.find("Commande M"), 10, "Commande " + std::to_string(n == 43 ? 3 : n + 1));
    text += "\\#" + name + "\n\\fill\n" + body + "\n" +
            "- une option longue qui explique ce qu'elle fait sur plus d'une ligne, avec un retrait\n"
            "  qui pend sous le premier mot de la liste\n\n"
            "\u250c\u2500\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u2500\u2500\u2510\n"
            "\u2502 cl\u00e9 \u2502 sens \u2502\n"
            "\u2514\u2500\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500\u2500\u2500\u2518\n"
            "\\nofill\nRetour au [[Sommaire]].\n\\page\n";
  }
  return text;
}

TEST_F(BuildCommand, AManualOfFilledParagraphsAndContentsBuildsWithoutADiagnostic) {
  write_file_bytes("manuel.tqt", manual());
  tqtool_test::ToolRun run = run_tool({"build", "-h", "manuel.tqt"});
  EXPECT_EQ(run.status, ExitStatus::success);
  // Empty means no warnings either, which the success status alone would not show.
  EXPECT_EQ(run.err, "");
  std::vector<std::uint8_t> file = read_file_bytes("manuel.hlp");
  // Stops the test before the bytes at 52 and 53 are read from a file too short to have them.
  ASSERT_GE(file.size(), 64u);
  EXPECT_EQ(file[52] | file[53] << 8, 44);  // page_count
  EXPECT_EQ(run_tool({"check", "manuel.tqt"}).err, "");
}

TEST_F(BuildCommand, KindsLeftOutNeitherShowNorStopButWhatTqcRefusesDoes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string_view> args;
    ExitStatus status;
    std::string err;  // the start of the error output
  };
  const std::string wide = "\\#A\n" + std::string(61, 'w') + "\n";
  // Leaving a kind out hides tqtool's own message and lifts its stop. The page that is too long
  // still fails, because the compile step refuses it and reports that in its own words, without a
  // line number.
  const Case cases[] = {
      {"a warning left out", wide, {"build", "-W", "no-wide-line", "k.tqt"}, ExitStatus::success, ""},
      {"a dead link left out",
       "\\#A\nSee [[Nowhere]].\n",
       {"build", "-W", "no-link-no-page", "k.tqt"},
       ExitStatus::success,
       ""},
      {"a page too long left out",
       "\\#A\n" + std::string(20000, 'x') + "\n",
       {"build", "-W", "no-page-too-long", "-W", "no-wide-line", "k.tqt"},
       ExitStatus::found_errors,
       "k.tqt: error: Problem: page 0 is too long."},
      {"an unknown kind",
       wide,
       {"build", "-W", "no-such-kind", "k.tqt"},
       ExitStatus::usage_error,
       "tqtool: build: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_bytes("k.tqt", c.text);
    // Removes what the case before built, so the last check speaks of this run alone.
    std::filesystem::remove("k.hlp");
    tqtool_test::ToolRun run = run_args(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Finding the text at position 0 means that the output starts with it. An empty text is found
    // there in any output, hence the separate check for the cases that expect silence.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(file_is_there("k.hlp"), c.status == ExitStatus::success);
  }
}

TEST_F(BuildCommand, UsageAndFileFaultsGiveStatusTwo) {
  write_file_bytes("ok.tqt", kHelpText);
  // Also makes ok.hlp, which the case with a help file as its input needs.
  ASSERT_EQ(run_tool({"build", "ok.tqt"}).status, ExitStatus::success);
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
  };
  const Case cases[] = {
      {"no input", {"build"}},
      {"two inputs", {"build", "ok.tqt", "ok.tqt"}},
      {"an unknown option", {"build", "--fast", "ok.tqt"}},
      {"an input that is not there", {"build", "missing.tqt"}},
      {"a help file for an input", {"build", "ok.hlp", "-o", "again.hlp"}},
      {"an output in a folder that is not there", {"build", "ok.tqt", "-o", "nowhere/x.hlp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == std::string("a folder that cannot be written") && geteuid() == 0)
      continue;  // root writes anyway
    tqtool_test::ToolRun run = run_args(c.args);
    // A fault in the usage or in a file has a status of its own, distinct from found_errors, which
    // stands for errors in the help text.
    EXPECT_EQ(run.status, ExitStatus::usage_error) << run.err;
    EXPECT_NE(run.err, "");
  }
  // The refused help file must not have led to an output under the name given with -o.
  EXPECT_FALSE(file_is_there("again.hlp"));
}

}  // namespace
