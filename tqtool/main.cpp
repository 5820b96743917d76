#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

#include "system/clean_up_guard.h"
#include "system/standard_output.h"
#include "tqtool/tqtool.h"

int main(int argc, char** argv) {
  tqsys::hold_standard_streams();
  // An output file being written is deleted on a signal, and an allocation
  // that fails ends the run.
  tqsys::GuardSettings settings;
  settings.out_of_memory_line = "tqtool: Cannot allocate memory\n";
  settings.out_of_memory_status = tqtool::exit_code(tqtool::ExitStatus::usage_error);
  tqsys::guard_begin(settings);
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Standard output through a buffer that keeps the first failed write's
  // error: that is the one to report.
  tqsys::DescriptorBuffer out_buffer(1);
  std::ostream out(&out_buffer);
  tqtool::ExitStatus status = tqtool::run(args, {out, std::cerr});
  out.flush();
  int code = tqtool::exit_code(status);
  // Output that could not be written (a full disk, a closed pipe) is a failure.
  if (out_buffer.first_error() != 0 || !out) {
    std::cerr << "tqtool: cannot write the output"
              << (out_buffer.first_error() != 0 ? std::string(": ") + std::strerror(out_buffer.first_error())
                                                : "")
              << "\n";
    code = tqtool::exit_code(tqtool::ExitStatus::usage_error);
  }
  tqsys::guard_end();
  return code;
}
