// tqtool src FILE.tqt [-o FILE.src]: help text to help source.
#include <string>

#include "tqtool/help_text.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

ExitStatus run_src(Arguments args, ToolStreams streams) {
  Conversion names;
  std::string error;
  if (!parse_conversion(args, ".src", &names, &error)) return usage_error(streams, "src: " + error);
  std::string text;
  if (!read_named_input(names.input, InputKind::help_text, streams, &text)) return ExitStatus::usage_error;
  SourceFromText converted = help_text_to_source(text, false);
  // Whole lines in one write, as the check writes them.
  std::string lines;
  for (const TextDiagnostic& d : converted.diagnostics)
    lines += format_text_diagnostic(names.input, d) + '\n';
  if (!lines.empty()) streams.err << lines;
  if (converted.has_errors()) return ExitStatus::found_errors;  // and nothing is written
  return write_output(streams, names.to_standard_output, names.output, names.input, converted.source);
}

}  // namespace

const Subcommand src_subcommand = {
    "src",
    "turn help text (UTF-8) into a help source for tqc",
    "usage: tqtool src FILE.tqt [-o FILE.src]\n"
    "\n"
    "Writes the help source that tqc compiles, by default FILE.src (-o - writes\n"
    "to standard output). Help text is UTF-8: each line is a line of the page,\n"
    "a line holding only \\page ends a page, \\#Title names the page and\n"
    "\\$Title the file, [[text]] and {{text}} are links in the two link styles\n"
    "and **text** is emphasis; \\\\, \\[, \\], \\{, \\} and \\* write those\n"
    "characters. Every other character is one of the PC character set's glyphs\n"
    "(é, ─, ☺, ♥ ...). A tab moves to the next multiple of 8 columns.\n"
    "\n"
    "What only a help source can hold has a form of its own, as 'tqtool text'\n"
    "writes it: \\(00h) to \\(FFh) a PC character by its number, \\& between\n"
    "blanks that stand as two runs, and \\(link1), \\(/link1), \\(link2),\n"
    "\\(/link2), \\(em) and \\(/em) a mark that does not pair on its line.\n"
    "\n"
    "Problems are reported as FILE:LINE:COLUMN; with an error nothing is\n"
    "written and the exit status is 1. Typographic quotes, dashes, the ellipsis\n"
    "and the no-break space are written as ASCII, with a warning.\n",
    run_src,
};

}  // namespace tqtool
