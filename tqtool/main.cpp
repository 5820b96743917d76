#include <iostream>
#include <string_view>
#include <vector>

#include "tqtool/tool_files.h"
#include "tqtool/tqtool.h"

int main(int argc, char** argv) {
  tqtool::end_on_allocation_failure();
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  tqtool::ExitStatus status = tqtool::run(args, {std::cout, std::cerr});
  std::cout.flush();
  // Output that could not be written (a full disk, a closed pipe) is a failure.
  if (!std::cout) {
    std::cerr << "tqtool: cannot write the output\n";
    return tqtool::exit_code(tqtool::ExitStatus::usage_error);
  }
  return tqtool::exit_code(status);
}
