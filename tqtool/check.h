// Checking a help source the way the compiler reads it and the viewer shows
// it: what tqc would stop at, links that lead nowhere, and bytes that the
// compiler drops or takes as markup where text was most likely meant.
//
// The check works on the source bytes alone and writes nothing; reporting
// is separate, so that a front end that makes help sources from files of
// its own can check them and report against its own lines and columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tqtool/diagnostics.h"

namespace tqtool {

// Where a byte of a file stands as an editor shows it, both counted from 1.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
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

// Lines and byte columns of a byte string: a line ends at a line feed.
class LinePositions {
 public:
  explicit LinePositions(std::span<const std::uint8_t> bytes);
  SourcePosition at(std::size_t offset) const;

 private:
  std::vector<std::size_t> line_starts_;
};

// "FILE:LINE:COL: error: TEXT [KIND]" or "... warning: TEXT [KIND]", one a
// line.
void print_diagnostics(std::ostream& out, std::string_view file_name,
                       const std::vector<Diagnostic>& diagnostics);

// "N errors, M warnings" ("1 error", "1 warning" for one), or an empty text
// when both are zero.
std::string summary_line(std::size_t errors, std::size_t warnings);

}  // namespace tqtool
