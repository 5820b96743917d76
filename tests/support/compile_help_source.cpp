/*
 * Runs the help compiler inside the test process and hands back its status, its output and the
 * files it wrote. compile_help_source enters a ScratchDir, writes the source there, calls run_tqc
 * and then reads and checks the help file. run_tqc points the standard output and error
 * descriptors at files for the length of the call. The current directory and those descriptors
 * belong to the whole process, so two runs in different threads would disturb each other.
 */
#include "tests/support/compile_help_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "compiler/tqc.h"
#include "tests/support/help_file_invariants.h"

namespace {

// Sends one output stream into a file while it lives.
class StreamCapture {
 public:
  StreamCapture(std::FILE* stream, const std::string& file) : stream_(stream), file_(file) {
    // Text still buffered for the old target goes out first, or it would land in the capture file.
    std::fflush(stream_);
    saved_ = ::dup(::fileno(stream_));
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, ::fileno(stream_));
    ::close(fd);
  }
  std::string finish() {
    // The flush comes before the descriptor is put back: text left in the buffer would otherwise
    // miss the file.
    std::fflush(stream_);
    ::dup2(saved_, ::fileno(stream_));
    ::close(saved_);
    // Marks the capture as finished, so that the destructor does not restore the stream a second
    // time.
    saved_ = -1;
    std::string text = read_file_text(file_);
    std::remove(file_.c_str());
    return text;
  }
  ~StreamCapture() {
    if (saved_ >= 0) finish();
  }

 private:
  std::FILE* stream_;
  std::string file_;
  int saved_ = -1;
};

// The process id keeps test processes that run side by side apart. Within one process the name
// repeats from run to run, which works because finish() removes the file.
std::string capture_name(const char* what) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/tqc-" + what + "-" + std::to_string(::getpid());
}

}  // namespace

ScratchDir::ScratchDir() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/tqc-test-XXXXXX";
  // mkdtemp writes the final name over the X's in place. path_ is set only after it succeeds, so
  // the destructor has nothing to remove when it failed.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory from " << pattern;
    return;
  }
  path_ = pattern;
  // A descriptor leads back to the old directory even if that is renamed meanwhile.
  previous_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (::chdir(path_.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path_;
}

ScratchDir::~ScratchDir() {
  if (previous_ >= 0) {
    if (::fchdir(previous_) != 0) ADD_FAILURE() << "cannot return from " << path_;
    ::close(previous_);
  }
  if (!path_.empty()) {
    std::error_code ignored;
    // Test files may have been made read-only; the directory is ours.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
}

TqcRun run_tqc(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  words.push_back("tqc");
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must not grow or change from here until run returns.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  TqcRun result;
  StreamCapture out(stdout, capture_name("out"));
  StreamCapture err(stderr, capture_name("err"));
  result.status = tqc::run(static_cast<int>(words.size()), argv.data());
  result.err = err.finish();
  result.out = out.finish();
  return result;
}

std::vector<std::uint8_t> compile_help_source(const std::string& source_bytes) {
  ScratchDir dir;
  write_file_bytes("help.src", source_bytes);
  TqcRun run = run_tqc({"help.src"});
  std::vector<std::uint8_t> file = read_file_bytes("help.hlp");
  // A missing help file reads as empty, so it counts as a failure even when the status is 0.
  if (run.status != 0 || file.empty()) {
    ADD_FAILURE() << "tqc failed on the help source (status " << run.status << ")\n" << run.out << run.err;
    return {};
  }
  testing::AssertionResult sound = help_file_invariants_hold(file);
  if (!sound) {
    ADD_FAILURE() << sound.message();
    return {};
  }
  return file;
}

std::vector<std::uint8_t> read_file_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_file_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

bool file_is_there(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}
