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
  SourceFromText converted =
      help_text_to_source(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  std::vector<Diagnostic> found;
  for (const TextDiagnostic& d : converted.diagnostics)
    found.push_back({d.severity == TextSeverity::error ? Severity::error : Severity::warning,
                     CheckKind::control_byte,  // the kind is not reported
                     0,
                     {d.at.line, d.at.column},
                     -1,
                     d.message});
  CheckOptions on_text = options;
  on_text.position_of = [&](std::size_t offset) {
    if (converted.origin.empty()) return SourcePosition{};
    const TextPosition& at = converted.origin[std::min(offset, converted.origin.size() - 1)];
    return SourcePosition{at.line, at.column};
  };
  const auto* source = reinterpret_cast<const std::uint8_t*>(converted.source.data());
  std::size_t own = found.size();
  for (Diagnostic& d : check_source({source, converted.source.size()}, on_text)) {
    if (cannot_concern_help_text(d.kind)) continue;
    // A page that its contents made too long has its error at the \contents line.
    if (d.kind == CheckKind::page_too_long && d.page == converted.contents_too_long_page) continue;
    // A mark left open on its line has been reported as the error it is.
    bool told = d.kind == CheckKind::style_not_closed &&
                std::any_of(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(own),
                            [&](const Diagnostic& e) { return e.position.line == d.position.line; });
    if (!told) found.push_back(std::move(d));
  }
  std::stable_sort(found.begin(), found.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.position.line != b.position.line ? a.position.line < b.position.line
                                              : a.position.column < b.position.column;
  });
  return found;
}

}  // namespace tqtool
