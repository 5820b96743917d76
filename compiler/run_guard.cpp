#include "compiler/run_guard.h"

#include "system/clean_up_guard.h"

namespace tqc {

namespace {

// What this run has told the guard.
struct CompileGuard {
  int temp_slot = -1;
  // The header is cleaned up only once the help file is made: before that,
  // nothing of the compile's output was touched.
  const char* header_name = nullptr;
  const char* head_line = nullptr;
  std::size_t head_length = 0;
};

CompileGuard compile_guard;

}  // namespace

void guard_run_begin(const char* out_of_memory_report) {
  guard_run_end();
  tqsys::GuardSettings settings;
  settings.out_of_memory_line = out_of_memory_report;
  settings.out_of_memory_status = 1;
  settings.ignore_broken_pipe = true;
  tqsys::guard_begin(settings);
}

void guard_run_end() {
  tqsys::guard_end();
  compile_guard.temp_slot = -1;
  compile_guard.header_name = nullptr;
  compile_guard.head_line = nullptr;
}

void guard_temp_file(FileHandle file, const char* name) {
  tqsys::guard_forget_temporary(compile_guard.temp_slot);
  compile_guard.temp_slot = file == NO_FILE ? -1 : tqsys::guard_temporary(name, file);
}

void guard_help_file(FileHandle file) {
  tqsys::guard_empty(file);
  if (file != NO_FILE && compile_guard.header_name != nullptr)
    tqsys::guard_rewrite(compile_guard.header_name, compile_guard.head_line, compile_guard.head_length);
}

void guard_header(const char* name, const char* head_line, std::size_t head_length) {
  compile_guard.header_name = name;
  compile_guard.head_line = head_line;
  compile_guard.head_length = head_length;
}

void guard_header_file(FileHandle file) { tqsys::guard_rewrite_file(file); }

}  // namespace tqc
