// The compiler's output held to its saved form: the help file, the header
// file and every message for the bundled example and the compiler fuzz seeds
// (both copied into golden/ as they stood when the form was saved), each
// read in whole, in loads, and repeated over many loads, and the benchmark's
// source. A change to how the
// compiler does its work must leave every one of these bytes as it was.
//
// golden/outputs.txt holds one line a case: the name, the exit status, the
// help file's length and FNV-1a digest, the digests of the header, the
// standard output and the standard error. With TQ_GOLDEN_RECORD set to a file name the test writes the
// lines it computes there instead of comparing.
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
#include "compiler/page_compiler.h"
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
};

// What a case gives, as one line of the saved form.
std::string outcome_line(const Case& c) {
  ScratchDir dir;
  write_file_bytes("help.src", c.source);
  std::vector<std::string> args;
  if (c.header) args.push_back("-h");
  args.push_back("help.src");
  TqcRun run = run_tqc(args);
  std::string help = read_file_text("help.hlp");
  std::string header = c.header ? read_file_text("help.h") : "";
  char line[256];
  std::snprintf(line, sizeof line, "%s %d %zu %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64,
                c.name.c_str(), run.status, help.size(), fnv1a(help), fnv1a(header), fnv1a(run.out),
                fnv1a(run.err));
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
  cases.push_back({"bench-h", bench, true});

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
    std::ofstream out(record);
    for (const Case& c : cases) out << outcome_line(c) << "\n";
    GTEST_SKIP() << "recorded " << cases.size() << " cases in " << record;
  }

  std::map<std::string, std::string> saved;
  std::ifstream in(GOLDEN_DIR + "/outputs.txt");
  for (std::string line; std::getline(in, line);) saved[line.substr(0, line.find(' '))] = line;
  ASSERT_GE(saved.size(), 4u) << "cannot read " << GOLDEN_DIR << "/outputs.txt";
  ASSERT_EQ(saved.size(), cases.size()) << "the cases and the saved lines differ in number";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(saved.count(c.name)) << "no saved line";
    EXPECT_EQ(outcome_line(c), saved[c.name]);
  }
}

}  // namespace
