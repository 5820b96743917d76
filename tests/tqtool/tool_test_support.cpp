/*
 * Passes two string streams to the tool's run function in place of its output and error, then
 * copies their text beside the returned status.
 */
#include "tests/tqtool/tool_test_support.h"

#include <sstream>
#include <vector>

#include "tqtool/tqtool.h"

namespace tqtool_test {

ToolRun run_tool(std::initializer_list<std::string_view> args) { return run_tool_args(args); }

ToolRun run_tool_args(const std::vector<std::string_view>& list) {
  std::ostringstream out, err;
  tqtool::ExitStatus status = tqtool::run(list, {out, err});
  return {status, out.str(), err.str()};
}

}  // namespace tqtool_test
