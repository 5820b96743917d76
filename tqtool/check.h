// Checking a help source the way the compiler reads it and the viewer shows
// it: what tqc would stop at, links that lead nowhere, and bytes that the
// compiler drops or takes as markup where text was most likely meant.
//
// The check works on the source bytes alone and writes nothing; reporting
// is separate, so that a front end that makes help sources from files of
// its own can check them and report against its own lines and columns.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/input_file.h"
#include "tqtool/diagnostics.h"

namespace tqtool {

// Where a byte of a file stands as an editor shows it, both counted from 1.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
  // In the order of the source: by line, then by column.
  friend auto operator<=>(const SourcePosition&, const SourcePosition&) = default;
};

struct Diagnostic {
  Severity severity = Severity::warning;
  CheckKind kind = CheckKind::zero_byte;
  std::size_t offset = 0;   // of the byte concerned, in the checked source
  SourcePosition position;  // of that byte in the user's file
  int page = -1;            // the page it concerns (from 0, as tqc numbers them), -1 for the file
  std::string text;         // UTF-8, no line end
};

// Turns a byte offset of the checked source into the line and column of the
// file the user edits. An offset at the end of the source is allowed.
using PositionOf = std::function<SourcePosition(std::size_t offset)>;

struct CheckOptions {
  bool header_wanted = false;  // also check what `tqc -h` makes of the titles
  // Empty: the line (counted by line feeds) and the byte column of the
  // source itself.
  PositionOf position_of;
  // Whether a diagnostic of the kind at the offset on the page concerns the user at all;
  // empty: every one does. Asked before the budget.
  std::function<bool(CheckKind kind, std::size_t offset, int page)> wanted;
  // Which diagnostics to keep; none given: all of them.
  DiagnosticBudget* budget = nullptr;
};

// Every diagnostic for the help source, in the order of the source.
std::vector<Diagnostic> check_source(std::span<const std::uint8_t> source, const CheckOptions& options = {});

// Where the diagnostics go, one at a time, in the order of the source.
using DiagnosticSink = std::function<void(const Diagnostic& diagnostic)>;

// The same for a source read a part at a time, which is never held whole:
// each diagnostic goes to the sink as soon as nothing found later can come
// before it. false when the source could not be read to its end, or
// changed while it was read, with the reason in *error; what was found
// until then has gone to the sink.
bool check_source_parts(const tqsys::InputParts& source, const CheckOptions& options,
                        const DiagnosticSink& sink, std::string* error);

class SourceStream;

// Of each page of a source, as tqc pages it: its title (up to its zero
// byte) and the offset after it.
struct SourcePages {
  std::vector<std::string> titles;
  std::vector<std::size_t> ends;
};

// The same for a source made as it is read, which is read once: the pages
// are known beforehand, and a source made so holds no carriage return that
// concerns its user (the line ends are not looked at).
bool check_source_stream(SourceStream& source, const SourcePages& pages, const CheckOptions& options,
                         const DiagnosticSink& sink, std::string* error);

// "FILE:LINE:COL: error: TEXT [KIND]" or "... warning: TEXT [KIND]", one a
// line.
void print_diagnostics(std::ostream& out, std::string_view file_name,
                       const std::vector<Diagnostic>& diagnostics);

// The same one diagnostic at a time, as they are found. Standard error is
// unbuffered: whole lines go out in one write each time, so that the lines
// of checks run side by side (make -j) do not mix, and a source with a
// million findings is not a million writes per piece.
class DiagnosticPrinter {
 public:
  DiagnosticPrinter(std::ostream& out, std::string_view file_name) : out_(out), file_name_(file_name) {}
  ~DiagnosticPrinter() { flush(); }
  DiagnosticPrinter(const DiagnosticPrinter&) = delete;
  DiagnosticPrinter& operator=(const DiagnosticPrinter&) = delete;

  void print(const Diagnostic& diagnostic);
  // What is printed so far goes out.
  void flush();

 private:
  std::ostream& out_;
  std::string_view file_name_;
  std::string lines_;
};

// "N errors, M warnings" ("1 error", "1 warning" for one), or an empty text
// when both are zero.
std::string summary_line(std::size_t errors, std::size_t warnings);

}  // namespace tqtool
