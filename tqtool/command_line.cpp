/*
 * Sorts a subcommand's arguments into operands, flags, values and an output choice in one pass
 * from left to right, which ends at the first fault with its reason in *error. conversion_names
 * then takes that result and settles a conversion's one input and its output. The result holds
 * views, so the text of the arguments must outlive it.
 */
#include "tqtool/command_line.h"

#include <algorithm>

#include "tqtool/tool_files.h"

namespace tqtool {

bool CommandLine::has(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

bool conversion_names(const CommandLine& line, std::string_view extension, std::string* input,
                      OutputChoice* output, std::string* error) {
  if (line.operands.empty()) {
    *error = "no input file";
    return false;
  }
  if (line.operands.size() > 1) {
    *error = "one input file only";
    return false;
  }
  *input = line.operands.front();
  *output = line.output;
  // The whole choice was copied above, so --force counts for a derived name too.
  if (!line.output_given) output->name = with_extension(*input, extension);
  return true;
}

bool parse_command_line(Arguments args, const OptionSet& accepted, CommandLine* line, std::string* error) {
  *line = CommandLine{};
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // "-" alone is an operand: standard input or output by name.
    bool option = !options_done && arg.size() > 1 && arg[0] == '-';
    if (!option) {
      if (accepted.check && !accepted.check({}, arg, error)) return false;
      line->operands.push_back(arg);
      continue;
    }
    // Only the first "--" is dropped: a second one is an operand.
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (std::find(accepted.flags.begin(), accepted.flags.end(), arg) != accepted.flags.end()) {
      if (accepted.check && !accepted.check(arg, {}, error)) return false;
      line->flags.push_back(arg);
      continue;
    }
    if (std::find(accepted.valued.begin(), accepted.valued.end(), arg) != accepted.valued.end()) {
      if (i + 1 == args.size()) {
        *error = std::string(arg) + " needs a value";
        return false;
      }
      // Taken whatever it looks like, "--" included; stepping i keeps the loop from reading it
      // again.
      std::string_view value = args[++i];
      if (accepted.check && !accepted.check(arg, value, error)) return false;
      line->values.emplace_back(arg, value);
      continue;
    }
    if (accepted.output && arg == "-o") {
      // Kept aside so that a --force before -o still holds, whatever take_output_option leaves in
      // the choice.
      bool forced = line->output.force;
      if (!take_output_option(args, &i, &line->output, error)) return false;
      line->output.force = forced;
      line->output_given = true;
      continue;
    }
    if (accepted.output && arg == "--force") {
      line->output.force = true;
      continue;
    }
    if (accepted.diagnostics) {
      // Below 0 is a fault, 0 no diagnostic option, above 0 the arguments used: with 2, i goes up
      // by 1 here and the loop's own step passes the second.
      int used = diagnostic_option(args, i, &line->rules, error);
      if (used < 0) return false;
      if (used > 0) {
        i += static_cast<std::size_t>(used) - 1;
        continue;
      }
    }
    *error = "unknown option '" + std::string(arg) + "'";
    return false;
  }
  return true;
}

}  // namespace tqtool
