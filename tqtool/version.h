// The version that `tqtool --version` prints.
#pragma once

#include <string_view>

namespace tqtool {

// The project's version, from its one home in the build.
std::string_view tool_version();

}  // namespace tqtool
