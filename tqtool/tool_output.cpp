/*
 * Takes the -o option and sends a subcommand's output to the stream or file it chooses. Bytes that
 * are ready go out in one call, while output made in pieces is written through a stream laid over
 * an open file, which is then committed.
 */
#include "tqtool/tool_output.h"

#include "system/output_file.h"

namespace tqtool {

bool take_output_option(Arguments args, std::size_t* i, OutputChoice* output, std::string* error) {
  if (*i + 1 >= args.size()) {
    *error = "-o needs a file name (or - for standard output)";
    return false;
  }
  // A name already set marks the repeat, which works because an empty name is refused below.
  if (!output->name.empty()) {
    *error = "-o is given twice";
    return false;
  }
  // Leaves *i on NAME itself: from 0 it becomes 1.
  output->name = args[++*i];
  if (output->name.empty()) {
    *error = "-o needs a file name (or - for standard output)";
    return false;
  }
  return true;
}

ExitStatus write_tool_output(ToolStreams streams, const OutputChoice& output, const std::string& input,
                             std::string_view bytes) {
  if (output.to_standard_output()) {
    streams.out << bytes;
    return ExitStatus::success;
  }
  std::string error;
  tqsys::OutputOptions options;
  options.force = output.force;
  if (!tqsys::write_output_file(output.name, input, bytes, options, &error)) {
    streams.err << "tqtool: cannot write " + output.name + ": " + error + '\n';
    return ExitStatus::usage_error;
  }
  return ExitStatus::success;
}

ExitStatus write_tool_output_by(ToolStreams streams, const OutputChoice& output, const std::string& input,
                                const std::function<bool(std::ostream&)>& write) {
  if (output.to_standard_output()) return write(streams.out) ? ExitStatus::success : ExitStatus::found_errors;
  std::string error;
  tqsys::OutputOptions options;
  options.force = output.force;
  tqsys::OutputFile file;
  if (file.open(output.name, input, options, &error)) {
    tqsys::OutputFileBuffer buffer(&file);
    std::ostream out(&buffer);
    if (!write(out)) return ExitStatus::found_errors;  // given up: the new file is never seen
    // Bytes still held in the buffer must reach the file before the commit.
    out.flush();
    if (file.commit(&error)) return ExitStatus::success;
  }
  // Reached when either open or commit failed, with the reason in error.
  streams.err << "tqtool: cannot write " + output.name + ": " + error + '\n';
  return ExitStatus::usage_error;
}

}  // namespace tqtool
