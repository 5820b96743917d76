// tqtool src FILE.tqt [-o FILE.src]: help text to help source.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "system/input_file.h"
#include "system/output_file.h"

#include "tqtool/command_line.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/help_text_pages.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

// The text is read in parts of this size.
constexpr std::size_t PART = std::size_t{1} << 20;

// The source for standard output, held until the whole text is converted
// and tqc would compile it, so that a refused text writes nothing there
// either: in memory while it is small, then in an unnamed temporary file.
class HeldOutput {
 public:
  void write(std::string_view bytes) {
    if (error_ != 0) return;
    if (spill_ == nullptr && held_.size() + bytes.size() > IN_MEMORY) spill();
    if (spill_ == nullptr)
      held_.append(bytes);
    else if (std::fwrite(bytes.data(), 1, bytes.size(), spill_.get()) != bytes.size())
      error_ = errno != 0 ? errno : EIO;
  }
  // Everything to `out`; false with the reason when it could not be held.
  bool copy_to(std::ostream& out, std::string* error) {
    if (spill_ != nullptr && error_ == 0 &&
        (std::fflush(spill_.get()) != 0 || std::fseek(spill_.get(), 0, SEEK_SET) != 0))
      error_ = errno;
    if (error_ != 0) {
      *error = std::strerror(error_);
      return false;
    }
    if (spill_ == nullptr) {
      out.write(held_.data(), static_cast<std::streamsize>(held_.size()));
      return true;
    }
    std::vector<char> piece(PART);
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), spill_.get())) > 0;)
      out.write(piece.data(), static_cast<std::streamsize>(n));
    if (std::ferror(spill_.get()) == 0) return true;
    *error = std::strerror(EIO);
    return false;
  }

 private:
  static constexpr std::size_t IN_MEMORY = std::size_t{4} << 20;
  void spill() {
    spill_.reset(std::tmpfile());
    if (spill_ == nullptr) return;  // held in memory, then
    write(held_);
    std::string().swap(held_);
  }
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> spill_;
  std::string held_;
  int error_ = 0;
};

ExitStatus run_src(Arguments args, ToolStreams streams) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(args, {{}, true, true}, &line, &error))
    return usage_error(streams, "src: " + error);
  std::string input;
  OutputChoice output;
  if (!conversion_names(line, ".src", &input, &output, &error)) return usage_error(streams, "src: " + error);
  tqsys::InputParts text;
  if (!open_named_input(input, InputKind::help_text, streams, &text)) return ExitStatus::usage_error;
  std::string read_error;
  auto parts = [&](const std::function<bool(std::string_view)>& part) {
    return read_input_by_parts(text, part, &read_error);
  };

  // The source goes out as it is made, into a new file that gets its name
  // only when the whole text is converted and tqc would compile it. It is
  // opened when the first of it is made, so that a text with errors leaves
  // even a file that could not be written alone, as if it were never named.
  tqsys::OutputFile file;
  HeldOutput held;
  enum class Opened : std::uint8_t { not_yet, open, failed } opened = Opened::not_yet;
  auto open_output = [&] {
    if (opened != Opened::not_yet) return;
    tqsys::OutputOptions options;
    options.force = output.force;
    opened = output.to_standard_output() || file.open(output.name, input, options, &error) ? Opened::open
                                                                                           : Opened::failed;
  };
  TextToSource how;
  how.source = [&](std::string_view bytes) {
    open_output();
    if (opened != Opened::open) return;
    if (output.to_standard_output())
      held.write(bytes);
    else
      file.write(bytes);
  };
  how.diagnostic = [&](const TextDiagnostic& d) { streams.err << format_text_diagnostic(input, d) + '\n'; };
  DiagnosticBudget budget(line.rules);
  how.budget = &budget;
  SourceFromText converted;
  CompiledSource compiled;
  if (!help_text_to_source_by(parts, how, &converted, &compiled))
    return report_unreadable(streams, input, read_error);
  std::string summary = budget_summary(input, budget);
  if (!summary.empty()) streams.err << summary;
  if (converted.has_errors()) return ExitStatus::found_errors;  // and the new file is never named
  // A source that tqc would refuse is no source to write either.
  if (compiled.result != SourceCompileResult::complete) {
    streams.err << input + ": error: tqc does not compile the source of this text: " +
                       compile_problem_text(compiled) + '\n';
    return ExitStatus::found_errors;
  }
  open_output();  // a text that gives no source
  if (output.to_standard_output()) {
    if (held.copy_to(streams.out, &error)) return ExitStatus::success;
    streams.err << "tqtool: cannot write standard output: " + error + '\n';
    return ExitStatus::usage_error;
  }
  if (opened == Opened::open && file.commit(&error)) return ExitStatus::success;
  streams.err << "tqtool: cannot write " + output.name + ": " + error + '\n';
  return ExitStatus::usage_error;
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
