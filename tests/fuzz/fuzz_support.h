// What the fuzz targets share: a private working directory, whole-file
// reads and writes, and a way to stop the run with a message when a
// property does not hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Makes a fresh directory under TMPDIR (or /tmp), enters it, and removes it
// with everything in it when the process ends normally.
void enter_scratch_directory(const char* purpose);

void write_whole_file(const char* name, const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> read_whole_file(const char* name);
bool file_present(const char* name);

// Prints the message and aborts, which libFuzzer reports as a finding (and
// keeps the input that showed it).
[[noreturn]] void finding(const std::string& message);

// Runs fn with standard output sent to a file; returns what it printed.
template <typename Fn>
std::string with_stdout_captured(Fn fn);

void begin_stdout_capture();
std::string end_stdout_capture();

template <typename Fn>
std::string with_stdout_captured(Fn fn) {
  begin_stdout_capture();
  fn();
  return end_stdout_capture();
}
