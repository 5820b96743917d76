// The source is never written, replaced or deleted, whatever names the
// command line gives; the temporary file never writes through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

namespace {

// The whole standard output is compared, so the blanks and empty lines of the banner count. It is
// printed before the file names are checked, and therefore stands in front of a refusal as well.
const std::string BANNER = "\n   TidalQuill Help Compiler v.1.0\n    Copyright (c) TidalQuill Software\n\n";
const std::string SOURCE = "\\#Page\nText of the page\x0C";

// Every entry of the current directory: its kind and content (a link's
// target for a symbolic link).
std::map<std::string, std::string> snapshot() {
  // The inode number is part of an entry, so a file that was deleted and written anew with the
  // same bytes still counts as changed. Entries are keyed by name, which makes two snapshots
  // comparable whatever order the directory lists them in.
  std::map<std::string, std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    std::string name = e.path().filename().string();
    // lstat looks at the link itself. With stat a symbolic link would be described by its target,
    // and a link replaced by a copy would be harder to tell.
    struct stat st;
    ::lstat(name.c_str(), &st);
    if (S_ISLNK(st.st_mode))
      entries[name] = "link to " + std::filesystem::read_symlink(name).string();
    else if (S_ISDIR(st.st_mode))
      entries[name] = "directory";
    else
      entries[name] = "file inode " + std::to_string(st.st_ino) + ": " + read_file_text(name);
  }
  return entries;
}

struct RefusalCase {
  const char* what;
  std::vector<std::string> setup;  // shell-free steps: "ln A B", "ln -s A B", "write A"
  std::vector<std::string> args;
  // The word is put into the expected message, so it also pins down which of the names is blamed.
  const char* which;  // "output", "input" or "header"
};

// Failure messages name the case, not the bytes of the structure.
void PrintTo(const RefusalCase& k, std::ostream* os) { *os << k.what; }

// Steps are split at single blanks, so the file names in them cannot hold any. The function
// returns nothing because the fatal checks of GoogleTest need that.
void prepare(const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    std::vector<std::string> w;
    std::size_t at = 0;
    while (at < step.size()) {
      std::size_t blank = step.find(' ', at);
      // The last word has no blank after it; taking the end of the step instead lets it through
      // and then ends the loop.
      if (blank == std::string::npos) blank = step.size();
      w.push_back(step.substr(at, blank - at));
      at = blank + 1;
    }
    if (w[0] == "write")
      write_file_bytes(w[1], SOURCE);
    else if (w[0] == "ln" && w[1] == "-s")
      ASSERT_EQ(::symlink(w[2].c_str(), w[3].c_str()), 0) << step;
    else if (w[0] == "ln")
      ASSERT_EQ(::link(w[1].c_str(), w[2].c_str()), 0) << step;
    else
      FAIL() << "unknown step " << step;
  }
}

class SourceProtectionTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(SourceProtectionTest, RefusesAndTouchesNoFile) {
  const RefusalCase& k = GetParam();
  ScratchDir dir;
  prepare(k.setup);
  // Taken after the setup and before the run, so the comparison at the end also catches a
  // temporary, output or header file that the refused run left behind.
  auto before = snapshot();
  TqcRun run = run_tqc(k.args);
  EXPECT_EQ(run.status, 1);
  // A refusal goes to standard output and leaves standard error empty, unlike a failed file
  // operation, which is reported there after "Error:: ".
  EXPECT_EQ(run.out, BANNER + "Require new name for " + k.which + " file. . .\nProgram aborted. . .\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(snapshot(), before);
}

// Where only the source is named, the other names come from it: help.src gives help.hlp, and with
// -h also help.h. Some clashes show only through links, where the names differ but the file is
// one. Others show only in the names: a.h and ./a.h do not exist yet when the check is made, so
// there is no file to compare. The labels serve as test names and must stay free of blanks and
// signs.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceProtectionTest,
    testing::Values(
        RefusalCase{
            "OutputIsTheSourceByAnotherName", {"write help.src"}, {"help.src", "./help.src"}, "output"},
        RefusalCase{"OutputIsAHardLinkToTheSource",
                    {"write help.src", "ln help.src copy.hlp"},
                    {"help.src", "copy.hlp"},
                    "output"},
        RefusalCase{"OutputIsASymbolicLinkToTheSource",
                    {"write help.src", "ln -s help.src help.hlp"},
                    {"help.src"},
                    "output"},
        RefusalCase{"SourceIsTheTemporaryFile", {"write TQC_.TMP"}, {"TQC_.TMP", "out.hlp"}, "input"},
        RefusalCase{"SourceIsTheTemporaryFileThroughALink",
                    {"write help.src", "ln -s help.src TQC_.TMP"},
                    {"help.src"},
                    "input"},
        RefusalCase{"SourceIsTheTemporaryFileThroughAHardLink",
                    {"write help.src", "ln help.src TQC_.TMP"},
                    {"-h", "help.src"},
                    "input"},
        RefusalCase{"HeaderIsTheSource", {"write x.h"}, {"-h", "x.h"}, "header"},
        RefusalCase{"HeaderIsTheSourceThroughALink",
                    {"write help.src", "ln -s help.src help.h"},
                    {"-h", "help.src"},
                    "header"},
        RefusalCase{"HeaderIsTheOutputFile", {"write a.src"}, {"-h", "a.src", "a.h"}, "header"},
        RefusalCase{
            "HeaderIsTheOutputFileByAnotherName", {"write a.src"}, {"-h", "a.src", "./a.h"}, "header"},
        RefusalCase{"HeaderIsTheTemporaryFile",
                    {"write a.src", "write TQC_.TMP", "ln TQC_.TMP a.h"},
                    {"-h", "a.src"},
                    "header"},
        RefusalCase{"OutputIsTheTemporaryFile", {"write a.src"}, {"a.src", "TQC_.TMP"}, "output"},
        RefusalCase{
            "OutputIsTheTemporaryFileByAnotherName", {"write a.src"}, {"a.src", "./TQC_.TMP"}, "output"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.what); });

// The link leads to a file that is not the source, so the check of names has no reason to refuse
// and standard output shows just the banner. The failure comes later, when the temporary file is
// opened.
TEST(TemporaryFileTest, SymbolicLinkIsNotFollowed) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  write_file_bytes("victim", "precious");
  ASSERT_EQ(::symlink("victim", "TQC_.TMP"), 0);
  TqcRun run = run_tqc({"help.src"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, BANNER);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the system's wording open.
  EXPECT_EQ(run.err.rfind("Error:: ", 0), 0u) << run.err;
  EXPECT_EQ(read_file_text("victim"), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink("TQC_.TMP")) << "what the compiler did not make it leaves alone";
  EXPECT_FALSE(file_is_there("help.hlp")) << "no help file is touched";
}

TEST(TemporaryFileTest, DirectoryIsRefused) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  ASSERT_TRUE(std::filesystem::create_directory("TQC_.TMP"));
  TqcRun run = run_tqc({"help.src"});
  EXPECT_EQ(run.status, 1);
  // The text is taken from strerror, so the test follows the wording of the system it runs on.
  EXPECT_EQ(run.err, std::string("Error:: ") + std::strerror(EISDIR) + "\n");
  EXPECT_TRUE(std::filesystem::is_directory("TQC_.TMP"));
}

// Opening a FIFO for writing normally waits until a reader comes, and here none does, so a
// compiler that opened it in the ordinary way would hang this test.
TEST(TemporaryFileTest, FifoIsRefusedWithoutWaiting) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  ASSERT_EQ(::mkfifo("TQC_.TMP", 0600), 0);
  TqcRun run = run_tqc({"help.src"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("Error:: ") + std::strerror(EINVAL) + "\n");
  EXPECT_TRUE(file_is_there("TQC_.TMP")) << "what the compiler did not make it leaves alone";
  EXPECT_FALSE(file_is_there("help.hlp"));
}

TEST(TemporaryFileTest, ExistingFileIsUsedWithoutBeingEmptiedAndThenDeleted) {
  // The expected file is made from the same source before the leftover temporary file exists.
  std::vector<std::uint8_t> clean = compile_help_source(SOURCE + "second\x0C");
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE + "second\x0C");
  // Far more bytes than this small source needs. If the compiler read the temporary file to its
  // end and not just what it had written, the old bytes would reach the help file. An ordinary
  // file found under this name is deleted after the run, while a link or FIFO stays.
  write_file_bytes("TQC_.TMP", std::string(100000, '\xAB'));
  TqcRun run = run_tqc({"help.src"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file_bytes("help.hlp"), clean) << "only the bytes of this run are read back";
  EXPECT_FALSE(file_is_there("TQC_.TMP"));
}

// Both links lead to one file. A check that followed them would take the header for the output and
// refuse, but the run must succeed, with the two links replaced by files of their own and their
// old target unchanged.
TEST(OutputFileTest, SymbolicLinkIsReplacedNotFollowed) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  write_file_bytes("victim", "precious");
  ASSERT_EQ(::symlink("victim", "help.hlp"), 0);
  ASSERT_EQ(::symlink("victim", "help.h"), 0);  // two links to one file are two entries
  TqcRun run = run_tqc({"-h", "help.src"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file_text("victim"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink("help.hlp"));
  EXPECT_FALSE(std::filesystem::is_symlink("help.h"));
  EXPECT_TRUE(help_file_invariants_hold(read_file_bytes("help.hlp")));
}

// A directory under the output name is no clash of names, so the run goes ahead and fails with an
// error. The temporary file must be gone after such a failure too.
TEST(OutputFileTest, DirectoryInTheWayIsReported) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  ASSERT_TRUE(std::filesystem::create_directory("help.hlp"));
  TqcRun run = run_tqc({"help.src"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("Error:: ", 0), 0u) << run.err;
  EXPECT_EQ(read_file_text("help.src"), SOURCE);
  EXPECT_FALSE(file_is_there("TQC_.TMP"));
}

}  // namespace
