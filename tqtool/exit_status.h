// What tqtool tells its caller when it ends.
#pragma once

namespace tqtool {

enum class ExitStatus : int {
  success = 0,       // done, nothing found
  found_errors = 1,  // done, and the input has errors (or cannot be reproduced)
  usage_error = 2,   // a bad command line, or a file that cannot be read
};

inline int exit_code(ExitStatus status) { return static_cast<int>(status); }

}  // namespace tqtool
