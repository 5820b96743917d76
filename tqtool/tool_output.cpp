#include "tqtool/tool_output.h"

#include "tqtool/tool_files.h"

namespace tqtool {

bool take_output_option(Arguments args, std::size_t* i, OutputChoice* output, std::string* error) {
  if (*i + 1 >= args.size()) {
    *error = "-o needs a file name (or - for standard output)";
    return false;
  }
  if (!output->name.empty()) {
    *error = "-o is given twice";
    return false;
  }
  output->name = args[++*i];
  if (output->name.empty()) {
    *error = "-o needs a file name (or - for standard output)";
    return false;
  }
  return true;
}

ExitStatus write_output(ToolStreams streams, bool to_standard_output, const std::string& name,
                        const std::string& input, std::string_view bytes) {
  if (to_standard_output) {
    streams.out << bytes;
    return ExitStatus::success;
  }
  std::string error;
  if (!write_output_file(name, input, bytes, &error)) {
    streams.err << "tqtool: cannot write " + name + ": " + error + '\n';
    return ExitStatus::usage_error;
  }
  return ExitStatus::success;
}

}  // namespace tqtool
