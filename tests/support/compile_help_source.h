// Running the real help compiler from a test, in-process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compiles a help source (its bytes as they stand in the file) with tqc in a
// fresh temporary directory and returns the help file's bytes. The test
// fails, with tqc's output in the message, when the compile fails or the
// help file breaks a help file invariant; the result is then empty.
std::vector<std::uint8_t> compile_help_source(const std::string& source_bytes);

// What one run of tqc printed and returned.
struct TqcRun {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs tqc in-process in the current directory with these arguments (the
// program name is added), capturing both output streams.
TqcRun run_tqc(const std::vector<std::string>& args);

// A fresh temporary directory that is the current directory while the object
// lives; afterwards the previous one is current again and the directory is
// removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int previous_ = -1;
};

// Whole-file helpers.
std::vector<std::uint8_t> read_file_bytes(const std::string& name);
std::string read_file_text(const std::string& name);
void write_file_bytes(const std::string& name, const std::string& bytes);
bool file_is_there(const std::string& name);
