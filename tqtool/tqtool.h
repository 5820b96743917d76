// tqtool's top level: the command line, the subcommand it names, the
// overview and the version.
#pragma once

#include <span>
#include <string_view>

#include "tqtool/subcommand.h"

namespace tqtool {

// The whole program after the program name: `--help`, `--version`, or a
// subcommand and its arguments.
ExitStatus run(Arguments args, ToolStreams streams);

// The overview that `tqtool --help` prints: the usage and one line for each
// subcommand.
void print_overview(std::ostream& out);

// A usage error: "tqtool: TEXT", then a pointer to the help, on err.
ExitStatus usage_error(ToolStreams streams, std::string_view text);

}  // namespace tqtool
