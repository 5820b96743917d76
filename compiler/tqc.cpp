#include "compiler/tqc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "compiler/c_header.h"
#include "compiler/compile_driver.h"
#include "compiler/error_report.h"
#include "compiler/run_guard.h"
#include "compiler/run_state.h"
#include "system/standard_output.h"

namespace tqc {

namespace {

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
int check_file_identities(RunState& run) {
  FileId source, output, temp, header, output_entry, temp_entry, header_entry;
  bool ok = file_identify_handle(run.input_file, &source) &&
            file_identify(run.output_name.c_str(), true, &output) && file_identify(TEMP_NAME, true, &temp) &&
            file_identify(run.output_name.c_str(), false, &output_entry) &&
            file_identify(TEMP_NAME, false, &temp_entry);
  if (ok && run.header_wanted)
    ok = file_identify(run.header_name.c_str(), true, &header) &&
         file_identify(run.header_name.c_str(), false, &header_entry);
  if (!ok) {
    report_error(errno);
    return EXIT_FAILED;
  }
  if (file_same(output, source)) return refuse("output");
  if (file_same(temp, source)) return refuse("input");
  if (file_same(output_entry, temp_entry)) return refuse("output");
  if (run.header_wanted && (file_same(header, source) || file_same(header_entry, output_entry) ||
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

// The clean-up that ends every run: closes the source and the temporary file
// and deletes the latter.
// Only the file that this run locked is deleted, and while the lock is
// still held, so that a compile waiting for it finds the name gone and makes
// a file of its own.
bool clean_up(RunState& run) {
  bool ok = close_checked(run.input_file);
  if (run.temp_file.is_open()) {
    NameCheck ours = file_names(TEMP_NAME, run.temp_file);
    if (ours == NameCheck::failed || (ours == NameCheck::same && !file_delete(TEMP_NAME))) {
      report_error(errno);
      ok = false;
    }
  }
  guard_temp_file(NO_FILE, nullptr);
  ok = close_checked(run.temp_file) && ok;
  run.page_table.reset();
  return ok;
}

// Opens "TQC_.TMP" and takes its lock, waiting while another compile
// in this directory holds it. The file that was locked must still be the one
// of that name: the compile that held the lock deleted it before letting go,
// and then a new one is opened. false after a failure, reported.
bool open_temp_file(RunState& run) {
  bool told = false;
  for (;;) {
    run.temp_file = File(file_open_rw(TEMP_NAME));
    if (!run.temp_file.is_open()) break;
    guard_temp_file(run.temp_file, TEMP_NAME);
    LockResult locked = file_lock(run.temp_file, false);
    if (locked == LockResult::busy) {
      if (!told) {
        std::fflush(stdout);
        std::fputs(TEMP_WAIT_MESSAGE, stderr);
        told = true;
      }
      locked = file_lock(run.temp_file, true);
    }
    if (locked == LockResult::failed) break;
    NameCheck named = file_names(TEMP_NAME, run.temp_file);
    if (named == NameCheck::same) return true;
    if (named == NameCheck::failed) break;
    // Nothing was written to it: its close cannot lose anything.
    guard_temp_file(NO_FILE, nullptr);
    run.temp_file.close();
  }
  report_error(errno);
  return false;
}

// The error report of a failed step: false, for the step to return.
bool failed(int error) {
  report_error(error);
  return false;
}

// What the compile needs before it starts: the temporary file, the page
// table, the source's length, the header's head line and the help file. false after a failure, reported.
bool prepare_compile(RunState& run) {
  if (!open_temp_file(run)) return false;
  run.page_table.reset(new (std::nothrow) PageEntry[PAGE_TABLE_SIZE]());
  if (!run.page_table) return failed(ENOMEM);
  std::uint64_t length = 0;
  if (!file_length(run.input_file, &length)) return failed(errno);
  if (length > UINT32_MAX) return failed(EFBIG);
  run.source_length = static_cast<std::uint32_t>(length);
  std::printf("Reading and compiling from:  %s . . .\n", run.input_name.c_str());

  if (run.header_wanted) {
    run.header_head = c_header_head_line(run.header_name);
    guard_header(run.header_name.c_str(), run.header_head.data(), run.header_head.size());
  }
  const char* out = run.output_name.c_str();
  if (!file_make_way(out) || !(run.output_file = File(file_create(out))).is_open()) return failed(errno);
  guard_help_file(run.output_file);
  return true;
}

// The compile, with the source open, from its preparation to the header;
// the clean-up ends every run, whichever part failed.
int compile_run(RunState& run) {
  bool ok = prepare_compile(run);
  if (ok) {
    ok = compile_source(run);
    ok = close_checked(run.output_file) && ok;
    if (run.header_wanted) ok = write_c_header(run) && ok;
  }
  ok = clean_up(run) && ok;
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
  RunState state;
  // Made before it is needed: when memory has run out, nothing can be made.
  const std::string out_of_memory = error_text(ENOMEM);
  tqsys::hold_standard_streams();
  // The first failed write to standard output is the one reported.
  tqsys::TrackedStandardOutput tracked_output;
  guard_run_begin(out_of_memory.c_str());
  std::clearerr(stdout);
  std::clearerr(stderr);
  std::printf("\n   TidalQuill Help Compiler v.1.0\n    Copyright (c) TidalQuill Software\n\n");
  int status = EXIT_OK;
  // The argument after the input name is the output name only when it is
  // the last argument.
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "-h") == 0) {
    state.header_wanted = true;
    first = 2;
  }
  if (argc <= first) {
    print_usage();
  } else {
    state.input_name = argv[first];
    state.output_name = argc == first + 2 ? argv[first + 1] : make_name(state.input_name, "hlp");
    if (state.header_wanted) state.header_name = make_name(state.input_name, "h");
    if (same_name(state.input_name, state.output_name)) {
      status = refuse("output");
    } else if (!(state.input_file = File(file_open_read(state.input_name.c_str()))).is_open()) {
      report_error(errno);
      status = EXIT_FAILED;
    } else if ((status = check_file_identities(state)) != 0) {
      close_checked(state.input_file);
    } else {
      status = compile_run(state);
    }
  }
  // The output is finished while a closed pipe still gives an error rather
  // than SIGPIPE.
  status = finish_output(status, tracked_output);
  guard_run_end();
  return status;
}

}  // namespace tqc
