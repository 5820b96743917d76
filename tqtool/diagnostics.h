// What tqtool's diagnostics are about, by kind, and how many of them a run
// keeps: each kind has a name, shown after the message in brackets
// ("... [wide-line]") and used by -W to silence or enable it; after
// WARNINGS_SHOWN_PER_KIND warnings of one kind the rest are counted, and
// after the most errors allowed the run stops. What is not kept is only
// counted, so memory does not grow with the number of findings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tqtool {

enum class Severity : std::uint8_t { error, warning };

// What a diagnostic is about. The first four are the problems that tqc
// stops at; those from help_text on concern help text itself.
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
  line_fills_width,         // a line of exactly 59 columns: an empty row follows it
  link_row_off,             // a link below a line of 59 columns or more: clicked a row off
  link_not_clickable,       // a link in columns 58-59, past the reach of a click
  link_in_emphasis,         // a link inside emphasis, which ends the emphasis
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
  // Help text.
  text_not_utf8,         // a byte that is not UTF-8
  text_no_glyph,         // a character that the PC character set lacks
  text_nbsp,             // a no-break space, written as a blank
  text_typography,       // a typographic quote, dash or ellipsis, written as ASCII
  text_mark_not_closed,  // [[, {{ or ** not closed on its line
  text_mark_misplaced,   // a mark inside a link, or one that closes nothing
  text_escape,           // an escape that is not closed, or unknown
  text_title_character,  // a character that a title cannot hold
  text_line_too_long,    // a line longer than any page holds
  text_page_line,        // a \page line with more on it, taken as text
  text_directive,        // a directive not in the first column, taken as text
  text_contents,         // a \contents line with a bad range, or that lists nothing
  text_lang,             // a bad or second \lang line
  text_verbatim,         // \verbatim and \endverbatim that do not pair
  text_long_word,        // a word longer than a filled line
};
inline constexpr std::size_t CHECK_KIND_COUNT = static_cast<std::size_t>(CheckKind::text_long_word) + 1;

// "wide-line": the name of a kind, as -W takes it.
std::string_view kind_name(CheckKind kind);
std::optional<CheckKind> kind_named(std::string_view name);

inline constexpr std::size_t DEFAULT_MAX_ERRORS = 100;
inline constexpr std::size_t WARNINGS_SHOWN_PER_KIND = 10;

// What the command line asks of the diagnostics.
struct DiagnosticRules {
  std::size_t max_errors = DEFAULT_MAX_ERRORS;  // 0: no limit
  std::array<bool, CHECK_KIND_COUNT> on;        // a kind that is off is neither shown nor counted
  DiagnosticRules() { on.fill(true); }
  void set(CheckKind kind, bool wanted) { on[static_cast<std::size_t>(kind)] = wanted; }
  bool wanted(CheckKind kind) const { return on[static_cast<std::size_t>(kind)]; }
};

// The diagnostics of one input as they are found: which to keep, and the
// counts of all of them.
class DiagnosticBudget {
 public:
  explicit DiagnosticBudget(const DiagnosticRules& rules = {}) : rules_(rules) {}

  // Counts a diagnostic; true when it is to be kept and shown. An error
  // past the most allowed is not kept, and stops the run.
  bool take(Severity severity, CheckKind kind);
  // The most errors have been found: what follows is not looked for.
  bool stopped() const { return stopped_; }

  std::size_t errors() const { return errors_; }
  std::size_t warnings() const { return warnings_; }
  // Warnings of the kind that were counted but not kept.
  std::size_t more(CheckKind kind) const { return more_[static_cast<std::size_t>(kind)]; }
  std::size_t max_errors() const { return rules_.max_errors; }

 private:
  DiagnosticRules rules_;
  std::array<std::size_t, CHECK_KIND_COUNT> shown_{};
  std::array<std::size_t, CHECK_KIND_COUNT> more_{};
  std::size_t errors_ = 0;
  std::size_t warnings_ = 0;
  bool stopped_ = false;
};

// The lines that end an input's diagnostics: "FILE: … and 218 more [nbsp]"
// for each kind with warnings not shown, in the order of the kinds, then
// "FILE: stopped after N errors" when the run stopped. Each line ends in a
// line end; empty when there is nothing to say.
std::string budget_summary(std::string_view file_name, const DiagnosticBudget& budget);

// Reads the options that every subcommand with diagnostics takes:
// "-W KIND", "-W no-KIND", "-WKIND", "--max-errors N" and "--max-errors=N".
// Returns how many arguments it used from args[i] on (0: not one of them);
// -1 with a message in `error` for a bad one.
int diagnostic_option(std::span<const std::string_view> args, std::size_t i, DiagnosticRules* rules,
                      std::string* error);

}  // namespace tqtool
