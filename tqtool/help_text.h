// Help text: the UTF-8 form of a help source that authors write in any
// editor. Its lines are page lines, a line holding only \page ends a page,
// [[…]], {{…}} and **…** mark the two link styles and emphasis, and every
// other character is a PC character by its Unicode glyph.
//
// help_text_to_source turns help text into the help source bytes that the
// compiler needs; help_text_from_content writes the pages of a compiled
// source or of a help file as help text in its canonical form, the form that
// help_text_to_source turns back into the same pages.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tqtool/diagnostics.h"

namespace tqtool {

// The most bytes of help text that give one byte of help source: a style
// escape such as "\(/link1)", or a CR LF line end with the "\page" line and
// its CR LF after it, which give one form feed together.
inline constexpr std::size_t MOST_TEXT_BYTES_PER_SOURCE_BYTE = 9;
// At the start of a help text, some editors write it; it gives no source.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A place in a help text: line and column from 1, the column counted in
// characters (a tab is one character).
struct TextPosition {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  // In the order of the text: by line, then by column.
  friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

// No page holds a line anywhere near this long (a page text holds 20000
// bytes); the rest of a longer one, as in a file that is no help text, is
// an error and is not read, so that a line of any length takes bounded
// memory.
inline constexpr std::size_t LONGEST_TEXT_LINE = std::size_t{1} << 22;  // characters

enum class TextSeverity : std::uint8_t { warning, error };

struct TextDiagnostic {
  TextPosition at;
  TextSeverity severity = TextSeverity::error;
  std::string message;  // without the file, the position, the severity and the kind
  CheckKind kind = CheckKind::text_not_utf8;
};

// "FILE:LINE:COL: error: MESSAGE [KIND]", the form editors and build tools
// read.
std::string format_text_diagnostic(std::string_view file, const TextDiagnostic& d);

// For each byte of a help source made from help text, the place in the text
// that gave it. Kept as runs: the bytes of a run stand at one place (an
// escape, a tab's blanks) or at the columns one after another (plain text),
// so that a text takes a few bytes a line, not eight a source byte.
class SourceOrigin {
 public:
  struct Run {
    std::size_t start;   // the source offset of its first byte
    TextPosition at;     // the place of its first byte
    std::uint32_t step;  // 0: every byte at `at`; 1: a column further each byte
  };
  // The place of a source byte in a run that holds it.
  static TextPosition in_run(const Run& run, std::size_t offset) {
    return {run.at.line, run.at.column + static_cast<std::uint32_t>((offset - run.start) * run.step)};
  }
  // Of runs in source order, the first of them at or before `offset`: the
  // one that holds the byte at `offset`.
  static std::size_t run_holding(std::span<const Run> runs, std::size_t offset);
  // For each of the runs, the first place in the text of its bytes and
  // those of the runs after it (a run's first byte stands first in it).
  static void least_from_each(std::span<const Run> runs, std::vector<TextPosition>* least);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TextPosition operator[](std::size_t offset) const;  // offset < size(), and not handed on
  TextPosition back() const { return (*this)[size_ - 1]; }
  void push_back(TextPosition at);
  // n bytes, at `at` and the columns after it.
  void push_run(TextPosition at, std::size_t n);
  // The runs that can no longer grow, all but the last (all of them with
  // `all`), go to `to` with the offset after them, and are forgotten: a
  // source made a part at a time keeps few of them.
  template <class To>
  void hand_on(To&& to, bool all) {
    std::size_t n = all ? runs_.size() : runs_.empty() ? 0 : runs_.size() - 1;
    if (n == 0) return;
    to(std::span<const Run>(runs_.data(), n), n < runs_.size() ? runs_[n].start : size_);
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::size_t runs() const { return runs_.size(); }

 private:
  std::vector<Run> runs_;
  std::size_t size_ = 0;
};

struct SourceFromText {
  std::string source;                       // the help source bytes, in the PC character set
  SourceOrigin origin;                      // for each byte of source, where the help text holds it (if kept)
  std::vector<TextDiagnostic> diagnostics;  // those that the budget kept
  std::string lang;                         // the code of a \lang line, or empty
  int contents_too_long_page = -1;          // a page that its \contents made too long, or -1
  std::size_t errors = 0;                   // found, kept or not
  // The lines of the marks not closed on their line, kept or not, and
  // where each of those marks stands.
  std::vector<std::uint32_t> unclosed_mark_lines;
  std::vector<TextPosition> unclosed_marks;
  bool has_errors() const { return errors > 0; }
};

// Converts a whole help text (help_text_pages.h converts one read a part at
// a time, with the same converter). Characters in error are left out of the
// source, which is still made, so that the checks can go on over the rest.
// Without keep_origin, `origin` stays empty. With a budget, only the
// diagnostics that it takes are kept, and the conversion stops where it
// stops.
SourceFromText help_text_to_source(std::string_view text, bool keep_origin = true,
                                   DiagnosticBudget* budget = nullptr);

// What a help file holds that the help text shows: the file title, and each
// page's title and page text as the compiler writes them.
struct HelpPageContent {
  std::string title;               // the title's bytes, up to its first zero byte
  std::vector<std::uint8_t> text;  // the page text, its page end included
};
struct HelpContent {
  std::string file_title;  // up to its first zero byte
  std::vector<HelpPageContent> pages;
};

// Writes the pages as help text. Codes that the compiler never writes (in a
// damaged or foreign help file) cannot be written as they are: those that
// show nothing are left out, the others written as the compiler writes what
// they show; each page that held some gets a line in `left_out`, when given.
std::string help_text_from_content(const HelpContent& content, std::vector<std::string>* left_out = nullptr);

// The same a page at a time, onto the end of `out`, so that the pages need
// not all be at hand at once: the file title's line when the writer is made,
// then each page as it is given.
class HelpTextWriter {
 public:
  HelpTextWriter(std::string& out, std::string_view file_title);
  // Writes the page; returns how many codes it held that cannot be written.
  unsigned page(std::string_view title, std::span<const std::uint8_t> text);

 private:
  std::string& out_;
  std::size_t pages_ = 0;
};

}  // namespace tqtool
