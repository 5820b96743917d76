// tqtool header FILE.hlp|FILE.src|FILE.tqt [-o FILE.h] [--prefix PREFIX]: a
// C header of page numbers that every C and C++ compiler accepts.
#include <algorithm>
#include <string>
#include <vector>

#include "format/help_file_reader.h"
#include "tqtool/c_names.h"
#include "tqtool/command_line.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_check.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/page_header.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

// The name must be longer than the extension, so "a.hlp" passes and a bare ".hlp" does not. The
// comparison is case-sensitive, so "A.HLP" does not pass either.
bool ends_with_extension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() && name.ends_with(extension);
}

// The page titles of a help file, a help source or a help text, in page
// order. A file that cannot be read gives usage_error, one that is no help
// file or does not compile found_errors, both reported.
ExitStatus read_titles(const std::string& name, ToolStreams streams, std::vector<std::string>* titles) {
  bool text = is_help_text_name(name);
  // Whatever is neither help text nor a .hlp name counts as a help source, so "guide.txt" is taken
  // as one.
  InputKind kind = text                                ? InputKind::help_text
                   : ends_with_extension(name, ".hlp") ? InputKind::help_file
                                                       : InputKind::help_source;
  std::string bytes;
  if (!read_named_input(name, kind, streams, &bytes)) return ExitStatus::usage_error;
  std::span<const std::uint8_t> view = byte_span(bytes);
  // The bytes are tried before the name counts: a help file under another name still gives its
  // titles here. The size is tested first, so that a file shorter than a header is not taken for a
  // help file.
  if (view.size() >= HELP_HEADER_SIZE && help_magic_matches(read_help_header(view))) {
    HelpFileLayout layout = read_help_layout(view);
    for (const PageEntry& entry : layout.index) titles->push_back(field_text(entry.title));
    // The resize counts from the start of the vector, so titles must arrive empty. With a
    // page_count of 5 and 3 index entries, two empty titles are added, and each title's position
    // still matches its page.
    titles->resize(layout.header.page_count);  // the records the file lacks have no title
    return ExitStatus::success;
  }
  // Only names ending in .hlp stop here; other input without a help header goes on to be compiled.
  if (kind == InputKind::help_file) {
    streams.err << "tqtool: " << name << " is not a help file\n";
    return ExitStatus::found_errors;
  }
  std::string source;
  if (text) {
    SourceFromText converted = help_text_to_source(bytes, false);
    std::string lines;
    for (const TextDiagnostic& d : converted.diagnostics) lines += format_text_diagnostic(name, d) + '\n';
    streams.err << lines;
    // The diagnostics are printed even when none of them is an error; only errors end the work.
    if (converted.has_errors()) return ExitStatus::found_errors;
    source = std::move(converted.source);
  } else {
    source = std::move(bytes);
  }
  CompiledSource compiled = compile_source_in_memory(source);
  if (compiled.result != SourceCompileResult::complete) {
    streams.err << "tqtool: " << name << ": " << compile_problem_text(compiled) << '\n';
    return ExitStatus::found_errors;
  }
  // Titles are taken only from a complete compile, so a source that stops halfway adds none.
  for (const HelpPageContent& page : compiled.content.pages) titles->push_back(page.title);
  return ExitStatus::success;
}

ExitStatus run_header(Arguments args, ToolStreams streams) {
  // --prefix is taken here; the rest is a conversion's command line.
  std::string prefix(DEFAULT_MACRO_PREFIX);
  bool prefix_given = false;
  std::vector<std::string_view> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Other arguments keep their order: "a.hlp --prefix APP_ -o b.h" gives the prefix APP_ and
    // leaves "a.hlp -o b.h" in rest.
    if (args[i] != "--prefix") {
      rest.push_back(args[i]);
      continue;
    }
    // This tests only that an argument follows, so an empty one gets past it, and args[++i] below
    // stays in range.
    if (i + 1 == args.size()) return usage_error(streams, "header: --prefix needs a prefix (\"\" for none)");
    // The flag is needed because prefix starts with a default and may be set to an empty string,
    // so its value cannot show whether the option was given.
    if (prefix_given) return usage_error(streams, "header: --prefix is given twice");
    prefix_given = true;
    prefix = args[++i];
  }
  if (!is_usable_prefix(prefix))
    return usage_error(streams, "header: the prefix '" + prefix +
                                    "' does not start a C name of a program's own (letters, digits and _, "
                                    "not a digit first nor a name the C library keeps)");
  CommandLine line;
  std::string error;
  if (!parse_command_line(rest, {{}, true, false}, &line, &error))
    return usage_error(streams, "header: " + error);
  std::string input;
  OutputChoice output;
  if (!conversion_names(line, ".h", &input, &output, &error)) return usage_error(streams, "header: " + error);

  std::vector<std::string> titles;
  // The titles are read before write_tool_output is called, so a failed read returns without
  // reaching the output.
  if (ExitStatus read = read_titles(input, streams, &titles); read != ExitStatus::success) return read;
  // Standard output has no file name to pass on, so the path is made from the input's: "guide.hlp"
  // gives "guide.h".
  std::string header_path = output.to_standard_output() ? with_extension(input, ".h") : output.name;
  PageHeader header = page_number_header(input, header_path, titles, prefix);
  // The report goes to the error stream, which keeps it out of a header sent to standard output.
  // It does not change the exit status, which is that of the write.
  streams.err << header.report;
  return write_tool_output(streams, output, input, header.text);
}

}  // namespace

const Subcommand header_subcommand = {
    "header",
    "write a C header of page numbers that any C or C++ compiler accepts",
    "usage: tqtool header FILE.hlp|FILE.src|FILE.tqt [-o FILE.h] [--prefix PREFIX]\n"
    "\n"
    "Writes one #define a page, its value the page number that tqhelp_show and\n"
    "tqview --page take, with the page's title in a comment beside it, inside an\n"
    "include guard. The name is PREFIX (HELP_ unless given; --prefix \"\" for\n"
    "none) and the title in capitals: accented letters as their ASCII letters,\n"
    "each run of other characters as one _. A name that would start with a\n"
    "digit, or that the C library keeps (NULL, EOF, E..., SIG..., ..._MAX),\n"
    "gets PAGE_ after the prefix; a page without letters in its title is\n"
    "PAGE_N; a name given before gets _2, _3 ... and is reported on standard\n"
    "error.\n"
    "\n"
    "The header goes to FILE.h, or to the file that -o names (-o - is standard\n"
    "output), written whole or not at all. A help source or help text that does\n"
    "not compile, or a file that is not a help file, gives exit status 1 and no\n"
    "header; a usage error or a file that cannot be read or written gives 2.\n"
    "Unlike tqc -h, whose header keeps its historical form, this header always\n"
    "compiles.\n",
    run_header,
};

}  // namespace tqtool
