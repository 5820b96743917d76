// The compiler under an address space limit, swept in steps of a page from
// where the program cannot even start to where the compile succeeds: every
// run either never reaches the compiler (and touches no file), or ends with
// the error report "Cannot allocate memory", status 1 and the files of a
// failed compile, or succeeds. Never an abort, never a file left behind.
// With the heap grown exactly as asked (no padding), each allocation of the
// run has a limit at which it is the one that fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/compile_help_source.h"

namespace {

const std::string OLD_HELP = "an old help file";
const std::string OLD_HEADER = "an old header";
const std::string HEAD_LINE = "/* help.h - C header file - number reflects page */\r\n\r\n";
const std::string BANNER = "\n   TidalQuill Help Compiler v.1.0\n";
const std::string NO_MEMORY = std::string("Error:: ") + std::strerror(ENOMEM) + "\n";

std::string source() {
  std::string s = "\\$Memory\n";
  for (int n = 0; n < 5; ++n) {
    s += "\\#Page " + std::to_string(n) + "\n";
    while (s.size() < 15000u * (n + 1))
      s += "A line of text, \x94"
           "a link\x95 and some more words.\n";
    s += "\f";
  }
  return s;
}

enum class Outcome { NotStarted, OutOfMemory, Compiled, Wrong };

struct Sweep {
  std::string src;
  std::vector<std::uint8_t> clean_help;
  std::vector<std::string> environment;
  std::string last_problem;

  Outcome run(rlim_t kib) {
    ScratchDir dir;
    write_file_bytes("help.src", src);
    write_file_bytes("help.hlp", OLD_HELP);
    write_file_bytes("help.h", OLD_HEADER);
    ChildSetup setup;
    setup.address_space = kib * 1024;
    setup.environment = environment;
    Child tqc({TQC_PATH, "-h", "help.src"}, setup);
    if (!tqc.wait()) return wrong(kib, "did not end");
    std::string help = read_file_text("help.hlp"), header = read_file_text("help.h");
    if (file_is_there("TQC_.TMP")) return wrong(kib, "TQC_.TMP was left");
    if (tqc.out().find(BANNER) != 0) {
      if (tqc.exit_status() == 0 || help != OLD_HELP || header != OLD_HEADER)
        return wrong(kib, "a run that never reached the compiler touched its files");
      return Outcome::NotStarted;
    }
    if (tqc.exit_status() == 0) {
      if (read_file_bytes("help.hlp") != clean_help) return wrong(kib, "the help file differs");
      return Outcome::Compiled;
    }
    if (tqc.exit_status() != 1 || tqc.err() != NO_MEMORY)
      return wrong(kib, "status " + std::to_string(tqc.exit_status()) + ", signal " +
                            std::to_string(tqc.term_signal()) + ", error output \"" + tqc.err() + "\"");
    bool before = help == OLD_HELP && header == OLD_HEADER;
    bool failed_compile = help.empty() && header == HEAD_LINE;
    if (!before && !failed_compile)
      return wrong(kib, "help file \"" + help + "\" and header \"" + header + "\" after a failure");
    return Outcome::OutOfMemory;
  }

  Outcome wrong(rlim_t kib, const std::string& what) {
    last_problem = "at " + std::to_string(kib) + " KiB: " + what;
    return Outcome::Wrong;
  }

  // The smallest limit in [low, high] from which on the run gets at least
  // as far as `reached` says; the runs are monotonic in the limit.
  rlim_t first(rlim_t low, rlim_t high, bool (*reached)(Outcome)) {
    while (high - low > 4) {
      rlim_t mid = (low + high) / 2 / 4 * 4;
      if (reached(run(mid)))
        high = mid;
      else
        low = mid;
    }
    return high;
  }
};

bool started(Outcome o) { return o != Outcome::NotStarted; }
bool compiled(Outcome o) { return o == Outcome::Compiled; }

TEST(MemoryLimit, EveryLimitGivesTheReportOrSuccess) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs far more address space than any limit of the sweep";
#endif
  for (const char* padding : {"", "MALLOC_TOP_PAD_=0"}) {
    SCOPED_TRACE(*padding ? padding : "the heap grown as usual");
    Sweep sweep;
    sweep.src = source();
    sweep.clean_help = compile_help_source(sweep.src);
    if (*padding) sweep.environment.push_back(padding);
    ASSERT_EQ(sweep.run(1 << 20), Outcome::Compiled) << sweep.last_problem;
    rlim_t start = sweep.first(1024, 1 << 20, started);
    rlim_t success = sweep.first(start, 1 << 20, compiled);
    int out_of_memory = 0;
    for (rlim_t kib = start - 64; kib <= success + 16; kib += 4) {
      Outcome o = sweep.run(kib);
      ASSERT_NE(o, Outcome::Wrong) << sweep.last_problem;
      out_of_memory += o == Outcome::OutOfMemory;
    }
    EXPECT_GT(out_of_memory, 0) << "no limit made an allocation of the run fail";
    RecordProperty(*padding ? "window_kib_unpadded" : "window_kib", std::to_string(success - start));
  }
}

}  // namespace
