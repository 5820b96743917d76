#include "tqtool/version.h"

namespace tqtool {

std::string_view tool_version() { return TQ_TOOL_VERSION; }

}  // namespace tqtool
