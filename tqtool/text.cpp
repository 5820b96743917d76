// tqtool text FILE.src [-o FILE.tqt]: a help source as help text.
#include <string>

#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

ExitStatus run_text(Arguments args, ToolStreams streams) {
  Conversion names;
  std::string error;
  if (!parse_conversion(args, ".tqt", &names, &error)) return usage_error(streams, "text: " + error);
  std::string source;
  if (!read_input_file(names.input, InputKind::help_source, &source, &error)) {
    streams.err << "tqtool: cannot read " + names.input + ": " + error + '\n';
    return ExitStatus::usage_error;
  }
  // The pages are what tqc makes of the source, so that the text gives the
  // same help file again.
  CompiledSource compiled = compile_source_in_memory(source);
  if (compiled.result != SourceCompileResult::complete) {
    streams.err << names.input +
                       ": error: tqc does not compile this source: " + compile_problem_text(compiled) + '\n';
    return ExitStatus::found_errors;
  }
  std::string text = help_text_from_content(compiled.content);
  if (names.to_standard_output) {
    streams.out << text;
    return ExitStatus::success;
  }
  if (!write_output_file(names.output, names.input, text, &error)) {
    streams.err << "tqtool: cannot write " + names.output + ": " + error + '\n';
    return ExitStatus::usage_error;
  }
  return ExitStatus::success;
}

}  // namespace

const Subcommand text_subcommand = {
    "text",
    "show a help source as help text (UTF-8), for reading and for diffs",
    "usage: tqtool text FILE.src [-o FILE.tqt]\n"
    "\n"
    "Writes the help source as help text, by default FILE.tqt (-o - writes to\n"
    "standard output). The text holds the pages that tqc compiles from the\n"
    "source, so 'tqtool src' turns it back into a source of the same help\n"
    "file; bytes that tqc drops are left out. A source that tqc does not\n"
    "compile gives its problem and exit status 1.\n"
    "\n"
    "For readable diffs of help sources in git:\n"
    "  git config diff.tqsrc.textconv \"tqtool text -o -\"\n"
    "  echo '*.src diff=tqsrc' >> .gitattributes\n",
    run_text,
};

}  // namespace tqtool
