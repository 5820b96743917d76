// tqtool dump and export: what a help file holds, its codes and its
// problems, as text and JSON; the file as HTML and as plain text.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/tqtool.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;
using File = std::vector<std::uint8_t>;

std::string as_string(const File& f) { return std::string(f.begin(), f.end()); }

// Three pages; the second holds a run, a glyph, emphasis, a link that leads
// to page 0 and one that leads nowhere, and a brace.
const char SAMPLE[] =
    "\\$Sample\n\\#One\nfirst {x}\f\\#Two\nsee    \x92One\x93 and \x94Nope\x95\n\xE1\x01\xE1 x\x9D"
    "bold\x9C\f\\#Three\nlast page\f";

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = compile_help_source(SAMPLE);
    ASSERT_FALSE(file_.empty());
  }
  void write(const File& f) { write_file_bytes("help.hlp", as_string(f)); }
  ScratchDir dir_;
  File file_;
};

TEST_F(DumpTest, ShowsTheHeaderTheIndexAndEachPageWithItsCodes) {
  write(file_);
  auto run = run_tool({"dump", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_TRUE(run.err.empty());
  EXPECT_EQ(run.out,
            "help.hlp: 238 bytes\n"
            "\n"
            "Header\n"
            "  file title    \"Sample\"\n"
            "  ctrl-z        1Ah\n"
            "  magic         \"TidalQuill Help\"\n"
            "  version       \"V1.0.0\"\n"
            "  page count    3\n"
            "  largest page  34\n"
            "  data offset   184\n"
            "\n"
            "Index\n"
            "  page  length  lines   offset  title\n"
            "     0      10      1      184  \"One\"\n"
            "     1      34      2      194  \"Two\"\n"
            "     2      10      1      228  \"Three\"\n"
            "\n"
            "Page 0 \"One\"\n"
            "    0  first {{x}}\n"
            "\n"
            "Page 1 \"Two\"\n"
            "    0  see{run 4}{link1 to page 0 \"One\"}One{/link1} and {link2 to no page}Nope{/link2}\n"
            "    1  {glyph 01h \xE2\x98\xBA} x{emphasis}bold{/emphasis}\n"
            "\n"
            "Page 2 \"Three\"\n"
            "    0  last page\n"
            "\n"
            "Problems\n"
            "  none: the file is as tqc writes it\n");
}

TEST_F(DumpTest, NamesEveryProblemWithItsPageAndOffset) {
  File f = file_;
  f[64 + 40 + 34] = 7;     // page 1's lines
  f[194 + 3] = 0x01;       // page 1's run becomes a code and a count
  f.resize(f.size() - 4);  // page 2 cut short
  write(f);
  auto run = run_tool({"dump", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  for (const char* line : {
           "  unwritten-code (page 1, offset 197): the code 01h at byte 3 is never written\n",
           "  unwritten-code (page 1, offset 198): the code 04h at byte 4 is never written\n",
           "  lines (page 1, offset 138): lines is 7 for 1 line ends\n",
           "  text-outside-file (page 2, offset 180): the text at 228 of 10 bytes reaches past the end of "
           "the file "
           "at 234\n",
           "  file-size (offset 234): the file holds 234 bytes, data_offset + the lengths make 238\n",
           "    0  see{code 01h}{code 04h}{link1 to page 0 \"One\"}",
           "  (the file holds 6 of its 10 bytes)\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
}

TEST_F(DumpTest, AnyBytesAreDumpedAndAnEmptyFileHasItsProblems) {
  write({});
  auto run = run_tool({"dump", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_NE(run.out.find("short-header (offset 0)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("magic (offset 26)"), std::string::npos) << run.out;
  // More pages than records: only the records the file holds are listed.
  File f = file_;
  f[52] = 0xFF;
  f[53] = 0xFF;
  write(f);
  run = run_tool({"dump", "--json", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_NE(run.out.find("\"page_count\": 65535"), std::string::npos);
  run = run_tool({"dump", "help.hlp"});
  EXPECT_NE(run.out.find("Index (the file holds 5 of its 65535 records)"), std::string::npos) << run.out;
}

TEST_F(DumpTest, ExportAsTextHasEachPageUnderItsTitle) {
  write(file_);
  auto run = run_tool({"export", "--text", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_EQ(run.out,
            "Page 0: One\nfirst {x}\n\f\n"
            "Page 1: Two\nsee    One and Nope\n\xE2\x98\xBA xbold\n\f\n"
            "Page 2: Three\nlast page\n");
}

TEST_F(DumpTest, ExportAsHtmlDrawsRowsAsTheHelpWindowDoes) {
  // A line of 60 characters goes on in the next row; one of exactly 59 is
  // followed by an empty row; a space run that passes the row's end too.
  File f = compile_help_source("\\#Wide\n" + std::string(60, 'a') + "\n" + std::string(59, 'b') + "\nc\n" +
                               std::string(57, 'd') + "     e\f");
  ASSERT_FALSE(f.empty());
  write(f);
  auto run = run_tool({"export", "--html", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::success);
  std::string want = "<pre class=\"page\">" + std::string(59, 'a') + "\na\n" + std::string(59, 'b') +
                     "\n\nc\n" + std::string(57, 'd') + "  \n   e</pre>";
  EXPECT_NE(run.out.find(want), std::string::npos) << run.out;
  // The sample's links: one anchor to its page, one marked as leading nowhere.
  write(file_);
  run = run_tool({"export", "--html", "help.hlp"});
  EXPECT_NE(run.out.find("<span class=\"link1\"><a href=\"#page-0\">One</a></span>"), std::string::npos);
  EXPECT_NE(run.out.find(
                "<span class=\"link2\"><span class=\"dead\" title=\"leads to no page\">Nope</span></span>"),
            std::string::npos);
  EXPECT_NE(run.out.find("<span class=\"emphasis\">bold</span>"), std::string::npos);
  EXPECT_NE(run.out.find("<li><a href=\"#page-2\">Three</a></li>"), std::string::npos);
}

TEST_F(DumpTest, OutputFilesAreWrittenWholeAndNeverOverTheInput) {
  write(file_);
  auto run = run_tool({"export", "--text", "-o", "help.txt", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(read_file_text("help.txt"), run_tool({"export", "--text", "help.hlp"}).out);
  run = run_tool({"export", "--html", "-o", "help.hlp", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::usage_error);
  EXPECT_NE(run.err.find("tqtool: cannot write help.hlp: it is the input file"), std::string::npos)
      << run.err;
  EXPECT_TRUE(read_file_bytes("help.hlp") == file_);
  run = run_tool({"decompile", "-o", "./help.hlp", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::usage_error);
  EXPECT_TRUE(read_file_bytes("help.hlp") == file_);
}

TEST_F(DumpTest, UsageErrorsAndUnreadableFiles) {
  write(file_);
  std::filesystem::create_directory("folder");
  struct Case {
    std::vector<std::string_view> args;
    const char* said;
    ExitStatus status;
  };
  const std::vector<Case> cases = {
      {{"dump"}, "tqtool: dump needs a help file", ExitStatus::usage_error},
      {{"dump", "a.hlp", "b.hlp"}, "tqtool: dump takes one help file", ExitStatus::usage_error},
      {{"dump", "--xml", "help.hlp"}, "tqtool: dump: unknown option '--xml'", ExitStatus::usage_error},
      {{"dump", "missing.hlp"},
       "tqtool: cannot read missing.hlp: No such file or directory",
       ExitStatus::usage_error},
      {{"dump", "folder"}, "tqtool: cannot read folder: Is a directory", ExitStatus::usage_error},
      {{"export", "help.hlp"}, "tqtool: export needs --html or --text", ExitStatus::usage_error},
      {{"export", "--html", "--text", "help.hlp"},
       "tqtool: export: --html or --text, not both",
       ExitStatus::usage_error},
      {{"export", "--html", "help.hlp", "-o"},
       "tqtool: export: -o needs a file name",
       ExitStatus::usage_error},
      {{"export", "--text", "-o", "folder/", "help.hlp"},
       "tqtool: cannot write folder/: ",
       ExitStatus::usage_error},
      {{"export", "--text", "folder"}, "tqtool: cannot read folder: Is a directory", ExitStatus::usage_error},
      {{"decompile"}, "tqtool: decompile needs a help file", ExitStatus::usage_error},
      {{"decompile", "-o", "a", "-o", "b", "help.hlp"},
       "tqtool: decompile: -o is given twice",
       ExitStatus::usage_error},
      {{"decompile", "missing.hlp"}, "tqtool: cannot read missing.hlp: ", ExitStatus::usage_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string_view> args = c.args;
    std::ostringstream out, err;
    ExitStatus status = tqtool::run(args, {out, err});
    EXPECT_EQ(status, c.status);
    EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
  }
  // A file that is not a help file is no help file to export.
  write_file_bytes("plain.txt",
                   "just some text, long enough to fill a help file's header and more of it.....");
  auto run = run_tool({"export", "--html", "plain.txt"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_EQ(run.err, "tqtool: plain.txt is not a help file\n");
}

}  // namespace
