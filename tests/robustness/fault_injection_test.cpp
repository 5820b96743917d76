// Every file operation of a compile, failed in turn through the file layer's
// fault seam: each failure must be reported, end the run with status 1,
// leave no half-written help file and no temporary file (unless the failed
// operation is the test or the deletion of the temporary file itself), and
// never touch the source.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compiler/file_io.h"
#include "compiler/tqc.h"
#include "format/help_format.h"
#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

namespace {

// What a failed run may leave under the help file's name.
enum class HelpAfter {
  Empty,     // the file exists and holds nothing
  AsBefore,  // the run failed before it touched it
  Absent,    // the old one was deleted, the new one could not be made
  Complete,  // the compile was done; only the clean-up afterwards failed
};

const char* describe(HelpAfter h) {
  switch (h) {
    case HelpAfter::Empty:
      return "empty";
    case HelpAfter::AsBefore:
      return "as before the run";
    case HelpAfter::Absent:
      return "absent";
    case HelpAfter::Complete:
      return "complete";
  }
  return "?";
}

struct FaultKind {
  tqc::FileOp op;
  const char* name;
  int error;  // a distinct errno a kind, so the report shows which failed
};

const FaultKind fault_kinds[] = {
    {tqc::FOP_OPEN_READ, "open the source", ENOENT},
    {tqc::FOP_OPEN_RW, "open or create the temporary file", EROFS},
    {tqc::FOP_CREATE, "create the help file", EACCES},
    {tqc::FOP_READ, "read", EIO},
    {tqc::FOP_WRITE, "write", ENOSPC},
    {tqc::FOP_SEEK, "seek", ESPIPE},
    {tqc::FOP_DELETE, "delete", EPERM},
    {tqc::FOP_LENGTH, "find the source's length", EOVERFLOW},
    {tqc::FOP_IDENTIFY, "tell which file a name stands for", ELOOP},
    {tqc::FOP_EXISTS, "test what stands under the help file's name", ENAMETOOLONG},
    {tqc::FOP_CLOSE, "close", EDQUOT},
    {tqc::FOP_LOCK, "lock the temporary file", ENOLCK},
    {tqc::FOP_COPY, "copy the page texts into the help file", EIO},
};

// The identities of the names are told before anything is written, and once
// more at the end, when the temporary file is deleted only if its name still
// stands for the file that was locked; the help file's name is tested and an
// old one deleted before it is made; the temporary file is deleted last. The
// files are closed after the compile.
HelpAfter help_file_after(tqc::FileOp op, int nth, int count) {
  switch (op) {
    case tqc::FOP_OPEN_READ:
    case tqc::FOP_OPEN_RW:
    case tqc::FOP_LENGTH:
    case tqc::FOP_EXISTS:
    case tqc::FOP_LOCK:
      return HelpAfter::AsBefore;
    case tqc::FOP_CREATE:
      return HelpAfter::Absent;
    case tqc::FOP_DELETE:
    case tqc::FOP_IDENTIFY:
      return nth == count ? HelpAfter::Complete : HelpAfter::AsBefore;
    case tqc::FOP_CLOSE:
      return HelpAfter::Complete;
    default:
      return HelpAfter::Empty;
  }
}

// Only a failure of the end's identity test or deletion leaves the temporary
// file; after any other failure the run's own file is deleted, also when it
// could not be locked or told apart before.
bool temp_file_stays(tqc::FileOp op, int nth, int count) {
  return (op == tqc::FOP_DELETE || op == tqc::FOP_IDENTIFY) && nth == count;
}

std::string example_source() {
  std::vector<std::uint8_t> bytes = read_file_bytes(TQ_EXAMPLE_SOURCE);
  return std::string(bytes.begin(), bytes.end());
}

// Pages long enough that the source is read in loads, pages end past the
// reload mark, and the page texts are copied in more than one piece.
std::string large_source() {
  std::string source = "\\$Large help file\n";
  for (int page = 0; page < 12; ++page) {
    source += "\\#Page " + std::to_string(page) + "\n";
    for (int line = 0; line < 180; ++line)
      source += "Line " + std::to_string(line) + " of page " + std::to_string(page) +
                ", \x94with a link\x95 and    some blanks, filling the line to about fifty.\n";
    source += "\f";
  }
  return source;
}

const std::string old_help_bytes = "an old help file, to be replaced";

struct Scenario {
  const char* name;
  bool large;
  bool old_help_file;  // a help file of that name is there before the run
  // The way the page texts are copied into the help file: without one, the
  // way the compiler picks for the file system of the scratch folder.
  std::optional<tqc::CopyWay> copy_way = std::nullopt;
  bool kernel_copy = true;  // false: the kernel cannot copy, and the page texts are copied by hand
};

// The way the compiler picks for the help file of the scratch folder: the
// page texts come from the temporary file there, from its start.
tqc::CopyWay copy_way_in_scratch_folder(const std::vector<std::uint8_t>& help) {
  HelpHeader header;
  std::memcpy(&header, help.data(), sizeof header);
  tqc::File to(::open("help.hlp", O_RDONLY | O_CLOEXEC)), from(::open("help.src", O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(to.is_open() && from.is_open());
  return tqc::file_copy_way(to, header.data_offset, from, 0);
}

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class FaultInjection : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    source_ = GetParam().large ? large_source() : example_source();
    ASSERT_FALSE(source_.empty()) << "cannot read " << TQ_EXAMPLE_SOURCE;
    tqc::file_copy_way_fixed(GetParam().copy_way);
    tqc::file_kernel_copy(GetParam().kernel_copy);
  }
  void TearDown() override {
    tqc::file_fault_clear();
    tqc::file_copy_way_fixed(std::nullopt);
    tqc::file_kernel_copy(true);
  }

  void prepare_directory() const {
    write_file_bytes("help.src", source_);
    if (GetParam().old_help_file) write_file_bytes("help.hlp", old_help_bytes);
  }

  std::string source_;
};

TEST_P(FaultInjection, EveryFailedFileOperationIsReportedAndLosesNothing) {
  // A clean run first: how many operations of each kind a compile makes,
  // and the help file it writes.
  int counts[tqc::FOP_KIND_COUNT] = {};
  std::vector<std::uint8_t> good_help;
  {
    ScratchDir dir;
    prepare_directory();
    tqc::file_fault_clear();
    TqcRun run = run_tqc({"help.src"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (int op = 0; op < tqc::FOP_KIND_COUNT; ++op)
      counts[op] = tqc::file_op_count(static_cast<tqc::FileOp>(op));
    good_help = read_file_bytes("help.hlp");
    ASSERT_TRUE(help_file_invariants_hold(good_help));
    // The kernel's copy is tried only where it is the way picked, and then
    // once; a copy by hand reads the page texts back.
    tqc::CopyWay way = GetParam().copy_way.value_or(copy_way_in_scratch_folder(good_help));
    EXPECT_EQ(counts[tqc::FOP_COPY], way == tqc::CopyWay::kernel ? 1 : 0);
    if (GetParam().large) {  // read in loads, page texts copied in several pieces
      ASSERT_GE(source_.size(), 65300u);
      ASSERT_GT(good_help.size(), 2 * 65300u);
    }
  }

  for (const FaultKind& kind : fault_kinds) {
    int count = counts[kind.op];
    if (kind.op == tqc::FOP_COPY && count == 0) continue;  // copied by hand, checked above
    ASSERT_GT(count, 0) << "a compile makes no operation to " << kind.name;
    for (int nth = 1; nth <= count; ++nth) {
      SCOPED_TRACE(std::string(kind.name) + " number " + std::to_string(nth) + " of " +
                   std::to_string(count) + " fails");
      ScratchDir dir;
      prepare_directory();
      tqc::file_fault_arm(kind.op, nth, kind.error);
      TqcRun run = run_tqc({"help.src"});
      int reached = tqc::file_op_count(kind.op);
      tqc::file_fault_clear();

      ASSERT_GE(reached, nth) << "the faulty operation was never made";
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_EQ(run.err, std::string("Error:: ") + std::strerror(kind.error) + "\n");
      EXPECT_EQ(read_file_text("help.src"), source_) << "the source was changed";
      EXPECT_EQ(file_is_there("TQC_.TMP"), temp_file_stays(kind.op, nth, count));

      HelpAfter after = help_file_after(kind.op, nth, count);
      SCOPED_TRACE(std::string("the help file should be ") + describe(after));
      switch (after) {
        case HelpAfter::Empty:
          EXPECT_TRUE(file_is_there("help.hlp"));
          EXPECT_TRUE(read_file_bytes("help.hlp").empty());
          break;
        case HelpAfter::AsBefore:
          EXPECT_EQ(file_is_there("help.hlp"), GetParam().old_help_file);
          if (GetParam().old_help_file) {
            EXPECT_EQ(read_file_text("help.hlp"), old_help_bytes);
          }
          break;
        case HelpAfter::Absent:
          EXPECT_FALSE(file_is_there("help.hlp"));
          break;
        case HelpAfter::Complete:
          EXPECT_EQ(read_file_bytes("help.hlp"), good_help);
          break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Compiles, FaultInjection,
    ::testing::Values(Scenario{"Example", false, false}, Scenario{"ExampleOverOldHelpFile", false, true},
                      Scenario{"LargeSourceInLoads", true, false},
                      Scenario{"LargeSourceCopiedByTheKernel", true, false, tqc::CopyWay::kernel},
                      Scenario{"LargeSourceCopiedByHand", true, false, tqc::CopyWay::by_hand},
                      Scenario{"LargeSourceWhereTheKernelCannotCopy", true, false, tqc::CopyWay::kernel,
                               false}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
