// tqtool build FILE.tqt|FILE.src [-h] [-o FILE.hlp]: the help file of a help
// text or a help source, checked first, beside its input.
#include <string>
#include <vector>

#include "format/help_file_reader.h"
#include "tqtool/command_line.h"
#include "tqtool/help_build.h"
#include "tqtool/help_text_check.h"
#include "tqtool/page_header.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

// The page titles of a help file's bytes, in page order.
std::vector<std::string> page_titles(const std::string& help_file) {
  std::vector<std::string> titles;
  for (const PageEntry& entry : read_help_layout(byte_span(help_file)).index)
    titles.push_back(field_text(entry.title));
  return titles;
}

// Works in stages, each of which can end the run: the command line, the input, the check with the
// compilation, the help file, then the header if wanted. Messages go to the error stream, which
// leaves standard output free for the help file when -o - asks for it there.
ExitStatus run_build(Arguments args, ToolStreams streams) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(args, {{"-h"}, true, true}, &line, &error))
    return usage_error(streams, "build: " + error);
  const bool header_wanted = line.has("-h");
  std::string name;
  OutputChoice output;
  if (!conversion_names(line, ".hlp", &name, &output, &error)) return usage_error(streams, "build: " + error);

  // The name alone decides how the input is read; its contents are not consulted for this.
  const bool help_text = is_help_text_name(name);
  std::string input;
  if (!read_named_input(name, help_text ? InputKind::help_text : InputKind::help_source, streams, &input))
    return ExitStatus::usage_error;
  std::span<const std::uint8_t> bytes = byte_span(input);
  // The length is tested first, because a shorter input has no complete header to read. Stopping
  // here gives one clear message instead of the errors that binary data would cause when parsed as
  // a source.
  if (bytes.size() >= HELP_HEADER_SIZE && help_magic_matches(read_help_header(bytes))) {
    streams.err << "tqtool: " + name + " is a help file already, not a help source\n";
    return ExitStatus::usage_error;
  }

  // The check reaches this budget through a pointer in the options, and the counts and the summary
  // are read from it afterwards, so it has to outlive build_help.
  DiagnosticBudget budget(line.rules);
  CheckOptions options;
  options.budget = &budget;
  HelpBuild built = build_help(name, bytes, options);
  print_diagnostics(streams.err, name, built.diagnostics);
  std::string summaries = budget_summary(name, budget);
  if (!summaries.empty()) streams.err << summaries;
  std::size_t errors = budget.errors();
  if (!built.compile_problem.empty()) {
    streams.err << name + ": error: " + built.compile_problem + '\n';
    // The compiler's own refusal is not in the budget's count and is added by hand: two errors
    // from the check and one refusal are summed up as three.
    ++errors;
  }
  std::string summary = summary_line(errors, budget.warnings());
  if (!summary.empty()) streams.err << summary + '\n';
  // The result decides here, not the error count.
  if (!built.built()) return ExitStatus::found_errors;  // and nothing is written

  // The header is named after the help file, so -o out/guide.hlp puts it at out/guide.h. Standard
  // output has no name to derive one from, and the input's name steps in: guide.src leads to
  // guide.hlp and then guide.h.
  const std::string help_name = output.to_standard_output() ? with_extension(name, ".hlp") : output.name;
  ExitStatus written = write_tool_output(streams, output, name, built.help_file);
  if (written != ExitStatus::success || !header_wanted) return written;
  // The header of `tqtool header` beside the help file.
  OutputChoice header_output{with_extension(help_name, ".h"), output.force};
  // The titles are read back from the finished help file rather than from the source, so the macro
  // numbers follow the page order that the file really has.
  PageHeader header = page_number_header(name, header_output.name, page_titles(built.help_file),
                                         std::string(DEFAULT_MACRO_PREFIX));
  streams.err << header.report;
  // The help file is already written at this point. If the header fails, the help file stays and
  // the header's status is returned.
  return write_tool_output(streams, header_output, name, header.text);
}

}  // namespace

const Subcommand build_subcommand = {
    "build",
    "check a help text or a help source and compile it into a help file",
    "usage: tqtool build [-h] [-W [no-]KIND] [--max-errors N] FILE.tqt|FILE.src [-o FILE.hlp] [--force]\n"
    "\n"
    "Checks the file as 'tqtool check' does and, when it finds no error,\n"
    "compiles it with tqc's own page compiler into the help file that tqc\n"
    "would write, byte for byte: by default FILE.hlp beside FILE, whatever the\n"
    "current folder (-o - writes it to standard output). A FILE ending in .tqt\n"
    "is help text (see 'tqtool help src'), any other a help source. The\n"
    "check's errors and warnings go to standard error as FILE:LINE:COL; an error\n"
    "stops the build and nothing is written. The help file appears whole or\n"
    "not at all.\n"
    "\n"
    "  -h         also write the C header of page numbers that 'tqtool header'\n"
    "             writes (HELP_ and the title for each name), beside the help\n"
    "             file with the extension .h\n"
    "  -W no-KIND, -W KIND, --max-errors N\n"
    "             as for 'tqtool check': an error of a kind left out does not\n"
    "             stop the build, but what tqc refuses still does\n"
    "  --force    replace a help file or header that the user may not write\n"
    "\n"
    "Exit status: 0 built (warnings or none), 1 errors (nothing written), 2 a\n"
    "usage error or a file that cannot be read or written.\n",
    run_build,
};

}  // namespace tqtool
