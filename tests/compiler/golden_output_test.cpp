// The compiler's output held to its saved form: the help file, the header
// file and every message for the bundled example and the compiler fuzz seeds
// (both copied into golden/ as they stood when the form was saved), each
// read in whole, in loads, and repeated over many loads, and the benchmark's
// source. A change to how the compiler does its work must leave every one of
// these bytes as it was.
//
// golden/cases/NAME.txt holds a case as text, so that a difference shows
// where it lies: the exit status, the standard output and standard error,
// the header file as it is, and `tqtool dump` of the help file. The
// benchmark's source, whose help file is 32 MB, is held as one line of
// golden/outputs.txt instead: the exit status, the help file's length and
// FNV-1a digest, the digests of the header, the standard output and the
// standard error. With TQ_GOLDEN_RECORD set to a folder the test writes the
// cases it computes there (cases/ and outputs.txt) instead of comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/compiler/bench_source.h"
#include "tests/support/child_process.h"
#include "tests/support/compile_help_source.h"

namespace {

const std::string GOLDEN_DIR = std::string(TQ_COMPILER_TESTS_DIR) + "/golden";
const std::string SEED_DIR = GOLDEN_DIR + "/seeds";  // the compiler fuzz seeds as they stood

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3u;
  }
  return h;
}

struct Case {
  std::string name;
  std::string source;
  bool header;
  bool digests_only = false;  // the help file is too large to keep as text
};

struct Outcome {
  int status = -1;
  std::string out, err, header, help;
};

Outcome compile_case(const Case& c) {
  ScratchDir dir;
  write_file_bytes("help.src", c.source);
  std::vector<std::string> args;
  if (c.header) args.push_back("-h");
  args.push_back("help.src");
  TqcRun run = run_tqc(args);
  Outcome o{run.status, run.out, run.err, c.header ? read_file_text("help.h") : "", ""};
  if (c.digests_only) {
    o.help = read_file_text("help.hlp");
    return o;
  }
  // A help file that is not there, or empty, is shown as such; dump's own
  // message would name the scratch folder.
  if (!file_is_there("help.hlp")) {
    o.help = "no help file\n";
  } else if (read_file_text("help.hlp").empty()) {
    o.help = "an empty help file\n";
  } else {
    Child dump({TQTOOL_PATH, "dump", "help.hlp"});
    EXPECT_TRUE(dump.wait()) << "tqtool dump did not end";
    o.help = dump.out() + dump.err() + "(dump status " + std::to_string(dump.exit_status()) + ")\n";
  }
  return o;
}

// A case as the text of its file in golden/cases/.
std::string case_text(const Outcome& o) {
  return "status " + std::to_string(o.status) + "\n--- standard output\n" + o.out + "\n--- standard error\n" +
         o.err + "\n--- header file\n" + o.header + "\n--- tqtool dump\n" + o.help;
}

// The benchmark's case as its line of golden/outputs.txt.
std::string digest_line(const Case& c, const Outcome& o) {
  char line[256];
  std::snprintf(line, sizeof line, "%s %d %zu %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64,
                c.name.c_str(), o.status, o.help.size(), fnv1a(o.help), fnv1a(o.header), fnv1a(o.out),
                fnv1a(o.err));
  return line;
}

// Empty pages of dropped bytes in front push a source into the reading in
// loads without changing its pages.
std::string behind_empty_pages(const std::string& source) {
  std::string prefix;
  for (int i = 0; i < 4; ++i) prefix += std::string(20000, '\x01') + "\f";
  return prefix + source;
}

// The source over and over, to about length bytes but no more than 1600
// pages, so that most repeated sources still compile.
std::string repeated(const std::string& source, std::size_t length) {
  std::string out;
  if (source.empty()) return out;
  std::size_t pages = 1 + static_cast<std::size_t>(std::count(source.begin(), source.end(), '\f'));
  for (std::size_t n = 0; out.size() < length && (n + 1) * pages <= 1600; ++n) out += source;
  return out;
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  std::string example = read_file_text(GOLDEN_DIR + "/example.src");
  cases.push_back({"example", example, false});
  cases.push_back({"example-h", example, true});
  cases.push_back({"example-loads", behind_empty_pages(example), true});
  std::string bench;
  for (long n = 0; n < bench::BENCH_PAGES; ++n) bench += bench::make_page(n, bench::BENCH_TEXT_BYTES);
  cases.push_back({"bench-h", bench, true, true});

  std::vector<std::string> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(SEED_DIR))
    seeds.push_back(entry.path().filename().string());
  std::sort(seeds.begin(), seeds.end());
  for (const std::string& seed : seeds) {
    std::string bytes = read_file_text(SEED_DIR + "/" + seed);
    std::string source = bytes.size() > 2 ? bytes.substr(2) : "";  // past the two layout bytes
    cases.push_back({"seed-" + seed + "-whole", source, true});
    cases.push_back({"seed-" + seed + "-loads", behind_empty_pages(source), true});
    cases.push_back({"seed-" + seed + "-repeated", repeated(source, 300000), true});
  }
  return cases;
}

TEST(GoldenOutput, EveryCaseGivesTheSavedBytesAndMessages) {
  std::vector<Case> cases = all_cases();
  const char* record = std::getenv("TQ_GOLDEN_RECORD");
  if (record != nullptr && *record != '\0') {
    std::filesystem::create_directories(std::string(record) + "/cases");
    std::ofstream lines(std::string(record) + "/outputs.txt", std::ios::binary);
    for (const Case& c : cases) {
      Outcome o = compile_case(c);
      if (c.digests_only) {
        lines << digest_line(c, o) << "\n";
      } else {
        std::ofstream out(std::string(record) + "/cases/" + c.name + ".txt", std::ios::binary);
        out << case_text(o);
      }
    }
    GTEST_SKIP() << "recorded " << cases.size() << " cases in " << record;
  }

  std::map<std::string, std::string> saved;
  std::ifstream in(GOLDEN_DIR + "/outputs.txt");
  for (std::string line; std::getline(in, line);) saved[line.substr(0, line.find(' '))] = line;
  std::size_t kept_as_text = 0;
  for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR + "/cases")) {
    static_cast<void>(entry);
    ++kept_as_text;
  }
  ASSERT_EQ(saved.size() + kept_as_text, cases.size()) << "the cases and the saved ones differ in number";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = compile_case(c);
    if (c.digests_only) {
      ASSERT_TRUE(saved.count(c.name)) << "no saved line";
      EXPECT_EQ(digest_line(c, o), saved[c.name]);
      continue;
    }
    std::string file = GOLDEN_DIR + "/cases/" + c.name + ".txt";
    ASSERT_TRUE(file_is_there(file)) << "no saved case " << file;
    EXPECT_EQ(case_text(o), read_file_text(file));
  }
}

}  // namespace
