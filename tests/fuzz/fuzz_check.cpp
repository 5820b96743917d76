// tqtool check on arbitrary source bytes (the compiler's seeds).
//
// Whatever the bytes: the check ends; its diagnostics come in source order,
// each at an offset inside the source and at the line and column of that
// offset; errors are exactly the problems tqc stops at and links to no page;
// -h adds diagnostics of the macro names only. And the check's reading of
// every page is the page compiler's own: the same result, page text, record
// and read position, page after page, as tqc reads a source whole.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "compiler/page_compiler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/tqtool/page_scan_beside_compiler.h"
#include "tqtool/check.h"
#include "tqtool/check_reading.h"

namespace {

using tqtool::CheckKind;

bool is_error_kind(CheckKind kind) {
  return kind == CheckKind::zero_byte || kind == CheckKind::hidden_stretch_unclosed ||
         kind == CheckKind::page_too_long || kind == CheckKind::too_many_pages ||
         kind == CheckKind::link_no_page;
}

bool is_macro_kind(CheckKind kind) {
  return kind == CheckKind::macro_duplicate || kind == CheckKind::macro_not_identifier ||
         kind == CheckKind::macro_empty;
}

void check_diagnostics(std::span<const std::uint8_t> source, const std::vector<tqtool::Diagnostic>& found,
                       bool header_wanted) {
  // Line starts counted here on their own, not by the check's table.
  std::vector<std::size_t> line_of(source.size() + 1);
  std::vector<std::size_t> column_of(source.size() + 1);
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i <= source.size(); ++i) {
    line_of[i] = line;
    column_of[i] = column;
    if (i < source.size() && source[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  std::size_t last = 0;
  for (const tqtool::Diagnostic& d : found) {
    if (d.offset > source.size()) finding("a diagnostic past the end of the source: " + d.text);
    if (d.offset < last) finding("diagnostics out of order at " + d.text);
    last = d.offset;
    if (d.position.line != line_of[d.offset] || d.position.column != column_of[d.offset])
      finding("wrong position for " + d.text);
    if ((d.severity == tqtool::Severity::error) != is_error_kind(d.kind))
      finding("wrong severity: " + d.text);
    if (!header_wanted && is_macro_kind(d.kind)) finding("a macro name checked without -h: " + d.text);
    if (d.text.empty() || d.text.find('\n') != std::string::npos)
      finding("a text that is empty or has a line end");
  }
}

// Page by page beside the compiler's own page compiler, for a source that
// tqc reads whole.
void check_pages(std::span<const std::uint8_t> source) {
  if (source.size() >= 65300) return;
  tqtool_test::scan_beside_page_compiler(source, [&](const tqtool_test::PageReadTwice& page) {
    const tqtool::ScannedPage& scanned = page.scanned;
    std::string where = "page " + std::to_string(page.page_no) + ": ";
    if (scanned.result != page.result) finding(where + "another result than the page compiler's");
    if (scanned.stop_entry.length != page.entry.length || scanned.stop_entry.lines != page.entry.lines ||
        std::memcmp(scanned.stop_entry.title, page.entry.title, sizeof page.entry.title) != 0)
      finding(where + "another record than the page compiler's");
    if (scanned.stop_text.size() != page.text.size() ||
        std::memcmp(scanned.stop_text.data(), page.text.data(), page.text.size()) != 0)
      finding(where + "another page text than the page compiler's");
    if (scanned.stop_end != page.read_index)
      finding(where + "another read position than the page compiler's");
    if (scanned.text.size() != scanned.origin.size())
      finding(where + "page text and origins differ in length");
    for (std::size_t o : scanned.origin)
      if (o > source.size()) finding(where + "a page text byte from past the source");
    if (page.result == tqc::PAGE_COMPLETE && !page.same_file_title)
      finding(where + "another file title than the page compiler's");
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> source(data, size);
  tqtool::CheckOptions options;
  std::vector<tqtool::Diagnostic> plain = tqtool::check_source(source, options);
  check_diagnostics(source, plain, false);
  options.header_wanted = true;
  std::vector<tqtool::Diagnostic> with_header = tqtool::check_source(source, options);
  check_diagnostics(source, with_header, true);
  std::size_t others = 0;
  for (const tqtool::Diagnostic& d : with_header) others += !is_macro_kind(d.kind);
  if (others != plain.size()) finding("-h changed diagnostics other than the macro names'");
  check_pages(source);
  return 0;
}
