// tqtool check [-h] [--werror] FILE...: the diagnostics of help sources on
// standard error, in the form that editors and build tools read.
#include "tqtool/check.h"

#include <cstddef>
#include <string>
#include <vector>

#include "format/help_file_reader.h"
#include "tqtool/command_line.h"
#include "tqtool/help_text_check.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

// A compiled help file, given where its source was meant.
bool is_help_file(std::span<const std::uint8_t> bytes) {
  // The size is tested first because the header is read from the front of the span: a file shorter
  // than a header, even an empty one, is never taken for a help file.
  return bytes.size() >= HELP_HEADER_SIZE && help_magic_matches(read_help_header(bytes));
}

// Each file is checked on its own and a bad one doesn't stop the rest; totals and the unreadable
// flag gather over the loop and decide the exit status at the end.
ExitStatus run_check(Arguments args, ToolStreams streams) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(args, {{"-h", "--werror"}, false, true}, &line, &error))
    return usage_error(streams, "check: " + error);
  CheckOptions options;
  options.header_wanted = line.has("-h");
  const bool werror = line.has("--werror");
  const DiagnosticRules& rules = line.rules;
  std::vector<std::string> files(line.operands.begin(), line.operands.end());
  if (files.empty()) return usage_error(streams, "check needs at least one help source");

  std::size_t errors = 0;
  std::size_t warnings = 0;
  bool unreadable = false;
  for (const std::string& name : files) {
    // Chosen once and used twice, so that the way the file is opened and the check that reads it
    // agree.
    bool help_text = is_help_text_name(name);
    tqsys::InputParts input;
    if (!open_named_input(name, help_text ? InputKind::help_text : InputKind::help_source, streams, &input)) {
      unreadable = true;
      continue;
    }
    std::uint8_t head[HELP_HEADER_SIZE];
    std::size_t got = 0;
    // Only the bytes actually got are tested. A failed read is passed over here, since the check
    // below reads the input again and gives the reason.
    if (input.read(0, sizeof head, head, &got) && is_help_file({head, got})) {
      streams.err << "tqtool: " + name + " is a help file, not a help source ('tqtool dump' shows it)\n";
      unreadable = true;
      continue;
    }
    // A fresh budget for each file, so that limits such as --max-errors count per file. The
    // options keep a pointer to it, valid only within this turn of the loop.
    DiagnosticBudget budget(rules);
    options.budget = &budget;
    // The printer keeps only a view of the name, which stays valid because the list of files
    // outlives it.
    DiagnosticPrinter printer(streams.err, name);
    std::string read_error;
    auto print = [&](const Diagnostic& d) { printer.print(d); };
    if (!(help_text ? check_help_text_parts(input, options, print, &read_error)
                    : check_source_parts(input, options, print, &read_error))) {
      // What was found before the failure goes out ahead of the reason. The file's counts are then
      // left out of the totals, but the exit status tells of the failure.
      printer.flush();
      report_unreadable(streams, name, read_error);
      unreadable = true;
      continue;
    }
    // The printer holds lines back, so they must go out before the budget's summary is written
    // straight to the same stream.
    printer.flush();
    std::string summaries = budget_summary(name, budget);
    if (!summaries.empty()) streams.err << summaries;
    errors += budget.errors();
    warnings += budget.warnings();
  }
  // One line for all files: 1 error and 2 warnings in one, 1 warning in another give "1 error, 3
  // warnings".
  std::string summary = summary_line(errors, warnings);
  if (!summary.empty()) streams.err << summary + '\n';
  // An unreadable file outranks findings: with one such file and five errors in another, the
  // status is still usage_error.
  if (unreadable) return ExitStatus::usage_error;
  // With no errors and 3 warnings this gives found_errors under --werror, success otherwise.
  if (errors > 0 || (werror && warnings > 0)) return ExitStatus::found_errors;
  return ExitStatus::success;
}

}  // namespace

// The limits quoted in the usage text are plain words, so a change to them in the code must be
// made here by hand too.
const Subcommand check_subcommand = {
    "check",
    "check help sources as tqc reads them and tqview shows them",
    "usage: tqtool check [-h] [--werror] [-W [no-]KIND] [--max-errors N] FILE...\n"
    "\n"
    "Reads each help source as tqc compiles it, without writing anything, and\n"
    "prints what it finds on standard error, one a line:\n"
    "\n"
    "  FILE:LINE:COL: error: TEXT [KIND]\n"
    "  FILE:LINE:COL: warning: TEXT [KIND]\n"
    "\n"
    "LINE counts line feeds from 1, COL counts bytes from 1; in help text (a\n"
    "FILE ending in .tqt) COL counts characters, and the help text's own errors\n"
    "and warnings (see 'tqtool help src') come with the rest. Errors are what tqc\n"
    "stops at (a zero byte, a function code that is not closed, a page too long,\n"
    "more than 1636 pages) and links whose text is no page's title. Warnings are\n"
    "titles that are cut, two pages with the same title, lines wider than the 59\n"
    "columns of the help window and lines of exactly 59 (an empty row follows\n"
    "them), links that a click misses (in columns 58-59, or below such a line),\n"
    "links inside emphasis (which end it), links and emphasis not closed on\n"
    "their line (a link left open is said with its error, once),\n"
    "bytes that tqc drops or takes as markup where text was most likely meant\n"
    "(tabs, control bytes, UTF-8, bytes 7Fh-FFh, E1h escapes), and CR LF line\n"
    "ends. A last line \"N errors, M warnings\" counts them; a clean source gives\n"
    "no output at all.\n"
    "\n"
    "  -h         also check the header file that tqc -h writes: two titles that\n"
    "             give the same macro name, names that are not C identifiers\n"
    "  --werror   treat warnings as errors for the exit status\n"
    "  -W no-KIND, -W KIND\n"
    "             leave out, or show again, the diagnostics of one KIND (the\n"
    "             name in brackets)\n"
    "  --max-errors N\n"
    "             stop the check of a file after N errors (100; 0 for no limit)\n"
    "\n"
    "After 10 warnings of one kind in a file, the rest are counted on a line\n"
    "\"FILE: ... and N more [KIND]\".\n"
    "\n"
    "Exit status: 0 clean or warnings only, 1 errors (or warnings with\n"
    "--werror), 2 a usage error or a file that cannot be read.\n",
    run_check,
};

}  // namespace tqtool
