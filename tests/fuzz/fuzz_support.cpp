/*
 * Gives a fuzz target a temporary working directory, whole-file helpers, bounded numbers drawn
 * from input bytes, and capture of standard output in a file. A target enters the directory first,
 * because the capture file's relative name resolves against the current directory. Capture and
 * failure reporting share the saved descriptor, so a finding raised during a capture can restore
 * standard output before it reports.
 */
#include "tests/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string scratch_path;
// Holds -1 while no capture is running, which is how finding tells whether there is one to end.
int saved_stdout = -1;
void (*finding_handler)(const std::string&) = nullptr;
constexpr char CAPTURE_NAME[] = "stdout.txt";

void remove_scratch_directory() {
  if (scratch_path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch_path, ignored);
}

}  // namespace

void enter_scratch_directory(const char* purpose) {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six X characters in place, so afterwards this string is the real path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tq-fuzz-" + purpose + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) {
    std::perror("cannot make the fuzz directory");
    std::exit(2);
  }
  scratch_path = pattern;
  std::atexit(remove_scratch_directory);
}

void write_whole_file(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  // Empty input skips fwrite and leaves an empty file; fclose is checked because buffered bytes
  // may fail to reach the disk only there.
  if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
    finding(std::string("cannot write ") + name);
}

std::vector<std::uint8_t> read_whole_file(const char* name) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return bytes;
  std::uint8_t piece[65536];
  std::size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, f)) > 0) bytes.insert(bytes.end(), piece, piece + got);
  std::fclose(f);
  return bytes;
}

bool file_present(const char* name) { return ::access(name, F_OK) == 0; }

void set_finding_handler(void (*handler)(const std::string& message)) { finding_handler = handler; }

std::uint32_t InputBytes::in_range(std::uint32_t lo, std::uint32_t hi) {
  // Needs lo <= hi. In 64 bits the full range 0 to FFFFFFFFh has span 2^32 instead of wrapping to
  // a zero divisor.
  std::uint64_t span = std::uint64_t{hi} - lo + 1;
  std::uint64_t value = 0;
  // For 10 to 300 the span is 291, so two bytes are read: 01h 2Ch make 300, and 10 + 300 % 291
  // gives 19. Exhausted input gives lo.
  for (std::uint64_t reach = 1; reach < span && remaining() > 0; reach <<= 8) value = value << 8 | byte();
  return static_cast<std::uint32_t>(lo + value % span);
}

void finding(const std::string& message) {
  // Done before the handler runs, since a handler that throws would otherwise leave output
  // redirected.
  if (saved_stdout >= 0) end_stdout_capture();
  if (finding_handler != nullptr) finding_handler(message);
  std::fprintf(stderr, "\n*** %s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

void begin_stdout_capture() {
  // Text already buffered belongs to the real output, so it must leave before the descriptor
  // changes.
  std::fflush(stdout);
  saved_stdout = ::dup(STDOUT_FILENO);
  int fd = ::open(CAPTURE_NAME, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (saved_stdout < 0 || fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
    std::perror("cannot capture standard output");
    std::exit(2);
  }
  ::close(fd);
}

std::string end_stdout_capture() {
  std::fflush(stdout);
  ::dup2(saved_stdout, STDOUT_FILENO);
  ::close(saved_stdout);
  saved_stdout = -1;
  std::vector<std::uint8_t> bytes = read_whole_file(CAPTURE_NAME);
  return std::string(bytes.begin(), bytes.end());
}
