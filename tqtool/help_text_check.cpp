#include "tqtool/help_text_check.h"

#include <algorithm>

#include "tqtool/help_text.h"

namespace tqtool {

namespace {

// What the checks say of bytes that help text never leaves in its source:
// the tabs in it keep blank runs apart and lengthen a short last page, and
// every other character is written through the literal escape.
bool cannot_concern_help_text(CheckKind kind) {
  switch (kind) {
    case CheckKind::tab:
    case CheckKind::control_byte:
    case CheckKind::utf8_run:
    case CheckKind::high_byte:
    case CheckKind::escape:
    case CheckKind::hidden_stretch_text:
    case CheckKind::crlf_line_ends:
    case CheckKind::lone_cr_line_ends:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool is_help_text_name(std::string_view name) { return name.size() > 4 && name.ends_with(".tqt"); }

std::vector<Diagnostic> check_help_text(std::span<const std::uint8_t> text, const CheckOptions& options) {
  SourceFromText converted = help_text_to_source(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), true, options.budget);
  std::vector<Diagnostic> found;
  for (const TextDiagnostic& d : converted.diagnostics)
    found.push_back({d.severity == TextSeverity::error ? Severity::error : Severity::warning,
                     d.kind,
                     0,
                     {d.at.line, d.at.column},
                     -1,
                     d.message});
  if (options.budget != nullptr && options.budget->stopped()) return found;
  CheckOptions on_text = options;
  on_text.position_of = [&](std::size_t offset) {
    if (converted.origin.empty()) return SourcePosition{};
    const TextPosition& at = converted.origin[std::min(offset, converted.origin.size() - 1)];
    return SourcePosition{at.line, at.column};
  };
  on_text.wanted = [&](CheckKind kind, std::size_t offset, int page) {
    if (cannot_concern_help_text(kind)) return false;
    // A page that its contents made too long has its error at the \contents line.
    if (kind == CheckKind::page_too_long && page == converted.contents_too_long_page) return false;
    // A mark left open on its line has been reported as the error it is,
    // and so has what follows from it: a link that runs to the line end
    // leads nowhere because it is open.
    if (kind == CheckKind::link_no_page || kind == CheckKind::link_empty) {
      SourcePosition p = on_text.position_of(offset);
      TextPosition at{static_cast<std::uint32_t>(p.line), static_cast<std::uint32_t>(p.column)};
      return std::find(converted.unclosed_marks.begin(), converted.unclosed_marks.end(), at) ==
             converted.unclosed_marks.end();
    }
    if (kind != CheckKind::style_not_closed) return true;
    std::uint32_t line = static_cast<std::uint32_t>(on_text.position_of(offset).line);
    return !std::binary_search(converted.unclosed_mark_lines.begin(), converted.unclosed_mark_lines.end(),
                               line);
  };
  const auto* source = reinterpret_cast<const std::uint8_t*>(converted.source.data());
  for (Diagnostic& d : check_source({source, converted.source.size()}, on_text))
    found.push_back(std::move(d));
  std::stable_sort(found.begin(), found.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.position.line != b.position.line ? a.position.line < b.position.line
                                              : a.position.column < b.position.column;
  });
  return found;
}

}  // namespace tqtool
