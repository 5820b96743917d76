// Real compiles of a large source, stopped while the help file is open: by
// each signal that asks a program to end, by SIGKILL, by the file size
// limit and by a reader of its output that went away. Whatever stops it,
// no help file is left that could pass for a whole one, and a compile that
// could clean up leaves its files as a failed compile does.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bench/compiler/bench_source.h"
#include "tests/support/child_process.h"
#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

namespace {

const std::string HEAD_LINE = "/* help.h - C header file - number reflects page */\r\n\r\n";
const std::string OLD_HEADER = "an old header, to be replaced\n";

// 600 pages: the progress lines fill a pipe of one page long before the end.
std::string large_source() {
  std::string source;
  for (long n = 0; n < 600; ++n) source += bench::make_page(n, 5000);
  return source;
}

// Starts a compile whose standard output nobody reads and waits until it
// is stuck in the middle: the help file made, the pipe full.
bool start_stuck(const std::unique_ptr<Child>& tqc) {
  for (int i = 0; i < 10000; ++i) {
    if (tqc->pipe_bytes() >= 4096 && file_is_there("help.hlp")) return true;
    if (tqc->wait(0)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(Interruption, EachSignalLeavesTheFilesOfAFailedCompileAndEndsTheRunByIt) {
  const std::string source = large_source();
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    ScratchDir dir;
    write_file_bytes("help.src", source);
    write_file_bytes("help.h", OLD_HEADER);
    ChildSetup setup;
    setup.stdout_pipe = true;
    auto tqc = std::make_unique<Child>(std::vector<std::string>{TQC_PATH, "-h", "help.src"}, setup);
    ASSERT_TRUE(start_stuck(tqc)) << "the compile did not get stuck in its output";
    ASSERT_EQ(::kill(tqc->pid(), sig), 0);
    ASSERT_TRUE(tqc->wait());
    EXPECT_EQ(tqc->term_signal(), sig) << "ended by the signal, as the shell should see it";
    std::string help = read_file_text("help.hlp");
    EXPECT_FALSE(help_header_written(help)) << "a help file cut short passes for a whole one";
    if (sig == SIGKILL) continue;
    EXPECT_EQ(help.size(), 0u);
    EXPECT_EQ(read_file_text("help.h"), HEAD_LINE);
    EXPECT_FALSE(file_is_there("TQC_.TMP"));
    EXPECT_EQ(read_file_text("help.src"), source);
  }
}

TEST(Interruption, FileSizeLimitIsAnErrorOfItsOwn) {
  ScratchDir dir;
  write_file_bytes("help.src", large_source());
  ChildSetup setup;
  setup.file_size = 200000;
  Child tqc({TQC_PATH, "-h", "help.src"}, setup);
  ASSERT_TRUE(tqc.wait());
  EXPECT_EQ(tqc.exit_status(), 1);
  EXPECT_EQ(tqc.err(), std::string("Error:: ") + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(read_file_text("help.hlp"), "");
  EXPECT_EQ(read_file_text("help.h"), HEAD_LINE);
  EXPECT_FALSE(file_is_there("TQC_.TMP"));
}

TEST(Interruption, ReaderOfTheOutputThatWentAwayFailsTheRunButKeepsTheHelpFile) {
  ScratchDir dir;
  write_file_bytes("help.src", large_source());
  ChildSetup setup;
  setup.stdout_pipe = true;
  Child tqc({TQC_PATH, "help.src"}, setup);
  tqc.close_pipe();
  ASSERT_TRUE(tqc.wait());
  EXPECT_EQ(tqc.exit_status(), 1);
  EXPECT_EQ(tqc.err(), std::string("Error:: standard output: ") + std::strerror(EPIPE) + "\n");
  EXPECT_TRUE(help_file_invariants_hold(read_file_bytes("help.hlp")));
  EXPECT_FALSE(file_is_there("TQC_.TMP"));
}

}  // namespace
