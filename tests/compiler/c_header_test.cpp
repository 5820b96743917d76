// The C header file of page numbers written with -h.
#include "compiler/c_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "compiler/file_io.h"
#include "tests/support/compile_help_source.h"

namespace {

// The title may have at most 31 bytes: it is copied without a terminator, and the zeros already in
// the field end it. The check of the last byte shows that the conversion did not write over that
// zero.
std::string identifier(const std::string& title) {
  char field[32] = {};
  std::memcpy(field, title.data(), title.size());
  tqc::title_to_identifier(field);
  EXPECT_EQ(field[31], 0);
  return std::string(field, strnlen(field, 32));
}

TEST(CHeaderTest, TitleToIdentifier) {
  struct Case {
    std::string title;
    std::string name;
  } cases[] = {
      {"Main Index", "MAIN_INDEX"},
      {"what's new?", "WHAT'S_NEW?"},
      {"Keys 2 and 3", "KEYS_2_AND_3"},
      {"\x82t\xE9 \x92x", "\x82T\xE9_\x92X"},  // only a to z are raised
      {"", ""},
      {"a{z}`", "A{Z}`"},  // the neighbours of a and z stay
  };
  for (const Case& k : cases) EXPECT_EQ(identifier(k.title), k.name) << k.title;
}

TEST(CHeaderTest, FileByteForByte) {
  const std::string t31 = "a title of exactly thirty-one c";
  // 31 characters are the most that leave a closing zero in a 32-byte title field.
  ASSERT_EQ(t31.size(), 31u);
  std::string source =
      "\\#Main Index\nx\x0C"
      "no title\x0C\\#what's new?\ny\x0C\\#" +
      t31 + "\nz\x0C";
  // Pages 4 to 11 share the title P and page 12 follows, so the numbers pass from one digit to
  // two. In the expected header the short names are padded until the numbers start in one column,
  // while the 31-character name is kept whole and pushes its number to the right. The untitled
  // page 1 still has its line, with the name left blank.
  for (int n = 4; n < 12; ++n) source += "\\#P\nfiller\x0C";
  source += "\\#Last one\nend\x0C";

  ScratchDir dir;
  write_file_bytes("HELP.src", source);
  TqcRun run = run_tqc({"-h", "HELP.src"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::string expected =
      "/* HELP.h - C header file - number reflects page */\r\n\r\n"
      "#define  MAIN_INDEX            0\r\n"
      "#define                        1\r\n"
      "#define  WHAT'S_NEW?           2\r\n"
      "#define  A_TITLE_OF_EXACTLY_THIRTY-ONE_C  3\r\n";
  for (int n = 4; n < 12; ++n) expected += "#define  P                     " + std::to_string(n) + "\r\n";
  expected += "#define  LAST_ONE              12\r\n";
  EXPECT_EQ(read_file_text("HELP.h"), expected);
  // The entry of page 0 starts at byte 64 with its title, which is still in mixed case and with
  // its space: the conversion to an identifier does not reach the help file.
  std::vector<std::uint8_t> help = read_file_bytes("HELP.hlp");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&help[64])), "Main Index")
      << "the help file keeps the titles as written";
}

TEST(CHeaderTest, HeaderThatCannotBeCreated) {
  ScratchDir dir;
  write_file_bytes("help.src", "\\#Page\nx\x0C");
  // A directory that already has the header's name makes its creation fail with EISDIR, after the
  // help file is done.
  ASSERT_TRUE(std::filesystem::create_directory("help.h"));
  TqcRun run = run_tqc({"-h", "help.src"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.find("Creating header file"), std::string::npos);
  EXPECT_EQ(run.err, std::string("Error:: ") + std::strerror(EISDIR) + "\n");
  EXPECT_FALSE(read_file_bytes("help.hlp").empty()) << "the help file was written before";
  EXPECT_FALSE(file_is_there("TQC_.TMP"));
}

// A write of the header that fails leaves it empty, like the help file of a
// failed compile, and the run ends with status 1.
TEST(CHeaderTest, HeaderWriteThatFailsLeavesItEmpty) {
  ScratchDir dir;
  write_file_bytes("help.src", "\\#One\nx\x0C\\#Two\ny\x0C\\#Three\nz\x0C");
  tqc::file_fault_clear();
  ASSERT_EQ(run_tqc({"help.src"}).status, 0);
  // The run without -h gives the number of writes the help file takes, and the run with -h adds
  // those of the header. With 5 and 8, for example, the loop below would fail writes 6, 7 and 8 in
  // turn, one in each run.
  int help_writes = tqc::file_op_count(tqc::FOP_WRITE);
  tqc::file_fault_clear();
  ASSERT_EQ(run_tqc({"-h", "help.src"}).status, 0);
  int all_writes = tqc::file_op_count(tqc::FOP_WRITE);
  // The help file of the run without a fault is what each failing run has to reproduce.
  std::vector<std::uint8_t> help = read_file_bytes("help.hlp");
  ASSERT_GT(all_writes, help_writes) << "the header is written after the help file";
  for (int nth = help_writes + 1; nth <= all_writes; ++nth) {
    SCOPED_TRACE("failing write " + std::to_string(nth));
    tqc::file_fault_arm(tqc::FOP_WRITE, nth, ENOSPC);
    TqcRun run = run_tqc({"-h", "help.src"});
    tqc::file_fault_clear();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("Error:: ") + std::strerror(ENOSPC) + "\n");
    EXPECT_TRUE(file_is_there("help.h"));
    EXPECT_TRUE(read_file_bytes("help.h").empty());
    EXPECT_EQ(read_file_bytes("help.hlp"), help) << "the help file was complete before";
    EXPECT_FALSE(file_is_there("TQC_.TMP"));
  }
}

}  // namespace
