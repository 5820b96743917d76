// tqtool text FILE.src [-o FILE.tqt]: a help source as help text.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "format/cp437.h"

#include "tqtool/command_line.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

// The text is handed on in pieces of about this size.
constexpr std::size_t PIECE = std::size_t{1} << 20;

// What a diff shows of a source that tqc does not compile: its problem,
// then its bytes as the PC draws them, a line feed still ending a line.
std::string source_as_it_stands(const std::string& source, const std::string& problem) {
  std::string shown = "(tqc does not compile this source: " + problem + ")\n";
  for (unsigned char byte : source) {
    if (byte == '\n') {
      shown += '\n';
    } else {
      const Utf8Glyph& glyph = cp437_utf8(byte);
      shown.append(glyph.bytes, glyph.length);
    }
  }
  return shown;
}

ExitStatus run_text(Arguments args, ToolStreams streams) {
  // --diff is for git's textconv, which must always succeed: a source that
  // tqc does not compile is shown as it stands instead of failing the diff.
  CommandLine line;
  std::string error;
  if (!parse_command_line(args, {{"--diff"}, true}, &line, &error))
    return usage_error(streams, "text: " + error);
  const bool for_diff = line.has("--diff");
  std::string input;
  OutputChoice output;
  if (!conversion_names(line, ".tqt", &input, &output, &error)) return usage_error(streams, "text: " + error);
  // The help text beside the source may be the author's own, with tabs and
  // typographic quotes that the source no longer holds: only a name given
  // with -o, or --force, replaces it.
  struct stat existing;
  if (!line.output_given && !output.force && ::lstat(output.name.c_str(), &existing) == 0) {
    streams.err << "tqtool: text: " + output.name + " is there already: -o " + output.name +
                       " or --force replaces it\n";
    return ExitStatus::usage_error;
  }
  tqsys::InputParts source;
  if (!open_named_input(input, InputKind::help_source, streams, &source)) return ExitStatus::usage_error;
  // The source is read a load at a time, as tqc reads it, so that a source
  // of any size takes a few loads of memory. One cut short or changed while
  // it is read cannot be compiled as it stood.
  std::string read_error;
  auto read = [&](std::size_t offset, std::size_t length, std::uint8_t* into) {
    return read_input_exactly(source, offset, length, into, &read_error);
  };
  auto cannot_read = [&] { return report_unreadable(streams, input, read_error); };
  const auto size = static_cast<std::size_t>(source.size());
  // The pages are what tqc makes of the source, so that the text gives the
  // same help file again. A first compile only to learn whether it
  // completes, keeping no page; the second gives the pages to the text one
  // at a time as it is written.
  CompiledSource compiled;
  if (!compile_source_in_loads(size, read, &compiled, [](unsigned, const HelpPageContent&) {}))
    return cannot_read();
  if (compiled.result != SourceCompileResult::complete && for_diff) {
    std::string whole(size, '\0');
    if (!read(0, size, reinterpret_cast<std::uint8_t*>(whole.data()))) return cannot_read();
    return write_tool_output(streams, output, input,
                             source_as_it_stands(whole, compile_problem_text(compiled)));
  }
  if (compiled.result != SourceCompileResult::complete) {
    streams.err << input + ": error: tqc does not compile this source: " + compile_problem_text(compiled) +
                       '\n';
    return ExitStatus::found_errors;
  }
  // Page by page: neither the source, the pages nor the text are ever held whole.
  ExitStatus status = write_tool_output_by(streams, output, input, [&](std::ostream& out) {
    std::string text;
    HelpTextWriter writer(text, compiled.content.file_title);
    CompiledSource again;
    bool read_all = compile_source_in_loads(size, read, &again, [&](unsigned, const HelpPageContent& page) {
      writer.page(page.title, page.text);
      if (text.size() >= PIECE) {
        out << text;
        text.clear();
      }
    });
    // A source changed between the two reads may no longer compile.
    if (read_all && again.result != SourceCompileResult::complete) read_error = CHANGED_WHILE_READ;
    if (!read_error.empty()) return false;
    out << text;
    return true;
  });
  return read_error.empty() ? status : cannot_read();
}

}  // namespace

const Subcommand text_subcommand = {
    "text",
    "show a help source as help text (UTF-8), for reading and for diffs",
    "usage: tqtool text [--diff] [--force] FILE.src [-o FILE.tqt]\n"
    "\n"
    "Writes the help source as help text, by default FILE.tqt (-o - writes to\n"
    "standard output). An existing FILE.tqt, which may be help text written by\n"
    "hand, is replaced only when -o names it or with --force. The text holds\n"
    "the pages that tqc compiles from the source, so 'tqtool src' turns it\n"
    "back into a source of the same help file; bytes that tqc drops are left\n"
    "out. A source that tqc does not compile gives its problem and exit status\n"
    "1; with --diff it is shown as it stands instead (its problem on the first\n"
    "line, then its bytes as the PC draws them) and the exit status is 0, so\n"
    "that a diff never fails.\n"
    "\n"
    "For readable diffs of help sources in git:\n"
    "  git config diff.tqsrc.textconv \"tqtool text --diff -o -\"\n"
    "  echo '*.src diff=tqsrc' >> .gitattributes\n",
    run_text,
};

}  // namespace tqtool
