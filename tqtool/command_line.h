// One reading of the command line for every subcommand: its flags, "-o
// NAME" and --force for those that write a file, -W and --max-errors for
// those that report diagnostics, "--" before operands that begin with '-',
// and the same messages for every subcommand.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tqtool/diagnostics.h"
#include "tqtool/subcommand.h"
#include "tqtool/tool_output.h"

namespace tqtool {

// A subcommand's own rule on what it is given, asked of each flag, option
// with a value and operand (with an empty option) as it is read, so that
// every fault is told in the order of the arguments: false, with the reason,
// ends the reading.
using ArgumentCheck =
    std::function<bool(std::string_view option, std::string_view value, std::string* error)>;

// What a subcommand takes besides its operands.
struct OptionSet {
  std::initializer_list<std::string_view> flags;  // options without a value
  bool output = false;                            // -o NAME and --force
  bool diagnostics = false;                       // -W KIND, --max-errors N
  // Options that take the next argument as their value ("--lang CODE");
  // without one: "OPTION needs a value".
  std::initializer_list<std::string_view> valued = {};
  ArgumentCheck check = {};
};

struct CommandLine {
  std::vector<std::string_view> operands;
  std::vector<std::string_view> flags;                                // in the order given
  std::vector<std::pair<std::string_view, std::string_view>> values;  // of the valued options, in order
  OutputChoice output;
  bool output_given = false;
  DiagnosticRules rules;
  bool has(std::string_view flag) const;
};

// The operand and output of a conversion: "INPUT [-o OUTPUT]", where OUTPUT
// "-" is standard output and the default is INPUT with the extension given.
// false with the reason ("no input file", "one input file only").
bool conversion_names(const CommandLine& line, std::string_view extension, std::string* input,
                      OutputChoice* output, std::string* error);

// false with the reason ("unknown option '-x'", "-o is given twice", ...),
// which the caller puts after "SUBCOMMAND: ".
bool parse_command_line(Arguments args, const OptionSet& accepted, CommandLine* line, std::string* error);

}  // namespace tqtool
