/*
 * Diagnostics pass through a budget that keeps or only counts them, and what was dropped is then
 * turned into closing lines. The option reader fills the rules, which the budget copies when it is
 * built, so options have to be read first. One table of names, indexed by kind, serves both the
 * lookup for -W and the bracketed names in the summary.
 */
#include "tqtool/diagnostics.h"

#include <charconv>

namespace tqtool {

namespace {

// Indexed by the value of CheckKind, so the order must match the enum. A kind added without a name
// here still compiles, but shifts the names after it or leaves an empty one at the end.
constexpr std::string_view KIND_NAMES[CHECK_KIND_COUNT] = {
    "zero-byte",
    "unclosed-function-code",
    "page-too-long",
    "too-many-pages",
    "link-no-page",
    "link-empty",
    "long-title",
    "long-file-title",
    "title-takes-page-end",
    "title-repeated",
    "duplicate-title",
    "wide-line",
    "full-line",
    "link-row-off",
    "link-unclickable",
    "link-in-emphasis",
    "unclosed-style",
    "tab",
    "control-byte",
    "utf8",
    "high-byte",
    "escape",
    "hidden-text",
    "crlf",
    "lone-cr",
    "unread-tail",
    "page-not-checked",
    "macro-duplicate",
    "macro-not-identifier",
    "macro-empty",
    "not-utf8",
    "no-glyph",
    "nbsp",
    "typography",
    "unclosed-mark",
    "misplaced-mark",
    "bad-escape",
    "title-character",
    "long-line",
    "page-line",
    "directive",
    "contents",
    "lang",
    "verbatim",
    "long-word",
};

}  // namespace

std::string_view kind_name(CheckKind kind) { return KIND_NAMES[static_cast<std::size_t>(kind)]; }

std::optional<CheckKind> kind_named(std::string_view name) {
  for (std::size_t k = 0; k < CHECK_KIND_COUNT; ++k)
    if (KIND_NAMES[k] == name) return static_cast<CheckKind>(k);
  return std::nullopt;
}

bool DiagnosticBudget::take(Severity severity, CheckKind kind) {
  // A kind that is off returns before any count, so its errors cannot use up the limit or stop the
  // run.
  if (!rules_.wanted(kind) || stopped_) return false;
  std::size_t k = static_cast<std::size_t>(kind);
  if (severity == Severity::error) {
    // The run stops at the first error past the limit, not at the limit itself: with max_errors 2,
    // the third sets stopped_ and errors_ stays 2.
    if (rules_.max_errors != 0 && errors_ == rules_.max_errors) {
      stopped_ = true;
      return false;
    }
    ++errors_;
    ++shown_[k];
    return true;
  }
  // Counted before the cut below, so warnings_ includes those not shown.
  ++warnings_;
  if (shown_[k] == WARNINGS_SHOWN_PER_KIND) {
    ++more_[k];
    return false;
  }
  ++shown_[k];
  return true;
}

std::string budget_summary(std::string_view file_name, const DiagnosticBudget& budget) {
  std::string lines;
  for (std::size_t k = 0; k < CHECK_KIND_COUNT; ++k) {
    std::size_t more = budget.more(static_cast<CheckKind>(k));
    if (more == 0) continue;
    lines.append(file_name).append(": \u2026 and ").append(std::to_string(more)).append(" more [");
    lines.append(KIND_NAMES[k]).append("]\n");
  }
  if (budget.stopped()) {
    lines.append(file_name).append(": stopped after ").append(std::to_string(budget.max_errors()));
    lines.append(" errors (--max-errors)\n");
  }
  return lines;
}

int diagnostic_option(std::span<const std::string_view> args, std::size_t i, DiagnosticRules* rules,
                      std::string* error) {
  std::string_view arg = args[i];
  auto operand = [&](std::string_view option, std::string_view* value) -> int {
    if (arg == option) {
      if (i + 1 == args.size()) {
        *error = std::string(option) + " needs a value";
        return -1;
      }
      *value = args[i + 1];
      return 2;
    }
    // -WKIND and --max-errors=N
    std::string_view joined = option == "-W" ? std::string_view("-W") : std::string_view("--max-errors=");
    // The length test leaves a bare prefix unmatched, so the value is not empty here.
    if (arg.size() > joined.size() && arg.starts_with(joined)) {
      *value = arg.substr(joined.size());
      return 1;
    }
    return 0;
  };
  std::string_view value;
  if (int used = operand("-W", &value); used != 0) {
    if (used < 0) return used;
    bool wanted = !value.starts_with("no-");
    std::string_view name = wanted ? value : value.substr(3);
    std::optional<CheckKind> kind = kind_named(name);
    if (!kind) {
      *error = "unknown diagnostic kind '" + std::string(name) + "'";
      return -1;
    }
    rules->set(*kind, wanted);
    return used;
  }
  if (int used = operand("--max-errors", &value); used != 0) {
    if (used < 0) return used;
    std::size_t n = 0;
    auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), n);
    // from_chars stops at the first non-digit, so "12x" parses as 12 and only the end check
    // rejects it; a number too large for size_t sets `failed`.
    if (failed != std::errc() || end != value.data() + value.size()) {
      *error = "--max-errors needs a number, not '" + std::string(value) + "'";
      return -1;
    }
    rules->max_errors = n;
    return used;
  }
  return 0;
}

}  // namespace tqtool
