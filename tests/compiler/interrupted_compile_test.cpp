// A compile stopped at each of its file operations in turn. At every step
// the help file on disk must not pass for a whole one unless it is the
// finished file (its header is written last), and the clean-up that a
// termination signal runs must leave the files as a failed compile does: an
// old help file and header as they were until the run made its own help
// file, from then on an empty help file and a header of its head line only;
// never a temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "compiler/file_io.h"
#include "tests/support/compile_help_source.h"
#include "tests/support/help_file_invariants.h"

namespace {

const std::string OLD_HELP = "an old help file";
const std::string OLD_HEADER = "an old header";
const std::string HEAD_LINE = "/* help.h - C header file - number reflects page */\r\n\r\n";

// Several loads and several pieces of copy, a file title and page titles.
std::string source() {
  std::string s = "\\$Stopped\n";
  for (int n = 0; n < 9; ++n) {
    s += "\\#Page " + std::to_string(n) + "\n";
    while (s.size() < 18000u * (n + 1))
      s += "Some text on a line, and \x9D"
           "more\x9C of it.\n";
    s += "\f";
  }
  return s;
}

// The observer runs while the compile's output is captured, so it notes
// what it finds rather than reporting it.
struct Watch {
  std::string whole_help;  // the finished help file
  int stop_at = 0;         // the operation at which the clean-up runs, counted over all kinds
  int seen = 0;
  bool stopped = false;
  std::string problems;
  void note(const std::string& where, const std::string& what) { problems += where + ": " + what + "\n"; }
};
Watch watch;

// What the clean-up must leave of a file that stood there before it.
void check_cleaned(const std::string& where, const char* name, const std::string& old_bytes,
                   bool before_there, const std::string& before, bool help_made, const std::string& made) {
  std::string now = read_file_text(name);
  if (help_made) {
    if (now != made) watch.note(where, std::string(name) + " holds \"" + now + "\"");
  } else if (file_is_there(name) != before_there || now != before || (before_there && before != old_bytes)) {
    watch.note(where, std::string(name) + " was changed before the help file was made");
  }
}

void observe(tqc::FileOp op, int nth) {
  ++watch.seen;
  if (watch.stopped) return;  // the files are no longer the run's own
  std::string where = "before operation " + std::to_string(nth) + " of kind " + std::to_string(op);
  std::string help = read_file_text("help.hlp");
  if (help_header_written(help) && help != watch.whole_help)
    watch.note(where, "a help file not yet whole has its header");
  if (watch.seen != watch.stop_at) return;
  watch.stopped = true;

  bool help_there = file_is_there("help.hlp"), header_there = file_is_there("help.h");
  std::string header = read_file_text("help.h");
  bool help_made = help_there && help != OLD_HELP;
  pid_t child = ::fork();
  if (child == 0) {
    ::raise(SIGTERM);  // the run's own handler cleans up and ends by it
    ::_exit(99);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
    watch.note(where, "the run did not end by its signal: status " + std::to_string(status));
  check_cleaned(where, "help.hlp", OLD_HELP, help_there, help, help_made, "");
  check_cleaned(where, "help.h", OLD_HEADER, header_there, header, help_made, HEAD_LINE);
  if (file_is_there("TQC_.TMP")) watch.note(where, "TQC_.TMP was left");
}

TEST(InterruptedCompile, CleanUpAtEveryFileOperation) {
  const std::string src = source();
  ASSERT_GE(src.size(), 2 * 65300u);
  int operations = 0;
  {
    ScratchDir dir;
    write_file_bytes("help.src", src);
    tqc::file_fault_clear();  // the counts from this run on
    TqcRun run = run_tqc({"-h", "help.src"});
    ASSERT_EQ(run.status, 0) << run.err;
    watch = Watch{};
    watch.whole_help = read_file_text("help.hlp");
    for (int op = 0; op < tqc::FOP_KIND_COUNT; ++op)
      operations += tqc::file_op_count(static_cast<tqc::FileOp>(op));
  }
  ASSERT_GT(operations, 20);
  for (int stop_at = 1; stop_at <= operations; ++stop_at) {
    ScratchDir dir;
    write_file_bytes("help.src", src);
    write_file_bytes("help.hlp", OLD_HELP);
    write_file_bytes("help.h", OLD_HEADER);
    watch.stop_at = stop_at;
    watch.seen = 0;
    watch.stopped = false;
    tqc::file_fault_clear();
    tqc::file_fault_observe(observe);
    // The run goes on over the files that the clean-up changed; only the
    // state right after the clean-up counts.
    run_tqc({"-h", "help.src"});
    tqc::file_fault_clear();
    ASSERT_TRUE(watch.stopped) << "operation " << stop_at << " was never reached";
    ASSERT_EQ(watch.problems, "");
  }
}

}  // namespace
