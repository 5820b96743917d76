// One subcommand of tqtool: its name, what `tqtool --help` says of it in one
// line, what `tqtool help NAME` prints, and the routine that does the work.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "tqtool/exit_status.h"

namespace tqtool {

// Where a subcommand writes: standard output and standard error in the
// program, string streams in the tests.
struct ToolStreams {
  std::ostream& out;
  std::ostream& err;
};

// The arguments after the subcommand's name.
using Arguments = std::span<const std::string_view>;

struct Subcommand {
  std::string_view name;
  std::string_view summary;  // one line, no full stop
  std::string_view help;     // the usage line first, then the details; ends with a line feed
  ExitStatus (*run)(Arguments args, ToolStreams streams);
};

}  // namespace tqtool
