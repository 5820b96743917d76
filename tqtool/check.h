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

namespace tqtool {

enum class Severity : std::uint8_t { error, warning };

// What a diagnostic is about. The first four are the problems that tqc
// stops at.
enum class CheckKind : std::uint8_t {
  zero_byte,                // tqc: "... has unknown code."
  hidden_stretch_unclosed,  // tqc: "Problem: page N   line L"
  page_too_long,            // tqc: "Problem: page N is too long."
  too_many_pages,           // tqc: "Problem: page 1636 is one too many ..."
  link_no_page,             // a link whose text is no page's title
  link_empty,               // a link without text: nothing to click
  title_too_long,           // a page title cut to 31 characters
  file_title_too_long,      // the file title cut to 24 characters
  title_swallows_page_end,  // the form feed that ends a title line is taken with the title
  title_repeated,           // a second page title on one page, or a second file title
  duplicate_title,          // two pages with the same title
  line_too_wide,            // a line wider than the 59 columns of the text area
  style_not_closed,         // a link or emphasis that crosses a line end or is never closed
  tab,                      // a tab, which the compiler drops
  control_byte,             // another control byte, dropped or taken as a line end
  utf8_run,                 // bytes that look like UTF-8
  high_byte,                // 7Fh-FFh that the compiler drops or takes as markup
  escape,                   // an E1h escape that is not closed by E1h
  hidden_stretch_text,      // a word-processor function code that swallows text
  crlf_line_ends,           // CR LF: each of CR and LF ends a line
  lone_cr_line_ends,        // a CR alone ends a line
  unread_tail,              // text after the last form feed that tqc does not compile
  page_not_checked,         // the rest of a page far longer than tqc compiles
  macro_duplicate,          // -h: two titles that give the same macro name
  macro_not_identifier,     // -h: a macro name that is not a C identifier
  macro_empty,              // -h: a page without a title gives an empty macro name
};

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

// "FILE:LINE:COL: error: TEXT" or "... warning: TEXT", one a line.
void print_diagnostics(std::ostream& out, std::string_view file_name,
                       const std::vector<Diagnostic>& diagnostics);

// "N errors, M warnings" ("1 error", "1 warning" for one), or an empty text
// when both are zero.
std::string summary_line(std::size_t errors, std::size_t warnings);

}  // namespace tqtool
