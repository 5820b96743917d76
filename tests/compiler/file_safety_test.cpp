// What the compiler does with files that are not what they seem, a
// temporary file that another compile or another user has a hand in, and
// messages that cannot be written: it never blocks, never writes through to
// a file it did not make, and never ends with status 0 when the user missed
// a message. Real runs of tqc where a test could otherwise hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "compiler/c_header.h"
#include "tests/support/child_process.h"
#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

namespace {

// Two small titled pages, each ended by a form feed.
const std::string SOURCE = "\\#First\nOne\x0C\\#Second\nTwo\x0C";
// Printed before any file is opened, so a run refused at its source or temporary file has this as
// its whole standard output.
const std::string BANNER = "\n   TidalQuill Help Compiler v.1.0\n    Copyright (c) TidalQuill Software\n\n";
const std::string WAIT_LINE = "Waiting for TQC_.TMP, which another compile is using\n";

// The text comes from strerror, as the tests expect of the compiler, so no system's wording is
// fixed here.
std::string error_report(int error) { return std::string("Error:: ") + std::strerror(error) + "\n"; }

// Opening a fifo to read blocks until a writer comes, and /dev/zero has no end. Either could hang
// a compiler that simply opened and read its source, so it runs as a child with a bounded wait.
TEST(NonRegularFileTest, SourceThatIsNoRegularFileIsRefusedWithoutWaiting) {
  struct Case {
    const char* what;
    int error;
  } cases[] = {{"fifo", EINVAL}, {"directory", EISDIR}, {"/dev/zero", EINVAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    // The label doubles as the path. Only /dev/zero is there already; the other two are made
    // below.
    std::string source = c.what;
    if (source == "fifo") {
      ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    } else if (source == "directory") {
      ASSERT_EQ(::mkdir("directory", 0700), 0);
    }
    Child tqc({TQC_PATH, source, "help.hlp"});
    ASSERT_TRUE(tqc.wait(10000)) << "the compiler waits on its source";
    EXPECT_EQ(tqc.exit_status(), 1);
    EXPECT_EQ(tqc.out(), BANNER);
    EXPECT_EQ(tqc.err(), error_report(c.error));
    EXPECT_FALSE(file_is_there("help.hlp"));
    EXPECT_FALSE(file_is_there("TQC_.TMP"));
  }
}

// Only one of the two outputs is a fifo in each round, so the refusal has to work for the help
// file and for the header separately.
TEST(NonRegularFileTest, HelpFileOrHeaderThatIsAFifoIsLeftAlone) {
  for (const char* fifo : {"help.hlp", "help.h"}) {
    SCOPED_TRACE(fifo);
    ScratchDir dir;
    write_file_bytes("help.src", SOURCE);
    ASSERT_EQ(::mkfifo(fifo, 0600), 0);
    Child tqc({TQC_PATH, "-h", "help.src"});
    ASSERT_TRUE(tqc.wait(10000));
    EXPECT_EQ(tqc.exit_status(), 1);
    EXPECT_EQ(tqc.err(), error_report(EINVAL));
    struct stat st;
    // lstat looks at the directory entry itself, so a symbolic link put in its place would not
    // pass for the fifo.
    ASSERT_EQ(::lstat(fifo, &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "what the compiler did not make it does not replace";
    EXPECT_FALSE(file_is_there("TQC_.TMP"));
  }
}

TEST(LostOutputTest, FullOrClosedStandardOutputFailsTheRunAndKeepsTheHelpFile) {
  std::vector<std::uint8_t> clean = compile_help_source(SOURCE);
  ChildSetup full, closed;
  // Every write to /dev/full fails with ENOSPC, while a write to a closed descriptor fails with
  // EBADF.
  full.stdout_file = "/dev/full";
  closed.close_stdout = true;
  struct Case {
    const char* what;
    ChildSetup setup;
    std::string err;
  } cases[] = {
      {"full", full, "Error:: standard output: " + std::string(std::strerror(ENOSPC)) + "\n"},
      {"closed", closed, "Error:: standard output: " + std::string(std::strerror(EBADF)) + "\n"},
  };
  // Output longer than one buffer: the first write fails, and the error is
  // that write's, not the stream's later EIO.
  std::string many_pages;
  for (int n = 0; n < 600; ++n) many_pages += "\\#P" + std::to_string(n) + "\nx\n\x0c";
  for (const Case& c : cases) {
    for (const std::string& source : {std::string(SOURCE), many_pages}) {
      SCOPED_TRACE(std::string(c.what) + (source == many_pages ? ", many pages" : ""));
      ScratchDir dir;
      write_file_bytes("help.src", source);
      Child tqc({TQC_PATH, "help.src"}, c.setup);
      ASSERT_TRUE(tqc.wait());
      EXPECT_EQ(tqc.exit_status(), 1);
      EXPECT_EQ(tqc.err(), c.err);
      if (source == SOURCE) {
        // With descriptor 1 closed, the next file opened can be given that number, and messages
        // would then land in it. Comparing with a clean compile shows that the help file took
        // none.
        EXPECT_EQ(read_file_bytes("help.hlp"), clean) << "no message went into a file";
      }
      EXPECT_FALSE(file_is_there("TQC_.TMP"));
    }
  }
}

TEST(HeaderCommentTest, NameNeverEndsTheHeadLinesComment) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"help.h", "help.h"}, {"a*/x.h", "a*\\/x.h"}, {"a/*x.h", "a/\\*x.h"}, {"a/*/x.h", "a/\\*\\/x.h"},
      {"*/", "*\\/"},       {"**//", "**\\//"},     {"a*", "a*"},           {"/", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(tqc::comment_text(c.text), c.shown) << c.text;

  ScratchDir dir;
  ASSERT_EQ(::mkdir("a*", 0700), 0);
  write_file_bytes("a*/x.src", SOURCE);
  TqcRun run = run_tqc({"-h", "a*/x.src"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string header = read_file_text("a*/x.h");
  std::string head = "/* a*\\/x.h - C header file - number reflects page */\r\n";
  EXPECT_EQ(header.substr(0, head.size()), head);
  EXPECT_EQ(header.find("*/"), head.size() - 4) << "the comment ends at the end of the head line";
}

TEST(TemporaryFileOwnershipTest, HardLinkedTemporaryFileIsNeverWritten) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  write_file_bytes("precious", "precious bytes");
  // Both names now stand for one file: writing or truncating TQC_.TMP would destroy the bytes of
  // precious.
  ASSERT_EQ(::link("precious", "TQC_.TMP"), 0);
  TqcRun run = run_tqc({"help.src"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, BANNER);
  EXPECT_EQ(run.err, error_report(EMLINK));
  EXPECT_EQ(read_file_text("precious"), "precious bytes");
  // Checked by its own name, since deleting this link would leave precious intact and go unnoticed
  // above.
  EXPECT_EQ(read_file_text("TQC_.TMP"), "precious bytes") << "not deleted";
  EXPECT_FALSE(file_is_there("help.hlp"));
}

TEST(TemporaryFileOwnershipTest, TemporaryFileOfAnotherUserIsNeverWritten) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  // The mode set next lets everyone write, so the file's permissions do not account for the
  // refusal; its owner must.
  write_file_bytes("TQC_.TMP", "another user's bytes");
  ::chmod("TQC_.TMP", 0666);
  // Any user but the one running the test: 65534, or 65533 when that is the test's own.
  uid_t other = ::geteuid() == 65534 ? 65533 : 65534;
  // A group of -1 leaves the group unchanged. Giving a file away needs privilege, so an ordinary
  // user's run skips the test.
  if (::chown("TQC_.TMP", other, static_cast<gid_t>(-1)) != 0) GTEST_SKIP() << "cannot give a file away here";
  TqcRun run = run_tqc({"help.src"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, error_report(EPERM));
  EXPECT_EQ(read_file_text("TQC_.TMP"), "another user's bytes");
  EXPECT_FALSE(file_is_there("help.hlp"));
}

// Another compile holding "TQC_.TMP", as the test plays it.
struct LockHolder {
  int fd = -1;
  LockHolder() {
    // O_EXCL makes sure the holder made the file itself. O_CLOEXEC keeps the descriptor out of the
    // compiler started later: a flock lock lasts while any copy of its descriptor is open, so an
    // inherited one would leave the compiler waiting on itself.
    fd = ::open("TQC_.TMP", O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX), 0);
  }
  ~LockHolder() {
    // Closing the descriptor releases the lock but leaves the file in place.
    if (fd >= 0) ::close(fd);
  }
};

// Polls for the exact text, up to 5000 times with a millisecond between. It returns quietly when
// time runs out, so the caller has to check the text itself.
void wait_for_text(const Child& child, const std::string& text) {
  for (int i = 0; i < 5000 && child.err() != text; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// When the holder deletes the file first, the compiler gets its lock on a file that no longer has
// the name, and must still end with a good help file and no temporary file. When the holder only
// lets go, the file it left is still there to be dealt with.
TEST(TemporaryFileLockTest, SecondCompileWaitsAndSaysSoOnce) {
  std::vector<std::uint8_t> clean = compile_help_source(SOURCE);
  for (bool deleted_first : {true, false}) {
    SCOPED_TRACE(deleted_first ? "the holder deletes the file, then lets go" : "the holder only lets go");
    ScratchDir dir;
    write_file_bytes("help.src", SOURCE);
    // Held by pointer so that the lock can be dropped in the middle of the test.
    auto holder = std::make_unique<LockHolder>();
    Child tqc({TQC_PATH, "help.src"});
    wait_for_text(tqc, WAIT_LINE);
    EXPECT_EQ(tqc.err(), WAIT_LINE);
    EXPECT_FALSE(tqc.wait(100)) << "it goes on while the lock is held";
    EXPECT_EQ(read_file_text("help.hlp"), "") << "it has not got to the help file";
    // Deleted while the lock is still held; after letting go, this could remove the file the
    // waiting compile had just taken over.
    if (deleted_first) ::unlink("TQC_.TMP");
    holder.reset();
    ASSERT_TRUE(tqc.wait());
    EXPECT_EQ(tqc.exit_status(), 0) << tqc.err();
    EXPECT_EQ(tqc.err(), WAIT_LINE) << "said once";
    EXPECT_EQ(read_file_bytes("help.hlp"), clean);
    EXPECT_FALSE(file_is_there("TQC_.TMP"));
  }
}

TEST(TemporaryFileLockTest, WaitLineThatCannotBeWrittenFailsTheRun) {
  ScratchDir dir;
  write_file_bytes("help.src", SOURCE);
  auto holder = std::make_unique<LockHolder>();
  ChildSetup no_stderr;
  no_stderr.close_stderr = true;
  Child tqc({TQC_PATH, "help.src"}, no_stderr);
  // With standard error closed there is no wait line to poll for, so a fixed wait shows that the
  // compiler is held up.
  EXPECT_FALSE(tqc.wait(200));
  ::unlink("TQC_.TMP");
  holder.reset();
  ASSERT_TRUE(tqc.wait());
  // The lost message changes only the status: the compile still runs to its end once the lock is
  // free.
  EXPECT_EQ(tqc.exit_status(), 1) << "the user was not told why the compile waited";
  EXPECT_TRUE(help_file_invariants_hold(read_file_bytes("help.hlp"))) << "the help file is kept";
  EXPECT_FALSE(file_is_there("TQC_.TMP"));
}

}  // namespace
