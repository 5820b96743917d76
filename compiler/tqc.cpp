#include "compiler/tqc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "compiler/c_header.h"
#include "compiler/compile_driver.h"
#include "compiler/run_guard.h"
#include "system/standard_output.h"

namespace tqc {

std::string& output_name = run_state.output_name;
std::string& header_name = run_state.header_name;
std::string& header_head = run_state.header_head;
File& input_file = run_state.input_file;
File& temp_file = run_state.temp_file;
File& output_file = run_state.output_file;
std::unique_ptr<PageEntry[]>& page_table = run_state.page_table;
std::uint32_t& source_length = run_state.source_length;

namespace {

std::string& input_name = run_state.input_name;
bool& header_wanted = run_state.header_wanted;

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;

// Names compared as written, with only a to z folded to A to Z.
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 0x20);
    if (x != y) return false;
  }
  return true;
}

int refuse(const char* which) {
  std::printf("Require new name for %s file. . .\n", which);
  std::printf("Program aborted. . .\n");
  return EXIT_FAILED;
}

// The source is never written, replaced or deleted: refuses the run when
// another of its files is the source, whatever the names say. The files that
// the compiler makes replace directory entries and never write through a
// link, so they are compared as entries; against the source, every link
// counts. 0 when the run may go on, else the exit status.
int check_file_identities() {
  FileId source, output, temp, header, output_entry, temp_entry, header_entry;
  bool ok = file_identify_handle(input_file, &source) && file_identify(output_name.c_str(), true, &output) &&
            file_identify(TEMP_NAME, true, &temp) &&
            file_identify(output_name.c_str(), false, &output_entry) &&
            file_identify(TEMP_NAME, false, &temp_entry);
  if (ok && header_wanted)
    ok = file_identify(header_name.c_str(), true, &header) &&
         file_identify(header_name.c_str(), false, &header_entry);
  if (!ok) {
    report_error(errno);
    return EXIT_FAILED;
  }
  if (file_same(output, source)) return refuse("output");
  if (file_same(temp, source)) return refuse("input");
  if (file_same(output_entry, temp_entry)) return refuse("output");
  if (header_wanted && (file_same(header, source) || file_same(header_entry, output_entry) ||
                        file_same(header_entry, temp_entry)))
    return refuse("header");
  return 0;
}

// Closes a file at the clean-up; a failure is reported and fails the run.
bool close_checked(File& file) {
  bool ok = file.close();
  if (!ok) report_error(errno);
  return ok;
}

// Step 14: closes the source and the temporary file and deletes the latter.
// Only the file that this run locked is deleted, and while the lock is
// still held, so that a compile waiting for it finds the name gone and makes
// a file of its own.
bool clean_up() {
  bool ok = close_checked(input_file);
  if (temp_file.is_open()) {
    NameCheck ours = file_names(TEMP_NAME, temp_file);
    if (ours == NameCheck::failed || (ours == NameCheck::same && !file_delete(TEMP_NAME))) {
      report_error(errno);
      ok = false;
    }
  }
  guard_temp_file(NO_FILE);
  ok = close_checked(temp_file) && ok;
  page_table.reset();
  return ok;
}

// Step 7: opens "TQC_.TMP" and takes its lock, waiting while another compile
// in this directory holds it. The file that was locked must still be the one
// of that name: the compile that held the lock deleted it before letting go,
// and then a new one is opened. false after a failure, reported.
bool open_temp_file() {
  bool told = false;
  for (;;) {
    temp_file = File(file_open_rw(TEMP_NAME));
    if (!temp_file.is_open()) break;
    guard_temp_file(temp_file);
    LockResult locked = file_lock(temp_file, false);
    if (locked == LockResult::busy) {
      if (!told) {
        std::fflush(stdout);
        std::fputs(TEMP_WAIT_MESSAGE, stderr);
        told = true;
      }
      locked = file_lock(temp_file, true);
    }
    if (locked == LockResult::failed) break;
    NameCheck named = file_names(TEMP_NAME, temp_file);
    if (named == NameCheck::same) return true;
    if (named == NameCheck::failed) break;
    // Nothing was written to it: its close cannot lose anything.
    guard_temp_file(NO_FILE);
    temp_file.close();
  }
  report_error(errno);
  return false;
}

// The error report of a failed step: false, for the step to return.
bool failed(int error) {
  report_error(error);
  return false;
}

// Steps 7 to 11: the temporary file, the page table, the source's length
// and the help file. false after a failure, reported.
bool prepare_compile() {
  if (!open_temp_file()) return false;
  page_table.reset(new (std::nothrow) PageEntry[PAGE_TABLE_SIZE]());
  if (!page_table) return failed(ENOMEM);
  std::uint64_t length = 0;
  if (!file_length(input_file, &length)) return failed(errno);
  if (length > UINT32_MAX) return failed(EFBIG);
  source_length = static_cast<std::uint32_t>(length);
  std::printf("Reading and compiling from:  %s . . .\n", input_name.c_str());

  if (header_wanted) {
    header_head = c_header_head_line(header_name);
    guard_header(header_name.c_str(), header_head.data(), header_head.size());
  }
  const char* out = output_name.c_str();
  if (!file_make_way(out) || !(output_file = File(file_create(out))).is_open()) return failed(errno);
  guard_help_file(output_file);
  return true;
}

// Steps 7 to 14, with the source open; the clean-up of step 14 ends every
// run, whichever step failed.
int compile_run() {
  bool ok = prepare_compile();
  if (ok) {
    ok = compile_source();
    ok = close_checked(output_file) && ok;
    if (header_wanted) ok = write_c_header() && ok;
  }
  ok = clean_up() && ok;
  return ok ? EXIT_OK : EXIT_FAILED;
}

// Messages that did not reach the user fail the run, whatever else it did;
// a help file written in full stays.
int finish_output(int status, const tqsys::TrackedStandardOutput& tracked) {
  int error = 0;
  if (std::fflush(stdout) != 0)
    error = errno;
  else if (std::ferror(stdout))
    error = EIO;  // a write failed earlier and its bytes were dropped
  // What that earlier write met (a full disk says ENOSPC, not EIO).
  if (error != 0 && tracked.first_error() != 0) error = tracked.first_error();
  if (error != 0) {
    std::fprintf(stderr, "Error:: standard output: %s\n", std::strerror(error));
    status = EXIT_FAILED;
  }
  if (std::ferror(stderr)) status = EXIT_FAILED;
  return status;
}

}  // namespace

void report_error(int error) {
  std::fflush(stdout);
  std::fprintf(stderr, "Error:: %s\n", std::strerror(error));
}

std::string make_name(const std::string& name, const char* extension) {
  return name.substr(0, name.find('.')) + "." + extension;
}

void print_usage() {
  std::fputs(
      "Syntax: TQC [options] [input_file] [output_file]\n\n"
      "Options:   -h  make C header type file\n"
      "input file complete name\n"
      "output file - if not specified uses input file's name\n"
      "              but tags on .hlp suffix\n"
      "Compiles tqc files into TidalQuill formatted vision\n"
      "   files for implimenting context-sensitive help.\n"
      " Max No. Pgs: 2,001     Max Pg. Len: 20,000 bytes\n"
      " \\$ = file title     \\# = page title\n"
      " Does not destroy original source file.\n"
      "Program aborted. . .\n",
      stdout);
}

int run(int argc, char** argv) {
  run_state = RunState{};
  tqsys::hold_standard_streams();
  // The first failed write to standard output is the one reported.
  tqsys::TrackedStandardOutput tracked_output;
  guard_run_begin();
  std::clearerr(stdout);
  std::clearerr(stderr);
  std::printf("\n   TidalQuill Help Compiler v.1.0\n    Copyright (c) TidalQuill Software\n\n");
  int status = EXIT_OK;
  // The argument after the input name is the output name only when it is
  // the last argument.
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "-h") == 0) {
    header_wanted = true;
    first = 2;
  }
  if (argc <= first) {
    print_usage();
  } else {
    input_name = argv[first];
    output_name = argc == first + 2 ? argv[first + 1] : make_name(input_name, "hlp");
    if (header_wanted) header_name = make_name(input_name, "h");
    if (same_name(input_name, output_name)) {
      status = refuse("output");
    } else if (!(input_file = File(file_open_read(input_name.c_str()))).is_open()) {
      report_error(errno);
      status = EXIT_FAILED;
    } else if ((status = check_file_identities()) != 0) {
      close_checked(input_file);
    } else {
      status = compile_run();
    }
  }
  // The output is finished while a closed pipe still gives an error rather
  // than SIGPIPE.
  status = finish_output(status, tracked_output);
  guard_run_end();
  return status;
}

}  // namespace tqc
