// The top level of tqc: banner, usage text, command line forms, file names,
// and the files each run leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/tqc.h"
#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

using namespace std::string_literals;

namespace {

const std::string BANNER = "\n   TidalQuill Help Compiler v.1.0\n    Copyright (c) TidalQuill Software\n\n";
const std::string USAGE =
    "Syntax: TQC [options] [input_file] [output_file]\n\n"
    "Options:   -h  make C header type file\n"
    "input file complete name\n"
    "output file - if not specified uses input file's name\n"
    "              but tags on .hlp suffix\n"
    "Compiles tqc files into TidalQuill formatted vision\n"
    "   files for implimenting context-sensitive help.\n"
    " Max No. Pgs: 2,001     Max Pg. Len: 20,000 bytes\n"
    " \\$ = file title     \\# = page title\n"
    " Does not destroy original source file.\n"
    "Program aborted. . .\n";
const std::string REFUSE_OUTPUT = "Require new name for output file. . .\nProgram aborted. . .\n";
const std::string SOURCE = "\\#First\nOne\x0C\\#Second\nTwo\x0C";

// Lists the current directory, which ScratchDir makes a fresh one. The order of a directory
// listing is unspecified, so the names are sorted before they are compared.
std::vector<std::string> files_here() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An -h alone still leaves the input name missing. Both forms print the usage text and end with
// status 0, although its last line speaks of an abort.
TEST(CommandLineTest, UsageWithoutAnInputName) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{"-h"}}) {
    SCOPED_TRACE(args.size());
    ScratchDir dir;
    TqcRun run = run_tqc(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, BANNER + USAGE);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(files_here().empty()) << "no file is touched";
  }
}

// The name is cut at its first dot, wherever that is, and the extension is added: a.b.c gives
// a.hlp, and doc.d/help.src gives doc.h because the dot in the directory part comes first. A name
// without a dot is kept whole.
TEST(CommandLineTest, MakeName) {
  struct Case {
    const char* name;
    const char* ext;
    const char* made;
  } cases[] = {
      {"help.src", "hlp", "help.hlp"},
      {"help", "hlp", "help.hlp"},
      {"help.", "hlp", "help.hlp"},
      {"help.src", "h", "help.h"},
      {"doc.d\\help.src", "hlp", "doc.hlp"},
      {"doc.d/help.src", "h", "doc.h"},
      {"a.b.c", "hlp", "a.hlp"},
      {".src", "hlp", ".hlp"},
  };
  for (const Case& k : cases) EXPECT_EQ(tqc::make_name(k.name, k.ext), k.made) << k.name;
  std::string long_name(300, 'n');
  EXPECT_EQ(tqc::make_name(long_name + ".src", "hlp"), long_name + ".hlp") << "names of any length";
}

// The header takes its name from the input file even when the output has another: help.src with
// out.bin gives help.h. With three names the second and third are both ignored, so a.src b.hlp c
// writes a.hlp and leaves no b.hlp.
TEST(CommandLineTest, FormsOfTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string help_file;
    std::vector<std::string> files_after;  // besides the sources
  } cases[] = {
      {{"help.src"}, "help.hlp", {"help.hlp"}},
      {{"help.src", "out.bin"}, "out.bin", {"out.bin"}},
      {{"-h", "help.src"}, "help.hlp", {"help.h", "help.hlp"}},
      {{"-h", "help.src", "out.bin"}, "out.bin", {"help.h", "out.bin"}},
      {{"a.src", "b.hlp", "c"}, "a.hlp", {"a.hlp"}},
      {{"-h", "a.src", "b.hlp", "c"}, "a.hlp", {"a.h", "a.hlp"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.args));
    ScratchDir dir;
    write_file_bytes("help.src", SOURCE);
    write_file_bytes("a.src", SOURCE);
    TqcRun run = run_tqc(k.args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> expected = k.files_after;
    // Both sources are written for each case, so the one that is not compiled has to be there
    // afterwards too.
    expected.push_back("a.src");
    expected.push_back("help.src");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_here(), expected) << "and no temporary file is left";
    EXPECT_TRUE(help_file_invariants_hold(read_file_bytes(k.help_file)));
  }
}

// The byte count is a running total of page text, form feeds included and title lines left out:
// "One" and its form feed make 4, and "Two" with its own brings it to 8.
TEST(CommandLineTest, OutputOfASuccessfulRun) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  TqcRun run = run_tqc({"-h", "help.src"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, BANNER +
                         "Reading and compiling from:  help.src . . .\n"
                         "Bytes Read: 4   Page: 0\n"
                         "Bytes Read: 8   Page: 1\n"
                         "Successful compile. Creating help file:  help.hlp . . .\n"
                         "Creating header file: help.h\n");
  EXPECT_EQ(run.err, "");
}

// Here -H is taken as the input and help.src as the output. The missing input ends the run before
// the output is created, which is what saves the source.
TEST(CommandLineTest, UpperCaseOptionIsTheInputName) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  TqcRun run = run_tqc({"-H", "help.src"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, BANNER);
  EXPECT_EQ(run.err, std::string("Error:: ") + std::strerror(ENOENT) + "\n");
  EXPECT_EQ(files_here(), std::vector<std::string>{"help.src"}) << "the source is not replaced";
}

// In the first case the output name is made from the input and comes out the same, help.hlp. The
// other two differ in case alone, which the comparison ignores. The refusal has to come before the
// output is opened, since opening it would empty the source.
TEST(CommandLineTest, EqualNamesAreRefused) {
  const std::vector<std::string> cases[] = {
      {"help.hlp"}, {"HELP.SRC", "help.src"}, {"-h", "Help.Src", "hELP.sRC"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    ScratchDir dir;
    write_file_bytes("help.hlp", SOURCE);
    write_file_bytes("help.src", SOURCE);
    TqcRun run = run_tqc(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, BANNER + REFUSE_OUTPUT);
    EXPECT_EQ(files_here(), (std::vector<std::string>{"help.hlp", "help.src"}));
    EXPECT_EQ(read_file_text("help.hlp"), SOURCE);
    EXPECT_EQ(read_file_text("help.src"), SOURCE);
  }
}

// The output is the banner alone: the line that announces the reading is printed once the source
// has been opened.
TEST(CommandLineTest, MissingSource) {
  ScratchDir dir;
  write_file_bytes("none.hlp", "an older help file");
  TqcRun run = run_tqc({"none.src"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, BANNER);
  EXPECT_EQ(run.err, std::string("Error:: ") + std::strerror(ENOENT) + "\n");
  EXPECT_EQ(read_file_text("none.hlp"), "an older help file")
      << "a run that cannot read its source touches nothing";
}

// The error text is the same as for a missing source, but here the reading line comes first, since
// the source did open. No page is reported, because the help file is created before the compile
// starts.
TEST(CommandLineTest, HelpFileThatCannotBeCreated) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  TqcRun run = run_tqc({"help.src", "missing/dir/help.hlp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, BANNER + "Reading and compiling from:  help.src . . .\n");
  EXPECT_EQ(run.err, std::string("Error:: ") + std::strerror(ENOENT) + "\n");
  EXPECT_EQ(files_here(), std::vector<std::string>{"help.src"});
}

TEST(CommandLineTest, FailedCompileLeavesAnEmptyHelpFileAndAHeadOnlyHeader) {
  ScratchDir dir;
  write_file_bytes("help.src", "\\#Good\nfine\x0C\\#Bad\none\ntwo\0\x0C"s);
  write_file_bytes("help.hlp", "an older help file");
  write_file_bytes("help.h", "an older header");
  TqcRun run = run_tqc({"-h", "help.src"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, BANNER +
                         "Reading and compiling from:  help.src . . .\n"
                         "Bytes Read: 5   Page: 0\n"
                         "Problem: page 1   line 2 has unknown code.\n"
                         "Creating header file: help.h\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file_text("help.hlp"), "");
  // The header is still created after a failed compile and replaces the older one, but it gets no
  // page lines, not even for page 0, which compiled.
  EXPECT_EQ(read_file_text("help.h"), "/* help.h - C header file - number reflects page */\r\n\r\n");
  EXPECT_FALSE(file_is_there("TQC_.TMP"));
}

// The first run sets a file title and a page title, and the second source has neither, so state
// kept between runs in one process would show in b.hlp.
TEST(CommandLineTest, RunsAgainInTheSameProcess) {
  ScratchDir dir;
  write_file_bytes("a.src", "\\$Title A\n\\#A\nx\x0C");
  write_file_bytes("b.src",
                   "y\x0C"
                   "and z\x0C");
  ASSERT_EQ(run_tqc({"-h", "a.src"}).status, 0);
  TqcRun second = run_tqc({"b.src"});
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  std::vector<std::uint8_t> b = read_file_bytes("b.hlp");
  ASSERT_TRUE(help_file_invariants_hold(b));
  EXPECT_EQ(b[0], 0) << "no file title carries over from the run before";
  // Byte 52 is the low byte of the page count. The second page has 6 bytes, enough not to be
  // dropped as a short tail after the last form feed.
  EXPECT_EQ(b[52], 2);
  EXPECT_EQ(b[64], 0) << "no page title carries over";
}

}  // namespace
