// Every file operation of a run is checked: failing any one of them ends the
// run with the error report and status 1, never with a help file cut short,
// and never touches the source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "compiler/file_io.h"
#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

namespace {

// Chunked mode with a new load, several pages and a file title.
std::string fault_source() {
  std::string source = "\\$Faults\n";
  for (int n = 0; n < 6; ++n) {
    source += "\\#Page " + std::to_string(n) + "\n";
    while (source.size() < 13000u * (n + 1)) source += "Some text on a line, and more of it.\n";
    source += std::string(30, '\x80') + "\x0C";
  }
  return source;
}

struct FaultScene {
  ScratchDir dir;
  explicit FaultScene(const std::string& source) {
    write_file_bytes("help.src", source);
    write_file_bytes("help.hlp", "an older help file");
    write_file_bytes("help.h", "an older header");
  }
};

class FileFaultTest : public testing::TestWithParam<tqc::FileOp> {
 protected:
  void TearDown() override {
    tqc::file_fault_clear();
    tqc::file_copy_way_fixed(std::nullopt);
  }
};

TEST_P(FileFaultTest, EachOperationFailingInTurnFailsTheRun) {
  const tqc::FileOp op = GetParam();
  const std::string source = fault_source();
  ASSERT_GE(source.size(), 65300u);
  // The kernel's copy is made only where it is the way picked.
  if (op == tqc::FOP_COPY) tqc::file_copy_way_fixed(tqc::CopyWay::kernel);
  int count;
  {
    FaultScene clean(source);
    tqc::file_fault_clear();
    TqcRun run = run_tqc({"-h", "help.src"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    count = tqc::file_op_count(op);
  }
  ASSERT_GT(count, 0);
  for (int nth = 1; nth <= count; ++nth) {
    SCOPED_TRACE("operation " + std::to_string(nth) + " of " + std::to_string(count));
    FaultScene s(source);
    tqc::file_fault_arm(op, nth, EIO);
    TqcRun run = run_tqc({"-h", "help.src"});
    tqc::file_fault_clear();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("Error:: ") + std::strerror(EIO) + "\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(read_file_text("help.src"), source);
    std::vector<std::uint8_t> help = read_file_bytes("help.hlp");
    if (!help.empty() && read_file_text("help.hlp") != "an older help file") {
      EXPECT_TRUE(help_file_invariants_hold(help)) << "a help file is whole or empty";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, FileFaultTest,
                         testing::Values(tqc::FOP_OPEN_READ, tqc::FOP_OPEN_RW, tqc::FOP_CREATE, tqc::FOP_READ,
                                         tqc::FOP_WRITE, tqc::FOP_SEEK, tqc::FOP_LENGTH, tqc::FOP_EXISTS,
                                         tqc::FOP_DELETE, tqc::FOP_CLOSE, tqc::FOP_IDENTIFY, tqc::FOP_LOCK,
                                         tqc::FOP_COPY));

// Writes while the help file is still empty: the page texts to the
// temporary file, and last the first write of the assembly.
int empty_help_file_writes;
void count_writes_before_the_help_file(tqc::FileOp op, int) {
  if (op == tqc::FOP_WRITE && read_file_bytes("help.hlp").empty()) ++empty_help_file_writes;
}

// How many writes of a compile of the source put page texts into the
// temporary file, before the assembly writes the help file.
int page_text_writes(const std::string& source) {
  FaultScene s(source);
  empty_help_file_writes = 0;
  tqc::file_fault_clear();
  tqc::file_fault_observe(count_writes_before_the_help_file);
  EXPECT_EQ(run_tqc({"help.src"}).status, 0);
  tqc::file_fault_clear();
  return empty_help_file_writes - 1;
}

TEST(FileFaultTest, FailedWriteOfTheHelpFileLeavesItEmpty) {
  const std::string source = fault_source();
  const int page_writes = page_text_writes(source);
  ASSERT_GT(page_writes, 0);
  FaultScene s(source);
  // After the page texts: the index, the header (and the pieces of a copy
  // by hand); the second write of the assembly fails.
  tqc::file_fault_arm(tqc::FOP_WRITE, page_writes + 2, ENOSPC);
  TqcRun run = run_tqc({"help.src"});
  tqc::file_fault_clear();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Successful compile."), std::string::npos);
  EXPECT_EQ(run.err, std::string("Error:: ") + std::strerror(ENOSPC) + "\n");
  EXPECT_TRUE(read_file_bytes("help.hlp").empty());
  EXPECT_FALSE(file_is_there("TQC_.TMP"));
}

}  // namespace

namespace {

// A help file left empty after its assembly failed is a failed compile: the
// header of page numbers gets no page lines either.
TEST(FileFaultTest, FailedAssemblyLeavesTheHeaderWithoutPageLines) {
  const std::string source = fault_source();
  int help_writes;
  {
    FaultScene s(source);
    tqc::file_fault_clear();
    ASSERT_EQ(run_tqc({"help.src"}).status, 0);
    help_writes = tqc::file_op_count(tqc::FOP_WRITE);
  }
  const int page_writes = page_text_writes(source);
  ASSERT_GT(page_writes, 0);
  ASSERT_GT(help_writes, page_writes);
  for (int nth = page_writes + 1; nth <= help_writes; ++nth) {
    SCOPED_TRACE("failing write " + std::to_string(nth));
    FaultScene s(source);
    tqc::file_fault_arm(tqc::FOP_WRITE, nth, ENOSPC);
    TqcRun run = run_tqc({"-h", "help.src"});
    tqc::file_fault_clear();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Successful compile."), std::string::npos);
    EXPECT_TRUE(read_file_bytes("help.hlp").empty());
    EXPECT_EQ(read_file_text("help.h"), "/* help.h - C header file - number reflects page */\r\n\r\n");
  }
}

}  // namespace

namespace {

// Where the kernel's copy is the way picked but the kernel cannot copy
// between the temporary file and the help file (an old kernel, a file
// system without the call), the compiler copies the page texts itself, to
// the same bytes.
TEST(FileFaultTest, PageTextsAreCopiedByHandWhereTheKernelCannot) {
  const std::string source = fault_source();
  tqc::file_copy_way_fixed(tqc::CopyWay::kernel);
  std::vector<std::uint8_t> kernel_copied;
  int kernel_reads;
  {
    FaultScene s(source);
    tqc::file_fault_clear();
    ASSERT_EQ(run_tqc({"help.src"}).status, 0);
    ASSERT_EQ(tqc::file_op_count(tqc::FOP_COPY), 1);
    kernel_reads = tqc::file_op_count(tqc::FOP_READ);
    kernel_copied = read_file_bytes("help.hlp");
  }
  for (int error : {EXDEV, ENOSYS, EOPNOTSUPP, EINVAL}) {
    SCOPED_TRACE(std::strerror(error));
    FaultScene s(source);
    tqc::file_fault_arm(tqc::FOP_COPY, 1, error);
    TqcRun run = run_tqc({"help.src"});
    int reads = tqc::file_op_count(tqc::FOP_READ);
    tqc::file_fault_clear();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_GT(reads, kernel_reads) << "the temporary file was read back";
    EXPECT_EQ(read_file_bytes("help.hlp"), kernel_copied);
    EXPECT_FALSE(file_is_there("TQC_.TMP"));
  }
  tqc::file_copy_way_fixed(std::nullopt);
}

// Both ways give the same help file, and the copy by hand reads the page
// texts back in pieces of half a mebibyte: those of this source, more than
// 65,300 bytes, in one read.
TEST(FileFaultTest, BothWaysOfCopyingThePageTextsGiveTheSameHelpFile) {
  const std::string source = fault_source();
  std::vector<std::uint8_t> help[2];
  int reads[2];
  const tqc::CopyWay ways[2] = {tqc::CopyWay::kernel, tqc::CopyWay::by_hand};
  for (int w = 0; w < 2; ++w) {
    FaultScene s(source);
    tqc::file_copy_way_fixed(ways[w]);
    tqc::file_fault_clear();
    ASSERT_EQ(run_tqc({"help.src"}).status, 0);
    reads[w] = tqc::file_op_count(tqc::FOP_READ);
    EXPECT_EQ(tqc::file_op_count(tqc::FOP_COPY), ways[w] == tqc::CopyWay::kernel ? 1 : 0);
    help[w] = read_file_bytes("help.hlp");
    EXPECT_FALSE(file_is_there("TQC_.TMP"));
  }
  tqc::file_copy_way_fixed(std::nullopt);
  EXPECT_EQ(help[0], help[1]);
  ASSERT_TRUE(help_file_invariants_hold(help[1]));
  EXPECT_EQ(reads[1], reads[0] + 1) << "page texts of " << help[1].size() << " bytes in one piece";
}

// The way the page texts are copied, as the file systems ask.
TEST(CopyWayTest, TheKernelCopiesWhereItCanCloneOrTheFileSystemCopiesItself) {
  constexpr std::uint32_t ext4 = 0xEF53, tmpfs = 0x01021994, btrfs = 0x9123683E, xfs = 0x58465342,
                          nfs = 0x6969, smb2 = 0xFE534D42, fuse = 0x65735546, unknown = 0x12345678;
  const struct {
    const char* what;
    tqc::CopyFacts facts;
    tqc::CopyWay way;
  } cases[] = {
      {"ext4", {true, ext4, 4096, 104, 0}, tqc::CopyWay::by_hand},
      {"ext4 on block boundaries", {true, ext4, 4096, 8192, 0}, tqc::CopyWay::by_hand},
      {"tmpfs", {true, tmpfs, 4096, 104, 0}, tqc::CopyWay::by_hand},
      {"btrfs off the block boundaries", {true, btrfs, 4096, 104, 0}, tqc::CopyWay::by_hand},
      {"btrfs on block boundaries: a clone", {true, btrfs, 4096, 8192, 0}, tqc::CopyWay::kernel},
      {"xfs on block boundaries: a clone", {true, xfs, 4096, 4096, 0}, tqc::CopyWay::kernel},
      {"xfs, the source off a boundary", {true, xfs, 4096, 4096, 100}, tqc::CopyWay::by_hand},
      {"NFS: a copy on the server", {true, nfs, 1048576, 104, 0}, tqc::CopyWay::kernel},
      {"SMB", {true, smb2, 1048576, 104, 0}, tqc::CopyWay::kernel},
      {"FUSE", {true, fuse, 4096, 104, 0}, tqc::CopyWay::kernel},
      {"a file system not known here", {true, unknown, 4096, 104, 0}, tqc::CopyWay::kernel},
      {"two file systems", {false, nfs, 4096, 4096, 0}, tqc::CopyWay::by_hand},
  };
  for (const auto& k : cases) EXPECT_EQ(tqc::copy_way_for(k.facts), k.way) << k.what;
}

}  // namespace
