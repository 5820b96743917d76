// tqtool src FILE.tqt [-o FILE.src]: help text to help source.
#include <string>

#include "tqtool/command_line.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

ExitStatus run_src(Arguments args, ToolStreams streams) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(args, {{}, true, true}, &line, &error))
    return usage_error(streams, "src: " + error);
  std::string input;
  OutputChoice output;
  if (!conversion_names(line, ".src", &input, &output, &error)) return usage_error(streams, "src: " + error);
  std::string text;
  if (!read_named_input(input, InputKind::help_text, streams, &text)) return ExitStatus::usage_error;
  DiagnosticBudget budget(line.rules);
  SourceFromText converted = help_text_to_source(text, false, &budget);
  // Whole lines in one write, as the check writes them.
  std::string lines;
  for (const TextDiagnostic& d : converted.diagnostics) lines += format_text_diagnostic(input, d) + '\n';
  lines += budget_summary(input, budget);
  if (!lines.empty()) streams.err << lines;
  if (converted.has_errors()) return ExitStatus::found_errors;  // and nothing is written
  // A source that tqc would refuse is no source to write either.
  CompiledSource compiled = compile_source_in_memory(converted.source);
  if (compiled.result != SourceCompileResult::complete) {
    streams.err << input + ": error: tqc does not compile the source of this text: " +
                       compile_problem_text(compiled) + '\n';
    return ExitStatus::found_errors;
  }
  return write_tool_output(streams, output, input, converted.source);
}

}  // namespace

const Subcommand src_subcommand = {
    "src",
    "turn help text (UTF-8) into a help source for tqc",
    "usage: tqtool src [-W [no-]KIND] [--max-errors N] FILE.tqt [-o FILE.src] [--force]\n"
    "\n"
    "Writes the help source that tqc compiles, by default FILE.src (-o - writes\n"
    "to standard output). Help text is UTF-8: each line is a line of the page,\n"
    "a line holding only \\page ends a page, \\#Title names the page and\n"
    "\\$Title the file, [[text]] and {{text}} are links in the two link styles\n"
    "and **text** is emphasis; \\\\, \\[, \\], \\{, \\} and \\* write those\n"
    "characters. Every other character is one of the PC character set's glyphs\n"
    "(é, ─, ☺, ♥ ...). A tab moves to the next multiple of 8 columns.\n"
    "\n"
    "Lines of their own, from the first column: \\fill fills the paragraphs\n"
    "that follow (lines up to a blank line) into lines of at most 58 columns,\n"
    "keeping the first line's indent and taking the second line's for the\n"
    "rest, until \\nofill; an indented block after a blank line, a line with\n"
    "box drawing and the lines between \\verbatim and \\endverbatim stay as\n"
    "written. \\contents lists the other pages as links to their titles, and\n"
    "\\contents 2-5 (or 2-, -5, 2) the pages of a range, counted from 0.\n"
    "\\lang CODE names the text's language, for 'tqtool export --html'.\n"
    "\n"
    "What only a help source can hold has a form of its own, as 'tqtool text'\n"
    "writes it: \\(00h) to \\(FFh) a PC character by its number, \\& between\n"
    "blanks that stand as two runs, and \\(link1), \\(/link1), \\(link2),\n"
    "\\(/link2), \\(em) and \\(/em) a mark that does not pair on its line.\n"
    "\n"
    "Problems are reported as FILE:LINE:COLUMN. After an error, or when tqc\n"
    "would not compile the source (a page too long, ...), nothing is written\n"
    "and the exit status is 1. Typographic quotes, dashes, the ellipsis and\n"
    "the no-break space are written as ASCII, with a warning; a letter and a\n"
    "combining accent after it are the accented letter. -W and --max-errors\n"
    "work as they do for 'tqtool check'.\n",
    run_src,
};

}  // namespace tqtool
