// Output files that appear whole or not at all, the clean-up guard's rules,
// and a stream buffer that keeps its first write error.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system/clean_up_guard.h"
#include "system/file_descriptor.h"
#include "system/input_file.h"
#include "system/output_file.h"
#include "system/standard_output.h"
#include "tests/support/compile_help_source.h"

namespace {

// The names come in the directory's own order, not sorted, so a comparison with a list is reliable
// only for at most one entry.
std::vector<std::string> entries() {
  std::vector<std::string> found;
  DIR* d = ::opendir(".");
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") found.push_back(name);
  }
  ::closedir(d);
  return found;
}

// Parts of a file come from where they stand, fewer at its end and none
// past it; a pipe is copied to an unnamed temporary file when it is opened
// (held whole where none can be made) and gives the same parts, leaving no
// file behind.
TEST(InputParts, GiveEachPartOfAFileOrAPipe) {
  ScratchDir dir;
  std::string bytes;
  // 70000 bytes are more than the 65536 a Linux pipe holds by default, so a writer cannot finish
  // before the reader has taken some.
  for (int n = 0; n < 70000; ++n) bytes += static_cast<char>('a' + n % 26);
  write_file_bytes("in", bytes);
  ASSERT_EQ(::mkdir("tmp", 0700), 0);
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  const char* old_tmpdir = std::getenv("TMPDIR");
  // A copy, because the text getenv points to may not outlast the setenv calls below; old_tmpdir
  // itself is later only compared with null.
  std::string kept_tmpdir = old_tmpdir != nullptr ? old_tmpdir : "";
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = cwd;
  const struct {
    const char* name;
    std::string tmpdir;  // for the pipe's copy
  } inputs[] = {{"in", here + "/tmp"}, {"fifo", here + "/tmp"}, {"fifo", here + "/no such folder"}};
  // The third case names a folder that does not exist, so no temporary file can be made there and
  // the pipe's bytes must be held in memory.
  for (const auto& in : inputs) {
    SCOPED_TRACE(std::string(in.name) + " with TMPDIR " + in.tmpdir);
    ::setenv("TMPDIR", in.tmpdir.c_str(), 1);
    pid_t writer = -1;
    if (std::string(in.name) == "fifo") {
      // Opening a FIFO blocks until its other end is opened too, so the writer has to be a process
      // of its own.
      writer = ::fork();
      if (writer == 0) {
        int fd = ::open("fifo", O_WRONLY);
        bool ok = fd >= 0 && tqsys::write_all(fd, bytes.data(), bytes.size());
        ::_exit(ok ? 0 : 1);
      }
    }
    {
      tqsys::InputParts input;
      // The limit is exactly the file's size and must still be accepted; one byte less is refused
      // further down.
      ASSERT_EQ(input.open(in.name, bytes.size()), tqsys::InputResult::read);
      EXPECT_EQ(input.size(), bytes.size());
      // Of 70000 bytes, {69990, 100} can give only 10, {70000, 5} starts right at the end and
      // gives none, and {123456, 1} starts well past it.
      const struct {
        std::uint64_t offset;
        std::size_t length;
      } parts[] = {{0, 10}, {65536, 1000}, {69990, 100}, {70000, 5}, {123456, 1}};
      for (const auto& p : parts) {
        std::string got(p.length, '?');
        // No part here has 99 bytes and the text holds no '?', so a read that leaves count or the
        // buffer untouched shows up.
        std::size_t count = 99;
        ASSERT_TRUE(input.read(p.offset, p.length, got.data(), &count));
        // substr throws for an offset past the end, so 123456 needs the empty string spelled out.
        std::string expected = p.offset < bytes.size() ? bytes.substr(p.offset, p.length) : "";
        EXPECT_EQ(got.substr(0, count), expected) << p.offset;
      }
      // The folder is listed while the input is still open: after closing, a named copy could
      // already have been removed and would go unnoticed.
      DIR* spool_dir = ::opendir("tmp");
      int names = 0;
      while (dirent* e = ::readdir(spool_dir)) {
        std::string name = e->d_name;
        names += name != "." && name != "..";
      }
      ::closedir(spool_dir);
      EXPECT_EQ(names, 0) << "the copy of a pipe has a name";
    }
    if (writer > 0) {
      int status = 0;
      ::waitpid(writer, &status, 0);
      // Exit status 0 means that write_all delivered the whole text.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  // A pipe longer than allowed is refused, its copy too.
  pid_t writer = ::fork();
  // A reader that refuses the input need not take all of it, so this writer may hang in its write.
  // It is killed below and its status is not looked at.
  if (writer == 0) {
    int fd = ::open("fifo", O_WRONLY);
    bool ok = fd >= 0 && tqsys::write_all(fd, bytes.data(), bytes.size());
    ::_exit(ok ? 0 : 1);
  }
  ::setenv("TMPDIR", (here + "/tmp").c_str(), 1);
  tqsys::InputParts long_pipe;
  EXPECT_EQ(long_pipe.open("fifo", bytes.size() - 1), tqsys::InputResult::too_large);
  // A refused input must not report the size of what it had read so far.
  EXPECT_EQ(long_pipe.size(), 0u);
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  // A variable that was unset is removed again, not left behind as an empty one.
  if (old_tmpdir != nullptr)
    ::setenv("TMPDIR", kept_tmpdir.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  tqsys::InputParts large;
  EXPECT_EQ(large.open("in", bytes.size() - 1), tqsys::InputResult::too_large);
  tqsys::InputParts folder;
  EXPECT_EQ(folder.open(".", bytes.size()), tqsys::InputResult::directory);
}

TEST(OutputFile, IsNamedOnlyWhenCommittedAndKeepsTheOldFileUntilThen) {
  ScratchDir dir;
  // Both rounds take the same steps: first a file given up without a commit, then one committed.
  for (bool old : {false, true}) {
    SCOPED_TRACE(old ? "over an old file" : "a new file");
    ::unlink("out");
    if (old) write_file_bytes("out", "old");
    std::string error;
    {
      tqsys::OutputFile file;
      ASSERT_TRUE(file.open("out", "in", {}, &error)) << error;
      EXPECT_TRUE(file.write("new "));
      EXPECT_TRUE(file.write("bytes"));
      // While the file is open, the directory shows neither the new file nor a temporary name for
      // it.
      EXPECT_EQ(entries(), old ? std::vector<std::string>{"out"} : std::vector<std::string>{});
      if (old) {
        EXPECT_EQ(read_file_text("out"), "old");
      }
      // Not committed: nothing of it is left.
    }
    // Leaving the block without a commit must bring back exactly the earlier state, the old file
    // included.
    EXPECT_EQ(entries(), old ? std::vector<std::string>{"out"} : std::vector<std::string>{});
    tqsys::OutputFile file;
    ASSERT_TRUE(file.open("out", "in", {}, &error)) << error;
    EXPECT_TRUE(file.write("new "));
    EXPECT_TRUE(file.write("bytes"));
    ASSERT_TRUE(file.commit(&error)) << error;
    EXPECT_EQ(read_file_text("out"), "new bytes");
    // The commit leaves no second name beside the output.
    EXPECT_EQ(entries(), std::vector<std::string>{"out"});
  }
}

TEST(OutputFile, RefusesWhatItMustNotReplace) {
  ScratchDir dir;
  write_file_bytes("in", "input");
  ASSERT_EQ(::mkdir("folder", 0700), 0);
  std::string error;
  EXPECT_FALSE(tqsys::write_output_file("in", "in", "x", {}, &error));
  EXPECT_EQ(error, "it is the input file");
  EXPECT_FALSE(tqsys::write_output_file("folder", "in", "x", {}, &error));
  // The expected text comes from strerror, so the comparison does not depend on the platform's
  // wording.
  EXPECT_EQ(error, std::strerror(EISDIR));
  EXPECT_FALSE(tqsys::write_output_file("nowhere/out", "in", "x", {}, &error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  // A refusal that had already opened the file for writing would have emptied it.
  EXPECT_EQ(read_file_text("in"), "input");
}

TEST(CleanUpGuard, DeletesATemporaryOnlyWhileItsNameStandsForIt) {
  ScratchDir dir;
  int fd = ::open("temp", O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  // The guard gets the name together with an open descriptor of the same file, by which it can
  // tell this file from another that takes the name later.
  int slot = tqsys::guard_temporary("temp", fd);
  ASSERT_GE(slot, 0);
  // Another file under the name: kept.
  ASSERT_EQ(::rename("temp", "moved"), 0);
  write_file_bytes("temp", "someone else's");
  tqsys::guard_clean_up();
  EXPECT_EQ(read_file_text("temp"), "someone else's");
  ASSERT_EQ(::unlink("temp"), 0);
  ASSERT_EQ(::rename("moved", "temp"), 0);
  // The first clean-up left the entry in place, so the same slot still covers the file now that it
  // has its name back.
  tqsys::guard_clean_up();
  EXPECT_FALSE(file_is_there("temp"));
  // The entry is dropped before fd is closed, so the guard is not left with a descriptor number
  // that may be reused.
  tqsys::guard_forget_temporary(slot);
  ::close(fd);
}

TEST(CleanUpGuard, EmptiesAndRewritesWhatItIsTold) {
  ScratchDir dir;
  write_file_bytes("help", "half a help file");
  // The old text is longer than the new, so the comparison below also shows that the rest was cut
  // off.
  write_file_bytes("header", "head line and half the rest");
  int help = ::open("help", O_RDWR);
  int header = ::open("header", O_RDWR);
  ASSERT_GE(help, 0);
  ASSERT_GE(header, 0);
  static const char HEAD[] = "head line\n";
  tqsys::guard_empty(help);
  // The size leaves out the terminating zero: 10 bytes for this line.
  tqsys::guard_rewrite("header", HEAD, sizeof HEAD - 1);
  tqsys::guard_rewrite_file(header);
  ::close(help);  // the guard keeps descriptors of its own
  ::close(header);
  tqsys::guard_clean_up();
  EXPECT_EQ(read_file_text("help"), "");
  EXPECT_EQ(read_file_text("header"), "head line\n");
  // Not made yet: made from the bytes.
  tqsys::guard_rewrite_file(-1);
  ASSERT_EQ(::unlink("header"), 0);
  tqsys::guard_clean_up();
  EXPECT_EQ(read_file_text("header"), "head line\n");
  // The guard's state outlasts this test, so both targets are withdrawn; a later clean-up would
  // otherwise still act on them.
  tqsys::guard_empty(-1);
  tqsys::guard_rewrite(nullptr, nullptr, 0);
}

TEST(DescriptorBuffer, KeepsTheFirstWriteError) {
  // On Linux every write to /dev/full fails with ENOSPC, which gives a full disk without filling
  // one.
  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  {
    tqsys::DescriptorBuffer buffer(full);
    std::ostream out(&buffer);
    out << std::string(100000, 'x');
    out.flush();
    // The error may turn up while the text is inserted or only at the flush, so it is looked at
    // after both.
    EXPECT_EQ(buffer.first_error(), ENOSPC);
    // The stream itself must have failed as well, for callers that test only the stream.
    EXPECT_FALSE(out);
  }
  ::close(full);
  int null = ::open("/dev/null", O_WRONLY);
  tqsys::DescriptorBuffer buffer(null);
  std::ostream out(&buffer);
  // The same amount of text to a device that takes everything: the error must stay 0 when no write
  // fails.
  out << "fine" << std::string(100000, 'y');
  out.flush();
  EXPECT_EQ(buffer.first_error(), 0);
  EXPECT_TRUE(out);
  ::close(null);
}

}  // namespace
