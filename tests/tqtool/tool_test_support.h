// Runs tqtool in the test process and keeps what it wrote.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tqtool/exit_status.h"

namespace tqtool_test {

struct ToolRun {
  tqtool::ExitStatus status;
  std::string out;
  std::string err;
};

// tqtool with these arguments (the program name left out).
ToolRun run_tool(std::initializer_list<std::string_view> args);
ToolRun run_tool_args(std::span<const std::string_view> args);

}  // namespace tqtool_test
