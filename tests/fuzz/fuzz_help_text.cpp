// Help text and its converters on arbitrary bytes, taken three ways.
//
// As help text: the conversion ends, read in parts it gives what it gives
// read whole, each source byte has a place inside the text, and a text
// without errors whose source compiles is written back in the canonical
// form, which gives the same pages again. So does the
// input with its paragraphs filled, and after a page of generated contents
// with a second list of pages at its end.
// As a help source: the pages that tqc compiles from it, written as help
// text, give a source of the same pages, and that text is canonical.
// As the pages of a help file (any page text, any title): the writer's text
// is always help text without a problem, and it keeps the number of pages.
// The check of the input as a file, which converts it as it checks it,
// says what the check of it held whole says.
// And `tqtool src` and `tqtool text` on the input as a file write what the
// converters make, or, after an error, nothing; `tqtool build` on it as
// help text and as a help source writes a help file exactly as tqc lays
// one out, or after the check's errors nothing, and never meets a compile
// problem that the check let through.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "format/help_file_reader.h"
#include "system/input_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tqtool/help_build.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_check.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/help_text_pages.h"
#include "tqtool/tqtool.h"

namespace {

using tqtool::CompiledSource;
using tqtool::HelpContent;
using tqtool::SourceCompileResult;

std::string first_problem(const tqtool::SourceFromText& s) {
  return s.diagnostics.empty() ? "" : format_text_diagnostic("text", s.diagnostics[0]);
}

void same_pages(const HelpContent& a, const HelpContent& b, const std::string& what) {
  if (a.file_title != b.file_title) finding(what + ": the file title changed");
  if (a.pages.size() != b.pages.size()) finding(what + ": the number of pages changed");
  for (std::size_t n = 0; n < a.pages.size(); ++n) {
    if (a.pages[n].title != b.pages[n].title) finding(what + ": a page title changed");
    if (a.pages[n].text != b.pages[n].text) finding(what + ": a page text changed");
  }
}

// Pages written as help text come back as the same pages, in the same text.
void round_trip(const HelpContent& content, const std::string& what) {
  std::string text = tqtool::help_text_from_content(content);
  tqtool::SourceFromText again = tqtool::help_text_to_source(text);
  if (!again.diagnostics.empty()) finding(what + ": the written text has a problem: " + first_problem(again));
  CompiledSource compiled = tqtool::compile_source_in_memory(again.source);
  if (compiled.result != SourceCompileResult::complete) finding(what + ": the written text does not compile");
  same_pages(content, compiled.content, what);
  if (tqtool::help_text_from_content(compiled.content) != text) finding(what + ": the text is not canonical");
}

// The text given in parts of 1 to 7 bytes, converted and compiled as it is
// read, gives the diagnostics, the source and the compile of the whole.
void in_parts(std::string_view input, const tqtool::SourceFromText& whole_with_origin) {
  tqtool::DiagnosticBudget whole_budget;
  tqtool::SourceFromText whole = tqtool::help_text_to_source(input, false, &whole_budget);
  if (!whole.has_errors() && whole.source != whole_with_origin.source)
    finding("help text: lines of plain bytes give another source");
  std::string source;
  std::vector<std::string> diagnostics;
  tqtool::DiagnosticBudget budget;
  tqtool::TextToSource how;
  how.budget = &budget;
  how.source = [&](std::string_view bytes) { source += bytes; };
  how.diagnostic = [&](const tqtool::TextDiagnostic& d) {
    diagnostics.push_back(format_text_diagnostic("text", d));
  };
  auto parts = [&](const std::function<bool(std::string_view)>& part) {
    for (std::size_t at = 0, n = 1; at < input.size(); at += n, n = n % 7 + 1)
      if (!part(input.substr(at, n))) break;
    return true;
  };
  tqtool::SourceFromText out;
  CompiledSource compiled;
  tqtool::help_text_to_source_by(parts, how, &out, &compiled);
  std::vector<std::string> expected;
  for (const tqtool::TextDiagnostic& d : whole.diagnostics)
    expected.push_back(format_text_diagnostic("text", d));
  if (diagnostics != expected) finding("help text in parts: other diagnostics");
  if (whole.has_errors()) return;
  if (source != whole.source) finding("help text in parts: another source");
  CompiledSource at_once = tqtool::compile_source_in_memory(whole.source);
  if (compiled.result != at_once.result || compiled.problem_page != at_once.problem_page ||
      compiled.problem_line != at_once.problem_line)
    finding("help text in parts: another compile");
}

void as_help_text(std::string_view input) {
  tqtool::SourceFromText s = tqtool::help_text_to_source(input);
  in_parts(input, s);
  if (s.origin.size() != s.source.size()) finding("help text: a source byte without a place");
  std::size_t lines = 1;
  for (char c : input) lines += c == '\n' || c == '\r';
  for (std::size_t i = 0; i < s.origin.size(); ++i)
    if (tqtool::TextPosition at = s.origin[i];
        at.line < 1 || at.line > lines || at.column < 1 || at.column > input.size() + 1)
      finding("help text: a place outside the text");
  for (const tqtool::TextDiagnostic& d : s.diagnostics)
    if (d.at.line < 1 || d.at.line > lines || d.at.column < 1)
      finding("help text: a diagnostic outside the text");
  if (s.has_errors()) return;
  CompiledSource compiled = tqtool::compile_source_in_memory(s.source);
  if (compiled.result == SourceCompileResult::complete) round_trip(compiled.content, "help text");
}

void as_directed_help_text(std::string_view input) {
  as_help_text("\\fill\n" + std::string(input));
  std::string listed = "\\#Contents\n\\contents\n\\page\n" + std::string(input) + "\n\\contents 1-\n";
  as_help_text(listed);
  // Filled lines hold at most 58 columns: what is written back from them has
  // no longer line, but for one word that does not fit.
  tqtool::SourceFromText filled = tqtool::help_text_to_source("\\fill\n" + std::string(input));
  if (filled.has_errors()) return;
  for (const tqtool::TextDiagnostic& d : filled.diagnostics)
    if (d.message.find("does not fit") != std::string::npos) return;
  // Lines that filling keeps as written may be longer: only an input of
  // words and blanks is measured.
  for (char c : input)
    if (!(c >= 'a' && c <= 'z') && c != ' ' && c != '\n') return;
  CompiledSource compiled = tqtool::compile_source_in_memory(filled.source);
  if (compiled.result != SourceCompileResult::complete) return;
  std::string text = tqtool::help_text_from_content(compiled.content);
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start))
    if (end - start > 58) finding("\\fill: a filled line wider than 58 columns");
}

void as_help_source(std::string_view input) {
  CompiledSource compiled = tqtool::compile_source_in_memory(input);
  if (compiled.result == SourceCompileResult::complete) round_trip(compiled.content, "help source");
}

// The input cut into a file title and pages: each page a title of up to 31
// bytes (to a zero byte) and a page text (to a form feed, which ends it).
void as_help_file_pages(std::string_view input) {
  HelpContent content;
  std::size_t i = 0;
  while (i < input.size() && input[i] != '\0' && content.file_title.size() < 24)
    content.file_title += input[i++];
  while (i < input.size()) {
    tqtool::HelpPageContent page;
    while (++i < input.size() && input[i] != '\0' && page.title.size() < 31) page.title += input[i];
    while (++i < input.size() && input[i] != '\f') page.text.push_back(static_cast<std::uint8_t>(input[i]));
    page.text.push_back(0x0C);
    content.pages.push_back(std::move(page));
  }
  if (content.pages.empty()) return;
  std::vector<std::string> left_out;
  std::string text = tqtool::help_text_from_content(content, &left_out);
  tqtool::SourceFromText s = tqtool::help_text_to_source(text);
  if (!s.diagnostics.empty()) finding("help file pages: the written text has a problem: " + first_problem(s));
  CompiledSource compiled = tqtool::compile_source_in_memory(s.source);
  if (compiled.result == SourceCompileResult::complete &&
      compiled.content.pages.size() != content.pages.size())
    finding("help file pages: the number of pages changed");
}

struct ToolRun {
  tqtool::ExitStatus status;
  std::string out;
};

ToolRun run_tool(std::initializer_list<std::string_view> args) {
  std::vector<std::string_view> list(args);
  std::ostringstream out, err;
  tqtool::ExitStatus status = tqtool::run(list, {out, err});
  return {status, out.str()};
}

void as_files(std::string_view input) {
  write_whole_file("in.tqt", reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  std::remove("in.src");
  ToolRun src = run_tool({"src", "in.tqt"});
  tqtool::SourceFromText s = tqtool::help_text_to_source(input);
  if (s.has_errors()) {
    if (src.status != tqtool::ExitStatus::found_errors) finding("tqtool src: an error with the wrong status");
    if (file_present("in.src")) finding("tqtool src: a source written after an error");
  } else {
    if (src.status != tqtool::ExitStatus::success) finding("tqtool src: no error, but not a success");
    std::vector<std::uint8_t> written = read_whole_file("in.src");
    if (std::string(written.begin(), written.end()) != s.source)
      finding("tqtool src: not the converted source");
  }

  write_whole_file("in.src", reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  ToolRun text = run_tool({"text", "in.src", "-o", "-"});
  CompiledSource compiled = tqtool::compile_source_in_memory(input);
  if (compiled.result == SourceCompileResult::complete) {
    if (text.status != tqtool::ExitStatus::success ||
        text.out != tqtool::help_text_from_content(compiled.content))
      finding("tqtool text: not the text of the compiled pages");
  } else if (text.status != tqtool::ExitStatus::found_errors || !text.out.empty()) {
    finding("tqtool text: a source that does not compile gave text");
  }
}

std::string said(const std::vector<tqtool::Diagnostic>& found, const tqtool::DiagnosticBudget& budget) {
  std::string text;
  for (const tqtool::Diagnostic& d : found)
    text += std::to_string(d.position.line) + ":" + std::to_string(d.position.column) + " " +
            std::string(tqtool::kind_name(d.kind)) +
            (d.severity == tqtool::Severity::error ? " error " : " ") + d.text + "\n";
  return text + std::to_string(budget.errors()) + " " + std::to_string(budget.warnings()) +
         (budget.stopped() ? " stopped" : "");
}

// tqtool check on the text as a file, which it reads a part at a time and
// converts as it checks, says what the check of the text held whole says,
// in the same order, within the same budget.
void check_as_file(std::string_view input, std::size_t most_errors) {
  write_whole_file("in.tqt", reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  tqtool::DiagnosticRules rules;
  rules.max_errors = most_errors;
  tqtool::DiagnosticBudget whole_budget(rules), parts_budget(rules);
  tqtool::CheckOptions options;
  options.budget = &whole_budget;
  const std::string whole = said(
      tqtool::check_help_text({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}, options),
      whole_budget);
  tqsys::InputParts parts;
  if (parts.open("in.tqt", input.size() + 1) != tqsys::InputResult::read) finding("check: in.tqt not opened");
  std::vector<tqtool::Diagnostic> found;
  std::string error;
  options.budget = &parts_budget;
  if (!tqtool::check_help_text_parts(
          parts, options, [&](const tqtool::Diagnostic& d) { found.push_back(d); }, &error))
    finding("check: the text as a file could not be checked: " + error);
  if (said(found, parts_budget) != whole) finding("check: the text as a file gives other diagnostics");
}

void as_build(std::string_view input, const char* name) {
  write_whole_file(name, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  std::remove("in.hlp");
  ToolRun build = run_tool({"build", name, "-o", "in.hlp"});
  tqtool::HelpBuild built =
      tqtool::build_help(name, {reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
  if (!built.compile_problem.empty())
    finding(std::string("build ") + name + ": the check let through a problem of tqc");
  if (!built.built()) {
    if (build.status != tqtool::ExitStatus::found_errors)
      finding("tqtool build: an error with the wrong status");
    if (file_present("in.hlp")) finding("tqtool build: a help file written after an error");
    return;
  }
  if (build.status != tqtool::ExitStatus::success) finding("tqtool build: built, but not a success");
  std::vector<std::uint8_t> written = read_whole_file("in.hlp");
  if (std::string(written.begin(), written.end()) != built.help_file)
    finding("tqtool build: not the help file built in memory");
  if (!find_help_file_problems(written).empty())
    finding("tqtool build: the help file departs from what tqc writes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory("help-text");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  as_help_text(input);
  as_directed_help_text(input);
  as_help_source(input);
  as_help_file_pages(input);
  as_files(input);
  check_as_file(input, tqtool::DEFAULT_MAX_ERRORS);
  check_as_file(input, size > 0 ? data[0] % 4 : 0);
  as_build(input, "in.tqt");
  as_build(input, "in.src");
  return 0;
}
