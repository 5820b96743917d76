/*
 * Hands out tq_version from the header tq_version.h as a view.
 */
#include "tqtool/version.h"

#include "tq_version.h"

namespace tqtool {

std::string_view tool_version() { return tq_version; }

}  // namespace tqtool
