// The output of a subcommand: standard output, or the file that -o names,
// written whole or not at all.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "tqtool/subcommand.h"

namespace tqtool {

struct OutputChoice {
  std::string name;    // empty, or "-": standard output
  bool force = false;  // --force: replace a file the user may not write too
  bool to_standard_output() const { return name.empty() || name == "-"; }
};

// Takes "-o NAME" at args[*i] and moves past it; false, with the reason,
// when NAME is missing or -o is given twice.
bool take_output_option(Arguments args, std::size_t* i, OutputChoice* output, std::string* error);

// Writes the bytes to standard output or to the file named; a failure is
// reported on err as one whole line and gives the usage-error status (a file
// that cannot be written).
ExitStatus write_tool_output(ToolStreams streams, const OutputChoice& output, const std::string& input,
                             std::string_view bytes);

// The same for output made piece by piece: `write` writes it to the stream
// it is given, which goes to standard output or into the new file as it
// comes. When write returns false it gives the output up (it says why
// itself): a new file is never seen, what went to standard output stays,
// and the status is found_errors.
ExitStatus write_tool_output_by(ToolStreams streams, const OutputChoice& output, const std::string& input,
                                const std::function<bool(std::ostream&)>& write);

}  // namespace tqtool
