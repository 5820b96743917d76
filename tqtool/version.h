// The version that `tqtool --version` prints.
#pragma once

#include <string_view>

namespace tqtool {

// The project's version, as the build sets it.
std::string_view tool_version();

}  // namespace tqtool
