// Runs a fuzz target's checks, built with the normal compiler, on its seed
// inputs and on every input that once showed a fault (kept in
// fuzz_regressions/<target>/), so that what the fuzzing found stays found.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tests/support/compile_help_source.h"

extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Finding : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void throw_finding(const std::string& message) { throw Finding(message); }

std::vector<std::string> inputs_in(const char* dir) {
  std::vector<std::string> files;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(dir, missing))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  return files;
}

TEST(FuzzReplay, EveryKeptInputPassesTheChecks) {
  set_finding_handler(throw_finding);
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  std::vector<std::string> files = inputs_in(REPLAY_SEEDS);
  ASSERT_FALSE(files.empty()) << "no seeds in " << REPLAY_SEEDS;
  std::vector<std::string> regressions = inputs_in(REPLAY_REGRESSIONS);
  files.insert(files.end(), regressions.begin(), regressions.end());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::vector<std::uint8_t> bytes = read_file_bytes(file);
    try {
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    } catch (const Finding& f) {
      ADD_FAILURE() << f.what();
    }
  }
}

}  // namespace
