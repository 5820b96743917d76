// The check of a help source: the source read page by page as the compiler
// reads it, each page's text looked at as the viewer shows it and its links
// held against the titles of all pages, which a first pass gathers, and at
// the end the titles held against each other.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "compiler/c_header.h"
#include "compiler/compile_driver.h"
#include "compiler/page_compiler.h"
#include "compiler/page_problem.h"
#include "compiler/page_walk.h"
#include "format/cp437.h"
#include "format/page_links.h"
#include "format/page_text_reader.h"
#include "format/source_markup.h"
#include "format/text_area.h"
#include "tqtool/check.h"
#include "tqtool/check_reading.h"
#include "tqtool/check_text.h"
#include "tqtool/page_pieces.h"

namespace tqtool {

namespace {

// A link as the viewer finds it. Its text, as the viewer compares it with
// the titles (up to a zero byte), is kept once for all links that share it.
struct LinkRef {
  int page = 0;
  std::size_t offset = 0;  // of the mark that starts it
  std::uint32_t text = 0;  // in Checker::link_texts_
  int first_cell = 0;      // of its first character in the line, from 1
  std::uint8_t first = 0;  // the page text byte after the start code
  // Where its line ends while the link is still open; it is then said
  // once, with what else is wrong with the link.
  std::size_t unclosed_at = NO_OFFSET;
  bool page_end_unclosed = false;  // the page ends there, not the line
};

// The rows of the text area that a line of this width takes: the viewer
// fills a row and goes on on the next, the line end included, so a line of
// exactly 59 columns is followed by an empty row.
int rows_taken(int width) { return width / TEXT_COLS + 1; }

// Columns of a page line that a click reaches, from 1; Enter reaches all.
inline constexpr int CLICK_COLS = TEXT_COLS - 2;

// How far back from a link's line a line that takes extra rows may stand
// while both are on show.
inline constexpr int ROWS_ON_SHOW = TEXT_ROWS;

// What the end of the check needs of each page.
struct PageRef {
  std::size_t start = 0;
  char title[32] = {};
  std::size_t title_offset = NO_OFFSET;  // the \# that stands
};

// Bytes that look like UTF-8: a lead byte C2h-F4h and its continuation bytes.
struct Utf8Run {
  std::size_t start;
  std::size_t end;
  std::size_t characters;
  char32_t first;  // the first character's code point
};

std::size_t utf8_sequence_length(std::span<const std::uint8_t> s, std::size_t i, char32_t* code_point) {
  std::uint8_t b = s[i];
  std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  char32_t cp = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  *code_point = cp;
  return n;
}

// The small letter of a PC character: ASCII, and the capitals of code page
// 437 that have their small letter there (Ç, Ä, Å, É, Æ, Ö, Ü, Ñ, Σ).
std::uint8_t small_letter(std::uint8_t b) {
  static constexpr std::uint8_t PAIRS[][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86},
                                              {0x90, 0x82}, {0x92, 0x91}, {0x99, 0x94},
                                              {0x9A, 0x81}, {0xA5, 0xA4}, {0xE4, 0xE5}};
  if (b >= 'A' && b <= 'Z') return b | 0x20;
  for (const auto& pair : PAIRS)
    if (b == pair[0]) return pair[1];
  return b;
}

// A text without blanks and in small letters, to find a title that a link
// misses by case or blanks alone. A space run in a link text counts as
// blanks, its count included.
std::string folded(const std::string& text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    std::uint8_t b = static_cast<std::uint8_t>(text[k]);
    if (b == PT_SPACE_RUN) {
      ++k;
    } else if (b != ' ') {
      out += static_cast<char>(small_letter(b));
    }
  }
  return out;
}

// tqc's own problem line, as the check quotes it.
std::string compiler_line(tqc::PageProblem problem, int page, unsigned line = 0) {
  return " (tqc: \"" + tqc::page_problem_line(problem, static_cast<unsigned>(page), line) + "\")";
}

class Checker {
 public:
  Checker(std::span<const std::uint8_t> source, const CheckOptions& options)
      : source_(source), options_(options) {}

  std::vector<Diagnostic> run() {
    find_utf8_runs();
    read_titles();
    read_pages();
    if (!stopped()) check_titles();
    if (options_.header_wanted && !stopped()) check_macro_names();
    if (!stopped()) check_line_ends();
    if (!stopped()) report_utf8_runs();
    for (auto [index, more] : zero_more_) {
      if (more > 0) diagnostics_[index].text += "; " + std::to_string(more) + " more on this line";
      if (looks_like_utf16()) diagnostics_[index].text += "; the file looks like UTF-16";
    }
    std::stable_sort(diagnostics_.begin(), diagnostics_.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.offset < b.offset; });
    for (Diagnostic& d : diagnostics_) d.position = position_of(d.offset);
    return std::move(diagnostics_);
  }

 private:
  // Whether the diagnostic was kept.
  bool add(Severity severity, CheckKind kind, std::size_t offset, int page, std::string text) {
    if (options_.wanted && !options_.wanted(kind, offset, page)) return false;
    if (options_.budget != nullptr && !options_.budget->take(severity, kind)) return false;
    Diagnostic d;
    d.severity = severity;
    d.kind = kind;
    d.offset = offset;
    d.page = page;
    d.text = std::move(text);
    diagnostics_.push_back(std::move(d));
    return true;
  }
  bool error(CheckKind kind, std::size_t offset, int page, std::string text) {
    return add(Severity::error, kind, offset, page, std::move(text));
  }
  void warning(CheckKind kind, std::size_t offset, int page, std::string text) {
    add(Severity::warning, kind, offset, page, std::move(text));
  }

  // The most errors have been found: the rest is not looked at.
  bool stopped() const { return options_.budget != nullptr && options_.budget->stopped(); }

  SourcePosition position_of(std::size_t offset) {
    if (options_.position_of) return options_.position_of(offset);
    if (!lines_) lines_.emplace(source_);
    return lines_->at(offset);
  }
  // "line L, column C" of an offset, for texts that point elsewhere.
  std::string where(std::size_t offset) {
    SourcePosition p = position_of(offset);
    return "line " + std::to_string(p.line) + ", column " + std::to_string(p.column);
  }
  std::string line_of(std::size_t offset) { return "line " + std::to_string(position_of(offset).line); }

  // A byte order mark of UTF-16, or a zero byte beside each of the first
  // characters.
  bool looks_like_utf16() const {
    if (source_.size() >= 2 &&
        ((source_[0] == 0xFF && source_[1] == 0xFE) || (source_[0] == 0xFE && source_[1] == 0xFF)))
      return true;
    std::size_t pairs = std::min<std::size_t>(source_.size() / 2, 8);
    if (pairs < 2) return false;
    bool even = true, odd = true;
    for (std::size_t k = 0; k < pairs; ++k) {
      even = even && source_[2 * k] == 0 && source_[2 * k + 1] != 0;
      odd = odd && source_[2 * k + 1] == 0 && source_[2 * k] != 0;
    }
    return even || odd;
  }

  bool in_utf8_run(std::size_t offset) const { return offset < in_utf8_.size() && in_utf8_[offset]; }

  void find_utf8_runs() {
    in_utf8_.assign(source_.size(), false);
    for (std::size_t i = 0; i < source_.size();) {
      char32_t cp;
      std::size_t n = utf8_sequence_length(source_, i, &cp);
      if (n == 0) {
        ++i;
        continue;
      }
      if (utf8_runs_.empty() || utf8_runs_.back().end != i) utf8_runs_.push_back({i, i, 0, cp});
      utf8_runs_.back().end = i + n;
      ++utf8_runs_.back().characters;
      for (std::size_t k = 0; k < n; ++k) in_utf8_[i + k] = true;
      i += n;
    }
  }

  void report_utf8_runs() {
    for (const Utf8Run& run : utf8_runs_) {
      std::string bytes;
      for (std::size_t i = run.start; i < run.end && i < run.start + 8; ++i)
        bytes.append(bytes.empty() ? "" : " ").append(hex_byte(source_[i]));
      if (run.end - run.start > 8) bytes += " ...";
      // The bytes are the UTF-8 they look like.
      std::string text(reinterpret_cast<const char*>(source_.data() + run.start), run.end - run.start);
      std::string said;
      if (run.characters == 1 && run.first == 0xFEFF) {
        said = "bytes " + bytes + " are a UTF-8 byte order mark; a help source is in code page 437";
      } else {
        said = "bytes " + bytes + " look like UTF-8 for \"" + text + "\"; a help source is in code page 437";
        int pc = run.characters == 1 ? cp437_from_code_point(run.first) : -1;
        if (pc >= 0) {
          std::string hex = hex_byte(static_cast<std::uint8_t>(pc));
          said += ", where it is " + hex + " (write E1h " + hex + " E1h)";
        }
      }
      warning(CheckKind::utf8_run, run.start, -1, said);
    }
  }

  // The first pass: each page's title, as the second pass will read it, so
  // that the links of each page are checked as it is read.
  void read_titles() {
    char file_title[25] = {};
    unsigned page_no = 0;
    tqc::walk_pages(
        source_.size(),
        [&](unsigned, std::size_t start, std::size_t* page_end) {
          ScannedPage read = read_page(source_, start, file_title);
          std::string title(read.entry.title, strnlen(read.entry.title, MAX_PAGE_TITLE));
          page_titled_.emplace(title, static_cast<int>(titles_.size()));
          if (!title.empty()) page_folded_.emplace(folded(title), static_cast<int>(titles_.size()));
          titles_.push_back(std::move(title));
          *page_end = read.end;
          return true;
        },
        &page_no);
  }

  void read_pages() {
    char file_title[25] = {};
    unsigned page_no = 0;
    std::size_t end = 0;
    tqc::WalkEnd walked = tqc::walk_pages(
        source_.size(),
        [&](unsigned page, std::size_t start, std::size_t* page_end) {
          ScannedPage read = read_page(source_, start, file_title);
          check_page(read, static_cast<int>(page));
          *page_end = end = read.end;
          // The check reads on to find every problem, until its budget of
          // errors is spent.
          return !stopped();
        },
        &page_no);
    if (walked == tqc::WalkEnd::stopped) return;
    if (walked == tqc::WalkEnd::too_many_pages) {
      error(CheckKind::too_many_pages, end, static_cast<int>(page_no),
            "page " + std::to_string(page_no) + " is one too many: a help file holds " +
                std::to_string(MAX_HELP_PAGES) + " pages at most" +
                compiler_line(tqc::PageProblem::too_many_pages, static_cast<int>(page_no)));
      return;
    }
    check_tail(end, static_cast<int>(page_no));
  }

  void check_tail(std::size_t from, int page_no) {
    for (std::size_t i = from; i < source_.size(); ++i) {
      std::uint8_t b = source_[i];
      if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == 0x1A) continue;
      warning(
          CheckKind::unread_tail, i, page_no,
          "tqc does not compile " +
              (source_.size() - from == 1 ? std::string("the last byte")
                                          : "the last " + std::to_string(source_.size() - from) + " bytes") +
              " after the last form feed (a page needs 5 bytes or more)");
      return;
    }
  }

  void check_page(const ScannedPage& page, int page_no) {
    // A row of equal bytes is said once.
    std::vector<ScanEvent> bytes;
    for (const ScanEvent& e : page.events) {
      if (stopped()) return;
      if (is_byte_event(e.kind))
        bytes.push_back(e);
      else
        check_event(page, page_no, e, 1);
    }
    for (std::size_t i = 0; i < bytes.size();) {
      std::size_t j = i + 1;
      while (j < bytes.size() && bytes[j].kind == bytes[i].kind && bytes[j].value == bytes[i].value &&
             bytes[j].offset == bytes[j - 1].offset + 1)
        ++j;
      check_event(page, page_no, bytes[i], j - i);
      i = j;
    }
    check_title_directives(page, page_no);
    check_text(page, page_no);
    // The page's links, against the titles of all pages; then they go.
    check_links();
    links_.clear();
    link_texts_.clear();
    link_text_ids_.clear();
    PageRef ref;
    ref.start = page.start;
    std::memcpy(ref.title, page.entry.title, sizeof ref.title);
    ref.title[MAX_PAGE_TITLE] = 0;
    if (!page.titles.empty()) ref.title_offset = page.titles.back().offset;
    pages_.push_back(ref);
  }

  // The message that tqc prints for the page, when it stops at this byte.
  std::string stopped_here(const ScannedPage& page, int page_no, std::size_t offset, tqc::PageResult result) {
    if (page.result != result || page.stop_offset != offset) return "";
    return compiler_line(tqc::problem_of(result), page_no, page.stop_lines);
  }

  static bool is_byte_event(ScanEventKind kind) {
    return kind == ScanEventKind::dropped || kind == ScanEventKind::line_end_code ||
           kind == ScanEventKind::hyphen || kind == ScanEventKind::file_title_dropped;
  }

  void check_event(const ScannedPage& page, int page_no, const ScanEvent& e, std::size_t count) {
    std::string times = count > 1 ? ", " + std::to_string(count) + " times" : "";
    std::string name = byte_name(e.value) + times;
    std::string hex = hex_byte(e.value);
    // The bytes of a UTF-8 character get their advice from its own warning.
    std::string write_it = in_utf8_run(e.offset) ? "; it begins a UTF-8 character"
                                                 : "; write E1h " + hex + " E1h for the character";
    switch (e.kind) {
      case ScanEventKind::zero_byte: {
        // One error a line: a file in UTF-16 has a zero byte in every other place.
        std::string tqc_said = stopped_here(page, page_no, e.offset, tqc::PAGE_NUL_BYTE);
        std::size_t line = position_of(e.offset).line;
        if (line == zero_line_ && tqc_said.empty()) {
          if (zero_kept_) ++zero_more_.back().second;
          return;
        }
        zero_line_ = line;
        zero_kept_ = error(CheckKind::zero_byte, e.offset, page_no,
                           std::string(e.value ? "zero byte in a title" : "zero byte") +
                               ": the compile stops here" + tqc_said);
        if (zero_kept_) zero_more_.emplace_back(diagnostics_.size() - 1, 0);
        return;
      }
      case ScanEventKind::hidden_unclosed:
        error(CheckKind::hidden_stretch_unclosed, e.offset, page_no,
              "byte " + name + " starts a word-processor function code that no " + hex + " closes within " +
                  std::to_string(tqc::HIDDEN_STRETCH_REACH) + " bytes" +
                  stopped_here(page, page_no, e.offset, tqc::PAGE_UNCLOSED) + write_it);
        return;
      case ScanEventKind::too_long:
        error(CheckKind::page_too_long, e.offset, page_no,
              "page " + std::to_string(page_no) + " is too long: its text reaches " +
                  std::to_string(MAX_PAGE_TEXT) + " bytes here" +
                  stopped_here(page, page_no, e.offset, tqc::PAGE_TOO_LONG));
        return;
      case ScanEventKind::load_too_long:
        error(CheckKind::page_too_long, e.offset, page_no,
              "page " + std::to_string(page_no) + " is too long: its source runs past " +
                  std::to_string(tqc::LOAD_LENGTH) + " bytes here" +
                  stopped_here(page, page_no, e.offset, tqc::PAGE_TOO_LONG));
        return;
      case ScanEventKind::rest_not_scanned:
        warning(CheckKind::page_not_checked, e.offset, page_no,
                "page " + std::to_string(page_no) + " goes on for more than " + std::to_string(SCAN_REACH) +
                    " bytes: the rest of it is not checked");
        return;
      case ScanEventKind::hidden_stretch:
        if (e.text)
          warning(CheckKind::hidden_stretch_text, e.offset, page_no,
                  "byte " + name + " starts a word-processor function code: everything up to the next " +
                      hex + " (" + where(e.other) + ") is dropped" + write_it);
        return;
      default:
        break;
    }
    if (in_utf8_run(e.offset)) return;  // said once for the whole run
    switch (e.kind) {
      case ScanEventKind::dropped:
        if (e.value == '\t')
          warning(CheckKind::tab, e.offset, page_no,
                  "tab" + times + ": the compiler drops it, and the words beside it join");
        else if (e.value < 0x20)
          warning(CheckKind::control_byte, e.offset, page_no,
                  "control byte " + hex + times + ": the compiler drops it");
        else
          warning(CheckKind::high_byte, e.offset, page_no,
                  "byte " + name + ": the compiler drops it" + write_it);
        return;
      case ScanEventKind::line_end_code:
        if (e.value < 0x20)
          warning(CheckKind::control_byte, e.offset, page_no, "control byte " + hex + times + " ends a line");
        else
          warning(CheckKind::high_byte, e.offset, page_no, "byte " + name + " ends a line" + write_it);
        return;
      case ScanEventKind::hyphen:
        warning(CheckKind::high_byte, e.offset, page_no,
                "byte " + name + " is a hyphen code: it becomes \"-\"" +
                    (e.value == SRC_HYPHEN ? std::string() : std::string(" and a line end")) + write_it);
        return;
      case ScanEventKind::escape_unclosed:
        warning(CheckKind::escape, e.offset, page_no,
                e.other == NO_OFFSET
                    ? std::string("byte E1h (ß) starts an escape that the source ends in")
                    : "byte E1h (ß) starts an escape: the next byte is taken as a character and " +
                          hex_byte(source_[e.other]) +
                          " after it is dropped; end the escape with E1h, or write " +
                          "E1h E1h E1h for \"ß\"");
        return;
      case ScanEventKind::file_title_dropped:
        warning(CheckKind::high_byte, e.offset, page_no,
                "byte " + name + " is dropped from the file title, which holds characters 20h-7Eh only");
        return;
      case ScanEventKind::title_ended:
        if (e.value == SRC_FORM_FEED)
          warning(CheckKind::title_swallows_page_end, e.offset, page_no,
                  "the form feed that ends this title line is taken with the title: the next page runs on in "
                  "this one");
        else
          warning(e.value == '\t' ? CheckKind::tab : CheckKind::control_byte, e.offset, page_no,
                  (e.value == '\t' ? std::string("tab") : "control byte " + hex) +
                      " ends the title; the rest of the line is page text");
        return;
      default:
        return;
    }
  }

  // Text after the byte that ended a title, on the same line.
  bool line_goes_on(std::size_t offset) const {
    for (std::size_t next = offset + 1; next < source_.size(); ++next) {
      std::uint8_t b = source_[next];
      if (is_source_line_end(b) || b == SRC_FORM_FEED) return false;
      if (b != ' ') return true;
    }
    return false;
  }

  void check_title_directives(const ScannedPage& page, int page_no) {
    for (std::size_t k = 0; k < page.titles.size(); ++k) {
      const TitleDirective& d = page.titles[k];
      check_title_length(d, page_no, MAX_PAGE_TITLE, CheckKind::title_too_long, "page title");
      if (k > 0)
        warning(CheckKind::title_repeated, d.offset, page_no,
                "a second title for page " + std::to_string(page_no) + ": \"" + quoted_text(d.title) +
                    "\" replaces \"" + quoted_text(page.titles[k - 1].title) + "\"");
    }
    for (const TitleDirective& d : page.file_titles) {
      check_title_length(d, page_no, MAX_FILE_TITLE, CheckKind::file_title_too_long, "file title");
      if (file_title_offset_ != NO_OFFSET)
        warning(CheckKind::title_repeated, d.offset, page_no,
                "a second file title: \"" + quoted_text(d.title) + "\" replaces \"" +
                    quoted_text(file_title_) + "\" (" + line_of(file_title_offset_) + ")");
      file_title_offset_ = d.offset;
      std::memcpy(file_title_, d.title, sizeof file_title_);
    }
  }

  void check_title_length(const TitleDirective& d, int page_no, std::size_t most, CheckKind kind,
                          const char* what) {
    if (!d.full) return;
    bool spills = d.terminator == ' ' && line_goes_on(d.terminator_offset);
    if (d.skipped == 0 && !spills) return;
    std::string said = d.skipped > 0
                           ? std::string(what) + " is longer than " + std::to_string(most) +
                                 " characters: it is cut to \"" + quoted_text(d.title) + "\""
                           : std::string(what) + " stops after " + std::to_string(most) + " characters";
    if (spills) said += ", and the rest of the line goes into the page text";
    warning(kind, d.skipped > 0 ? d.skip_offset : d.terminator_offset, page_no, said);
  }

  // The page text as the viewer draws it: line widths, styles left open and
  // the links.
  void check_text(const ScannedPage& page, int page_no) {
    const std::vector<std::uint8_t>& text = page.text;
    const std::vector<std::size_t>& origin = page.origin;
    int width = 0;
    std::size_t wide_at = NO_OFFSET;
    std::uint8_t open_style = 0;
    bool open_warned = false;
    // The text of a page scanned only in part ends where the scan stopped,
    // so its last line's width is only what was counted of it.
    bool cut = std::any_of(page.events.begin(), page.events.end(),
                           [](const ScanEvent& e) { return e.kind == ScanEventKind::rest_not_scanned; });
    // For each line of the page: where it starts and the rows it takes.
    std::vector<std::size_t> line_offsets{origin.empty() ? page.start : origin[0]};
    std::vector<int> line_rows;
    std::vector<std::pair<std::size_t, int>> page_links;  // index in links_, its line
    // A link opened inside emphasis: the emphasis ends with the link, and
    // text after it, before the emphasis would have closed, shows plain.
    bool emphasis_ended_by_link = false;
    std::size_t emphasised_link = NO_OFFSET;
    auto style_name = [&] { return open_style == PT_EMPH_ON ? "emphasis" : "link"; };
    auto end_line = [&](std::size_t i) {
      bool counted_in_part = cut && text[i] == PT_PAGE_END;
      if (wide_at != NO_OFFSET)
        warning(CheckKind::line_too_wide, wide_at, page_no,
                std::string(counted_in_part ? "line is more than " : "line is ") + std::to_string(width) +
                    " columns wide; the help window shows " + std::to_string(TEXT_COLS));
      else if (width == TEXT_COLS && !counted_in_part)
        warning(CheckKind::line_fills_width, origin[i], page_no,
                "line is " + std::to_string(TEXT_COLS) +
                    " columns wide: the help window shows an empty row after it; make it " +
                    std::to_string(TEXT_COLS - 1) + " columns or fewer");
      if (open_style != 0 && !open_warned) {
        if (is_link_start(open_style) && !links_.empty()) {
          links_.back().unclosed_at = origin[i];
          links_.back().page_end_unclosed = text[i] != PT_LINE_END;
        } else {
          warning(CheckKind::style_not_closed, origin[i], page_no,
                  std::string(style_name()) + (text[i] == PT_LINE_END ? " is not closed on its line"
                                                                      : " is never closed on its page"));
        }
        open_warned = true;
      }
      line_rows.push_back(rows_taken(width));
      line_offsets.push_back(i + 1 < origin.size() ? origin[i + 1] : origin[i]);
      width = 0;
      wide_at = NO_OFFSET;
      emphasis_ended_by_link = false;
    };
    auto columns = [&](int n, std::size_t from) {
      if (wide_at == NO_OFFSET && width + n > TEXT_COLS) wide_at = from + (TEXT_COLS - width);
      width += n;
    };
    PageTextReader reader(text);
    for (;;) {
      PageItem item = reader.next();
      std::size_t from = origin[item.position];
      if (item.token == PageToken::style_code) {
        std::uint8_t b = item.value;
        if (is_link_start(b)) {
          page_links.emplace_back(links_.size(), static_cast<int>(line_rows.size()));
          note_link(page, page_no, item.position, width);
          emphasised_link = open_style == PT_EMPH_ON ? links_.back().offset : NO_OFFSET;
          emphasis_ended_by_link = false;
        } else if (b == PT_LINK1_OFF || b == PT_LINK2_OFF) {
          emphasis_ended_by_link = emphasised_link != NO_OFFSET;
        } else {
          emphasis_ended_by_link = false;
          emphasised_link = NO_OFFSET;
        }
        if (is_link_start(b) || b == PT_EMPH_ON) {
          open_style = b;
          open_warned = false;
        } else {
          open_style = 0;
        }
      } else if (item.token == PageToken::line_end) {
        end_line(item.position);
      } else if (item.token == PageToken::page_end) {
        end_line(item.position);
        break;
      } else {
        if (emphasis_ended_by_link && item.columns() > 0 && item.token != PageToken::space_run) {
          warning(CheckKind::link_in_emphasis, emphasised_link, page_no,
                  "a link inside emphasis ends the emphasis: the text after the link shows plain; end the "
                  "emphasis before the link and start it again after it");
          emphasis_ended_by_link = false;
          emphasised_link = NO_OFFSET;
        }
        columns(item.columns(), from);
      }
    }
    check_link_places(page_no, page_links, line_rows, line_offsets);
  }

  // Links a click misses: in columns a click does not reach, or on rows
  // below a line that takes more than one, so that the row a click lands
  // on belongs to a later line.
  void check_link_places(int page_no, const std::vector<std::pair<std::size_t, int>>& page_links,
                         const std::vector<int>& line_rows, const std::vector<std::size_t>& line_offsets) {
    for (auto [index, line] : page_links) {
      const LinkRef& link = links_[index];
      if (link.first < 0x20 && link.first != PT_GLYPH) continue;  // said as leading nowhere
      std::string named = "link \"" + shown(link_texts_[link.text]) + "\"";
      if (link.first_cell > CLICK_COLS && link.first_cell <= TEXT_COLS)
        warning(CheckKind::link_not_clickable, link.offset, page_no,
                named + " begins in column " + std::to_string(link.first_cell) +
                    ", where a click does not reach it (clicks reach column " + std::to_string(CLICK_COLS) +
                    "; Enter does); move it left or begin it on the next line");
      // The rows that lines above it, on show with it, take beyond one each.
      int off = 0;
      int nearest = -1;
      for (int above = std::max(0, line - (ROWS_ON_SHOW - 1)); above < line; ++above) {
        if (line_rows[static_cast<std::size_t>(above)] <= 1) continue;
        off += line_rows[static_cast<std::size_t>(above)] - 1;
        nearest = above;
      }
      if (nearest < 0) continue;
      std::size_t wide_line = line_offsets[static_cast<std::size_t>(nearest)];
      warning(CheckKind::link_row_off, link.offset, page_no,
              named + " shows " + (off == 1 ? std::string("a row") : std::to_string(off) + " rows") +
                  " lower than a click looks for it while " + line_of(wide_line) + " is on show: a line of " +
                  std::to_string(TEXT_COLS) + " columns or more takes more than one row; make it " +
                  std::to_string(TEXT_COLS - 1) + " columns or fewer");
    }
  }

  void note_link(const ScannedPage& page, int page_no, std::size_t at, int width) {
    const std::vector<std::uint8_t>& text = page.text;
    LinkRef link;
    link.page = page_no;
    link.offset = page.origin[at];
    link.first = text[at + 1];
    link.first_cell = width + 1;
    // The link text as the viewer copies it, and the part of it that it
    // compares with the titles: a title matches when it equals that part up
    // to its own zero byte, so check_links finds the target by the title's
    // text at once.
    std::string copied = page_link_text(text, at + 1);
    copied.resize(compared_link_text(copied).size());
    auto [it, fresh] = link_text_ids_.emplace(copied, static_cast<std::uint32_t>(link_texts_.size()));
    if (fresh) link_texts_.push_back(copied);
    link.text = it->second;
    links_.push_back(link);
  }

  // A link text as an author reads it: up to the end of its line, space
  // runs as blanks.
  static std::string shown(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < text.size(); ++k) {
      std::uint8_t b = static_cast<std::uint8_t>(text[k]);
      if (b == PT_SPACE_RUN && k + 1 < text.size()) {
        out.insert(out.end(), static_cast<std::uint8_t>(text[++k]), ' ');
      } else if (b == PT_LINE_END || b == PT_PAGE_END) {
        break;
      } else {
        out.push_back(b);
      }
    }
    std::string said = quoted_text(out);
    if (text.size() >= static_cast<std::size_t>(MAX_LINK_TEXT)) said += "...";
    return said;
  }

  void check_links() {
    for (const LinkRef& link : links_) {
      if (stopped()) return;
      // A link left open is said once: with the error it leads to, or alone.
      const bool unclosed = link.unclosed_at != NO_OFFSET;
      const std::string open_too =
          !unclosed ? std::string()
          : link.page_end_unclosed
              ? std::string("; it is never closed on its page, and its text runs to the page end")
              : std::string(
                    "; it is not closed on its line, and a line end, which no title "
                    "holds, is part of its text: close it on its line");
      auto link_error = [&](std::string text) {
        error(CheckKind::link_no_page, link.offset, link.page, text + open_too);
      };
      if (link.first >= PT_STYLE_FIRST && link.first <= PT_STYLE_LAST) {
        warning(CheckKind::link_empty, link.offset, link.page,
                "link without text: there is nothing to click");
        continue;
      }
      const std::string& text = link_texts_[link.text];
      std::string named = "link \"" + shown(text) + "\"";
      bool clickable = link.first >= 0x20 || link.first == PT_GLYPH;
      if (!clickable) {
        link_error(link.first == PT_SPACE_RUN
                       ? "link leads nowhere: the viewer finds no link whose text begins with "
                         "three blanks or more"
                       : "link leads nowhere: its text does not begin on its line");
        continue;
      }
      if (link.first_cell > TEXT_COLS) {
        link_error(named + " cannot be followed: it begins past column " + std::to_string(TEXT_COLS) +
                   " of its line");
        continue;
      }
      if (page_titled_.count(text)) {
        if (unclosed)
          warning(
              CheckKind::style_not_closed, link.unclosed_at, link.page,
              link.page_end_unclosed ? "link is never closed on its page" : "link is not closed on its line");
        continue;
      }
      link_error(named + " leads to no page" + suggestion(text));
    }
  }

  // The blanks of a link text that became space runs, when there are any.
  static int blanks_in_runs(const std::string& text) {
    int blanks = 0;
    for (std::size_t k = 0; k + 1 < text.size(); ++k)
      if (static_cast<std::uint8_t>(text[k]) == PT_SPACE_RUN) blanks += static_cast<std::uint8_t>(text[++k]);
    return blanks;
  }

  // A title that the link misses narrowly. It never names a title that
  // reads as the link itself: that is a link whose blanks became a space
  // run, which no title holds.
  std::string suggestion(const std::string& text) {
    const std::string most = std::to_string(MAX_PAGE_TITLE);
    if (text.size() > MAX_PAGE_TITLE) {
      auto it = page_titled_.find(text.substr(0, MAX_PAGE_TITLE));
      if (it != page_titled_.end())
        return "; did you mean \"" + quoted_text(titles_[static_cast<std::size_t>(it->second)].c_str()) +
               "\"? (a title holds " + most + " characters at most)";
      return " (a title holds " + most + " characters at most)";
    }
    const int run_blanks = blanks_in_runs(text);
    const std::string runs =
        "three blanks or more in a row in a link are kept as a space run, which never matches the blanks of "
        "a title; write fewer than three in a row in the link and the title";
    auto it = page_folded_.find(folded(text));
    if (it != page_folded_.end()) {
      std::string title = quoted_text(titles_[static_cast<std::size_t>(it->second)].c_str());
      if (title == shown(text)) return ": " + runs;
      return "; did you mean \"" + title + "\"?" +
             (run_blanks > 0
                  ? " (" + std::to_string(run_blanks) + " of its blanks are a space run: " + runs + ")"
                  : std::string());
    }
    return run_blanks > 0
               ? " (" + std::to_string(run_blanks) + " of its blanks are a space run: " + runs + ")"
               : std::string();
  }

  std::size_t title_offset(const PageRef& page) const {
    return page.title_offset != NO_OFFSET ? page.title_offset : page.start;
  }

  void check_titles() {
    std::map<std::string, int> first_with;
    for (std::size_t n = 0; n < pages_.size(); ++n) {
      const PageRef& page = pages_[n];
      if (page.title[0] == 0) continue;
      auto [it, fresh] = first_with.emplace(page.title, static_cast<int>(n));
      if (fresh) continue;
      const PageRef& earlier = pages_[static_cast<std::size_t>(it->second)];
      warning(CheckKind::duplicate_title, title_offset(page), static_cast<int>(n),
              "page " + std::to_string(n) + " has the same title \"" + quoted_text(page.title) +
                  "\" as page " + std::to_string(it->second) + " (" + line_of(title_offset(earlier)) +
                  "): links lead to page " + std::to_string(it->second) + " only");
    }
  }

  static bool is_c_identifier(const char* name) {
    if (*name == 0 || (*name >= '0' && *name <= '9')) return false;
    for (const char* c = name; *c; ++c) {
      bool ok = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_';
      if (!ok) return false;
    }
    return true;
  }

  void check_macro_names() {
    std::map<std::string, int> first_with;
    for (std::size_t n = 0; n < pages_.size(); ++n) {
      const PageRef& page = pages_[n];
      int page_no = static_cast<int>(n);
      char name[32];
      std::memcpy(name, page.title, sizeof name);
      tqc::title_to_identifier(name);
      if (name[0] == 0) {
        warning(CheckKind::macro_empty, page.start, page_no,
                "page " + std::to_string(n) + " has no title: its #define in the header file has no name");
        continue;
      }
      std::string quoted = quoted_text(name);
      if (!is_c_identifier(name))
        warning(CheckKind::macro_not_identifier, title_offset(page), page_no,
                "the macro name \"" + quoted + "\" of this title is not a C identifier");
      auto [it, fresh] = first_with.emplace(name, page_no);
      if (!fresh) {
        const PageRef& earlier = pages_[static_cast<std::size_t>(it->second)];
        warning(CheckKind::macro_duplicate, title_offset(page), page_no,
                "the macro name \"" + quoted + "\" of page " + std::to_string(n) + " is also that of page " +
                    std::to_string(it->second) + " \"" + quoted_text(earlier.title) + "\" (" +
                    line_of(title_offset(earlier)) + ")");
      }
    }
  }

  void check_line_ends() {
    std::size_t crlf = 0, lone = 0, first_crlf = 0, first_lone = 0;
    for (std::size_t i = 0; i < source_.size(); ++i) {
      if (source_[i] != '\r') continue;
      if (i + 1 < source_.size() && source_[i + 1] == '\n') {
        if (crlf++ == 0) first_crlf = i;
      } else if (lone++ == 0) {
        first_lone = i;
      }
    }
    if (crlf > 0)
      warning(CheckKind::crlf_line_ends, first_crlf, -1,
              "CR LF line ends (" + std::to_string(crlf) +
                  "): each of CR and LF ends a line, so the pages are double-spaced");
    if (lone > 0)
      warning(CheckKind::lone_cr_line_ends, first_lone, -1,
              "a carriage return ends a line here (" + std::to_string(lone) + " in the source)");
  }

  std::span<const std::uint8_t> source_;
  const CheckOptions& options_;
  std::vector<Diagnostic> diagnostics_;
  std::optional<LinePositions> lines_;
  std::vector<bool> in_utf8_;
  std::vector<Utf8Run> utf8_runs_;
  std::vector<PageRef> pages_;
  // The links of the page being checked, and their texts, each once.
  std::vector<LinkRef> links_;
  std::vector<std::string> link_texts_;
  std::unordered_map<std::string, std::uint32_t> link_text_ids_;
  // Of the first pass: each page's title, and the first page of each title
  // as the viewer searches them, as it stands and folded.
  std::vector<std::string> titles_;
  std::unordered_map<std::string, int> page_titled_;
  std::unordered_map<std::string, int> page_folded_;
  char file_title_[25] = {};
  std::size_t file_title_offset_ = NO_OFFSET;
  std::size_t zero_line_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>>
      zero_more_;           // a zero byte's error, and how many follow on its line
  bool zero_kept_ = false;  // whether the error of zero_line_ was kept
};

}  // namespace

std::vector<Diagnostic> check_source(std::span<const std::uint8_t> source, const CheckOptions& options) {
  return Checker(source, options).run();
}

}  // namespace tqtool
