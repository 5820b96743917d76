// One reading of the command line for every subcommand: its flags, "-o
// NAME" and --force for those that write a file, -W and --max-errors for
// those that report diagnostics, "--" before operands that begin with '-',
// and the same messages for every subcommand.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tqtool/diagnostics.h"
#include "tqtool/subcommand.h"
#include "tqtool/tool_output.h"

namespace tqtool {

// What a subcommand takes besides its operands.
struct OptionSet {
  std::initializer_list<std::string_view> flags;  // options without a value
  bool output = false;                            // -o NAME and --force
  bool diagnostics = false;                       // -W KIND, --max-errors N
};

struct CommandLine {
  std::vector<std::string_view> operands;
  std::vector<std::string_view> flags;  // in the order given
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
