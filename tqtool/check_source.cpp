// The check of a help source: the source read page by page as the compiler
// reads it, through a window that moves on with the pages, each page's text
// looked at as the viewer shows it, its links held against the titles of
// all pages, which a first pass gathers, and its title against those of the
// pages before it. What is found goes out as soon as nothing found later
// can come before it.
#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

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
#include "tqtool/check_window.h"
#include "tqtool/page_pieces.h"
#include "tqtool/tool_files.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What the check of later pages needs of each page.
struct PageRef {
  std::size_t start = 0;
  char title[32] = {};
  std::size_t title_offset = NO_OFFSET;  // the \# that stands
  std::size_t title_line = 0;            // the line of title_offset (or of start)
};

// Bytes that look like UTF-8: a lead byte C2h-F4h and its continuation bytes.
struct Utf8Run {
  std::size_t start;
  std::size_t end;
  std::size_t characters;
  char32_t first;  // the first character's code point
};

// The length of the sequence that the lead byte b begins, 0 for no lead byte.
std::size_t utf8_lead_length(std::uint8_t b) {
  return b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
}

std::size_t utf8_sequence_length(std::span<const std::uint8_t> s, std::size_t i, char32_t* code_point) {
  std::uint8_t b = s[i];
  std::size_t n = utf8_lead_length(b);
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

// Carriage returns over the whole source: those before a line feed and
// those alone, with the first of each.
struct CarriageReturns {
  std::size_t crlf = 0, lone = 0, first_crlf = 0, first_lone = 0;
  SourcePosition first_crlf_at, first_lone_at;
  bool pending = false;  // the last byte handed on was a carriage return
  std::size_t pending_at = 0;
  SourcePosition pending_position;
  SourceWindow* window = nullptr;  // that hands the bytes on, for their positions

  void pass(const std::uint8_t* p, std::size_t from, std::size_t n) {
    if (n == 0) return;
    if (pending) settle(p[0] == '\n');
    for (const void* cr = std::memchr(p, '\r', n); cr != nullptr;) {
      std::size_t k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - p);
      pending = true;
      pending_at = from + k;
      pending_position = window->passing_position(from + k);
      if (k + 1 < n) settle(p[k + 1] == '\n');
      cr = k + 1 < n ? std::memchr(p + k + 1, '\r', n - k - 1) : nullptr;
    }
  }
  // At the end of the source.
  void finish() {
    if (pending) settle(false);
  }

 private:
  void settle(bool line_feed_after) {
    pending = false;
    if (line_feed_after) {
      if (crlf++ == 0) first_crlf = pending_at, first_crlf_at = pending_position;
    } else if (lone++ == 0) {
      first_lone = pending_at, first_lone_at = pending_position;
    }
  }
};

class Checker {
 public:
  Checker(std::span<const std::uint8_t> whole, const tqsys::InputParts* parts, const CheckOptions& options,
          const DiagnosticSink& sink)
      : whole_(whole), parts_(parts), options_(options), sink_(sink) {
    if (options_.budget != nullptr) late_budget_ = *options_.budget;
  }
  // A source made as it is read, whose pages are known.
  Checker(SourceStream& stream, const SourcePages& pages, const CheckOptions& options,
          const DiagnosticSink& sink)
      : parts_(nullptr), stream_(&stream), known_(&pages), options_(options), sink_(sink) {
    if (options_.budget != nullptr) late_budget_ = *options_.budget;
  }

  // false when the source could not be read to its end: error() says why.
  bool run() {
    if (known_ != nullptr) {
      take_titles(*known_);
    } else if (!read_titles()) {
      return false;
    }
    if (!read_pages()) return false;
    // What the whole source told, said only when the check went to its end.
    if (!stopped()) {
      for (std::size_t k = 0; k < CHECK_KIND_COUNT; ++k)
        for (std::size_t n = 0; n < late_taken_[k]; ++n)
          if (options_.budget != nullptr) options_.budget->take(Severity::warning, static_cast<CheckKind>(k));
    }
    flush(NO_OFFSET);
    for (Held& held : held_)
      if (!held.late || !stopped()) sink_(held.diagnostic);
    held_.clear();
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // A diagnostic found and not yet handed on: in the order it was found,
  // `late` for one that is said only when the check goes to the end.
  struct Found {
    Diagnostic diagnostic;
    int rank = 0;  // 0 for those of the pages; the later kinds after them at one offset
    std::size_t order = 0;
  };
  struct Held {
    Diagnostic diagnostic;
    bool late = false;
  };

  SourceWindow make_window() const {
    return stream_ != nullptr  ? SourceWindow(*stream_)
           : parts_ != nullptr ? SourceWindow(*parts_)
                               : SourceWindow(whole_);
  }

  Diagnostic make(Severity severity, CheckKind kind, std::size_t offset, int page, std::string text,
                  SourcePosition position) {
    Diagnostic d;
    d.severity = severity;
    d.kind = kind;
    d.offset = offset;
    d.position = position;
    d.page = page;
    d.text = std::move(text);
    return d;
  }

  // Whether the diagnostic was kept.
  bool add(Severity severity, CheckKind kind, std::size_t offset, int page, std::string text) {
    if (options_.wanted && !options_.wanted(kind, offset, page)) return false;
    if (options_.budget != nullptr && !options_.budget->take(severity, kind)) return false;
    page_found_.push_back(
        {make(severity, kind, offset, page, std::move(text), position_of(offset)), 0, found_order_++});
    return true;
  }

  // A warning of what the whole source tells (titles against each other,
  // line ends, UTF-8): said in its place, but only when the check goes to
  // the end, and counted then. rank orders those at one offset.
  bool wants_late(CheckKind kind, std::size_t offset, int page) {
    if (options_.wanted && !options_.wanted(kind, offset, page)) return false;
    ++late_taken_[static_cast<std::size_t>(kind)];
    return !options_.budget || late_budget_.take(Severity::warning, kind);
  }
  void late(CheckKind kind, std::size_t offset, SourcePosition position, int page, int rank,
            std::string text) {
    late_found_.emplace(offset, Found{make(Severity::warning, kind, offset, page, std::move(text), position),
                                      rank, found_order_++});
  }

  // Hands on what was found before `boundary` (all of it for NO_OFFSET), in
  // source order. The diagnostics are held instead while a later one may
  // yet have to come before them, or while a zero byte's error may still
  // count more of them on its line.
  void flush(std::size_t boundary) {
    std::vector<Found> out;
    out.swap(page_found_);
    auto last = boundary == NO_OFFSET ? late_found_.end() : late_found_.lower_bound(boundary);
    for (auto it = late_found_.begin(); it != last; ++it) out.push_back(std::move(it->second));
    late_found_.erase(late_found_.begin(), last);
    std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) {
      if (a.diagnostic.offset != b.diagnostic.offset) return a.diagnostic.offset < b.diagnostic.offset;
      if (a.rank != b.rank) return a.rank < b.rank;
      return a.order < b.order;
    });
    // The zero byte's error is done with once the reading is past its line.
    if (zero_pending_ && (boundary == NO_OFFSET || position_of(boundary - 1).line > zero_line_)) {
      zero_pending_ = false;
      finish_zero(zero_held_ ? held_[zero_index_].diagnostic : find_zero(out));
    }
    for (Found& f : out) {
      bool late = f.rank != 0;
      bool is_zero = zero_pending_ && !zero_held_ && f.order == zero_order_;
      if (late && options_.budget != nullptr && options_.budget->max_errors() != 0) holding_ = true;
      if (is_zero) holding_ = true;
      if (holding_) {
        if (is_zero) {
          zero_held_ = true;
          zero_index_ = held_.size();
        }
        held_.push_back({std::move(f.diagnostic), late});
        late_held_ = late_held_ || late;
      } else {
        sink_(f.diagnostic);
      }
    }
    // Nothing that is held can change or be passed any more: it goes out.
    if (holding_ && !late_held_ && !zero_pending_) {
      for (Held& held : held_) sink_(held.diagnostic);
      held_.clear();
      holding_ = zero_held_ = false;
    }
  }

  Diagnostic& find_zero(std::vector<Found>& out) {
    for (Found& f : out)
      if (f.order == zero_order_) return f.diagnostic;
    return out.front().diagnostic;  // not reached: the error is among them
  }

  void finish_zero(Diagnostic& d) {
    if (zero_more_ > 0) d.text += "; " + std::to_string(zero_more_) + " more on this line";
    if (utf16_) d.text += "; the file looks like UTF-16";
    zero_more_ = 0;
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
    return window_->position(offset);
  }
  // "line L, column C" of an offset, for texts that point elsewhere.
  std::string where(std::size_t offset) {
    SourcePosition p = position_of(offset);
    return "line " + std::to_string(p.line) + ", column " + std::to_string(p.column);
  }
  std::string line_of(std::size_t offset) { return "line " + std::to_string(position_of(offset).line); }

  // A byte order mark of UTF-16, or a zero byte beside each of the first
  // characters.
  static bool looks_like_utf16(std::span<const std::uint8_t> first, std::size_t size) {
    if (size >= 2 && ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF)))
      return true;
    std::size_t pairs = std::min<std::size_t>(size / 2, 8);
    if (pairs < 2) return false;
    bool even = true, odd = true;
    for (std::size_t k = 0; k < pairs; ++k) {
      even = even && first[2 * k] == 0 && first[2 * k + 1] != 0;
      odd = odd && first[2 * k + 1] == 0 && first[2 * k] != 0;
    }
    return even || odd;
  }

  // Whether the byte belongs to bytes that look like UTF-8: of the runs
  // found so far, which reach past the page being read.
  bool in_utf8_run(std::size_t offset) const {
    auto after = std::upper_bound(
        utf8_spans_.begin(), utf8_spans_.end(), offset,
        [](std::size_t o, const std::pair<std::size_t, std::size_t>& span) { return o < span.first; });
    if (after != utf8_spans_.begin() && offset < std::prev(after)->second) return true;
    return run_open_ && offset >= run_.start && offset < run_.end;
  }

  // The UTF-8 runs of bytes handed on in order, part after part: the bytes
  // that a part leaves undecided at its end (a sequence it cuts) are taken
  // with the next.
  void pass_utf8(const std::uint8_t* p, std::size_t from, std::size_t n, bool last) {
    // Only bytes that the last part left are joined to this one.
    const std::uint8_t* s = p;
    std::size_t size = n, base = from;
    if (!carry_.empty()) {
      joined_.assign(carry_.begin(), carry_.end());
      joined_.insert(joined_.end(), p, p + n);
      s = joined_.data();
      size = joined_.size();
      base = from - carry_.size();
    }
    std::size_t i = 0;
    while (i < size) {
      std::uint8_t b = s[i];
      std::size_t length = utf8_lead_length(b);
      if (length == 0) {
        // No sequence begins here, nor at the bytes up to the next lead byte.
        if (run_open_) end_run();
        ++i;
#if defined(__SSE2__)
        const __m128i lowest = _mm_set1_epi8(static_cast<char>(0xC2)),
                      highest = _mm_set1_epi8(static_cast<char>(0xF4));
        while (i + 16 <= size) {
          __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
          __m128i lead = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, lowest), v),
                                       _mm_cmpeq_epi8(_mm_min_epu8(v, highest), v));
          unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(lead));
          if (leads != 0) {
            i += static_cast<unsigned>(__builtin_ctz(leads));
            break;
          }
          i += 16;
        }
#endif
        while (i < size && utf8_lead_length(s[i]) == 0) ++i;
        continue;
      }
      if (length != 0 && i + length > size && !last) break;  // the rest comes with the next part
      char32_t cp = 0;
      std::size_t got = utf8_sequence_length(std::span(s, size), i, &cp);
      if (got == 0) {
        if (run_open_) end_run();
        ++i;
        continue;
      }
      if (!run_open_) begin_run(from, base + i, cp);
      if (run_keep_) run_text_.append(reinterpret_cast<const char*>(s + i), got);
      run_.end = base + i + got;
      ++run_.characters;
      i += got;
    }
    std::vector<std::uint8_t> rest(s + i, s + size);
    carry_.swap(rest);
    if (last && run_open_) end_run();
  }

  // A run that begins at `at`, in the part handed on from `from` on or in
  // the bytes that the part before left.
  void begin_run(std::size_t from, std::size_t at, char32_t cp) {
    run_open_ = true;
    run_ = {at, at, 0, cp};
    run_text_.clear();
    run_keep_ = wants_late(CheckKind::utf8_run, at, -1);
    if (!run_keep_) return;
    if (options_.position_of) {
      run_position_ = options_.position_of(at);
    } else if (at >= from) {
      run_position_ = window_->passing_position(at);
    } else {  // the bytes up to the part are the run's first character: no line end among them
      run_position_ = window_->passing_position(from);
      run_position_.column -= from - at;
    }
  }

  void end_run() {
    run_open_ = false;
    utf8_spans_.emplace_back(run_.start, run_.end);
    if (run_keep_) report_utf8_run(run_, run_text_);
  }

  void report_utf8_run(const Utf8Run& run, const std::string& text) {
    {
      std::string bytes;
      for (std::size_t i = 0; i < text.size() && i < 8; ++i)
        bytes.append(bytes.empty() ? "" : " ").append(hex_byte(static_cast<std::uint8_t>(text[i])));
      if (run.end - run.start > 8) bytes += " ...";
      // The bytes are the UTF-8 they look like.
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
      late(CheckKind::utf8_run, run.start, run_position_, -1, 5, said);
    }
  }

  // The first pass: each page's title, as the second pass will read it, so
  // that the links of each page are checked as it is read, and the
  // carriage returns of the whole source. A page that the compiler
  // completes inside its load is read as tqc reads it; any other page the
  // way the second pass reads it.
  bool read_titles() {
    SourceWindow window = make_window();
    CarriageReturns returns;
    window.on_passing(
        [&](const std::uint8_t* p, std::size_t from, std::size_t n) { returns.pass(p, from, n); });
    returns.window = &window;
    const std::size_t size = window.size();
    if (!window.cover(0, 16)) return failed(window);
    std::uint8_t first[16] = {};
    for (std::size_t k = 0; k < std::min<std::size_t>(size, 16); ++k) first[k] = window[k];
    utf16_ = looks_like_utf16(first, size);
    std::vector<std::uint8_t> page_buffer(tqc::PAGE_BUFFER_SIZE);
    tqc::PageCompiler<> compiler;
    compiler.page_buffer = page_buffer.data();
    char file_title[25] = {};
    std::size_t start = 0;
    SourceReach reach = reach_of(window, start);
    bool read = true;
    unsigned page_no = 0;
    tqc::walk_pages(
        size,
        [&](unsigned, std::size_t page_start, std::size_t* page_end) {
          start = page_start;
          if (!window.cover(start, start + tqc::page_load_length(size, start))) return read = false;
          char file_title_before[25];
          std::memcpy(file_title_before, file_title, sizeof file_title);
          compiler.file_title_dest = file_title;
          PageEntry entry{};
          SourceView view = window.view();
          tqc::PageResult result = tqc::compile_loaded_page(
              size, start, compiler, const_cast<std::uint8_t*>(view.at(start)), &entry, page_end);
          if (result != tqc::PAGE_COMPLETE || compiler.load_end_reached) {
            std::memcpy(file_title, file_title_before, sizeof file_title);
            const ScannedPage& scanned = scanner_.read(view, start, file_title, reach);
            entry = scanned.entry;
            *page_end = scanned.end;
            if (!window.error().empty()) return read = false;
          }
          add_title(std::string(entry.title, strnlen(entry.title, MAX_PAGE_TITLE)), *page_end);
          return true;
        },
        &page_no);
    if (!read || !window.read_to_end()) return failed(window);
    returns.finish();
    check_line_ends(returns);
    return true;
  }

  void add_title(std::string title, std::size_t page_end) {
    page_titled_.emplace(title, static_cast<int>(titles_.size()));
    if (!title.empty()) page_folded_.emplace(folded(title), static_cast<int>(titles_.size()));
    titles_.push_back(std::move(title));
    page_ends_.push_back(page_end);
  }

  // The pages known beforehand, in place of the first pass.
  void take_titles(const SourcePages& pages) {
    for (std::size_t n = 0; n < pages.titles.size(); ++n) {
      std::string title = pages.titles[n].substr(0, MAX_PAGE_TITLE);
      if (!title.empty() && page_titled_.count(title) > 0) repeated_titles_.insert(title);
      add_title(std::move(title), n < pages.ends.size() ? pages.ends[n] : NO_OFFSET);
    }
  }

  // The page reading's way to more of the window, and past it: the page
  // that starts at `start` is kept in the window.
  static SourceReach reach_of(SourceWindow& window, const std::size_t& start) {
    SourceReach reach;
    reach.more = [&window, &start](std::size_t to) {
      window.cover(start, to);
      return window.view();
    };
    reach.far = [&window](std::size_t from) { return window.find_far(from, SRC_FORM_FEED); };
    return reach;
  }

  bool failed(const SourceWindow& window) {
    error_ = window.error().empty() ? std::string(CHANGED_WHILE_READ) : window.error();
    return false;
  }

  bool read_pages() {
    std::optional<SourceWindow>& window = window_;
    window.emplace(make_window());
    window->on_passing([&](const std::uint8_t* p, std::size_t from, std::size_t n) {
      pass_utf8(p, from, n, from + n == window->size());
    });
    const std::size_t size = window->size();
    if (known_ != nullptr) {  // what the first pass would have looked at
      if (!window->cover(0, 16)) return failed(*window);
      std::uint8_t first[16] = {};
      for (std::size_t k = 0; k < std::min<std::size_t>(size, 16); ++k) first[k] = (*window)[k];
      utf16_ = looks_like_utf16(first, size);
    }
    SourceReach reach = reach_of(*window, page_start_);
    char file_title[25] = {};
    unsigned page_no = 0;
    std::size_t end = 0;
    bool read = true;
    tqc::WalkEnd walked = tqc::walk_pages(
        size,
        [&](unsigned page, std::size_t start, std::size_t* page_end) {
          page_start_ = start;
          if (!window->cover(start, start + tqc::SOURCE_BUFFER_SIZE)) return read = false;
          // The runs of UTF-8 that ended before the page are done with.
          while (!utf8_spans_.empty() && utf8_spans_.front().second <= start) utf8_spans_.pop_front();
          const ScannedPage& scanned = scanner_.read(window->view(), start, file_title, reach);
          if (!window->error().empty()) return read = false;
          // The source as the first pass read it, or it changed between.
          std::string_view title(scanned.entry.title, strnlen(scanned.entry.title, MAX_PAGE_TITLE));
          if (page >= titles_.size() || titles_[page] != title || page_ends_[page] != scanned.end)
            return read = false;
          // Whether a byte of the page begins UTF-8 is known once the bytes
          // that a sequence begun in it takes have been looked at.
          if (!window->cover(start, scanned.end + 4)) return read = false;
          check_page(scanned, static_cast<int>(page));
          *page_end = end = scanned.end;
          flush(end);
          // The check reads on to find every problem, until its budget of
          // errors is spent.
          return !stopped();
        },
        &page_no);
    if (!read) return failed(*window);
    if (walked == tqc::WalkEnd::stopped) return true;
    if (walked == tqc::WalkEnd::too_many_pages) {
      if (!window->cover(end, end + 1)) return failed(*window);
      error(CheckKind::too_many_pages, end, static_cast<int>(page_no),
            "page " + std::to_string(page_no) + " is one too many: a help file holds " +
                std::to_string(MAX_HELP_PAGES) + " pages at most" +
                compiler_line(tqc::PageProblem::too_many_pages, static_cast<int>(page_no)));
    } else {
      if (!window->cover(end, size)) return failed(*window);
      check_tail(end, static_cast<int>(page_no));
    }
    if (!window->read_to_end()) return failed(*window);
    return true;
  }

  void check_tail(std::size_t from, int page_no) {
    const std::size_t size = window_->size();
    for (std::size_t i = from; i < size; ++i) {
      std::uint8_t b = (*window_)[i];
      if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == 0x1A) continue;
      warning(CheckKind::unread_tail, i, page_no,
              "tqc does not compile " +
                  (size - from == 1 ? std::string("the last byte")
                                    : "the last " + std::to_string(size - from) + " bytes") +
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
    // Its line is said only when a later page has the same title or name.
    if (known_ == nullptr || options_.header_wanted || repeated_titles_.count(ref.title) > 0)
      ref.title_line = position_of(title_offset(ref)).line;
    pages_.push_back(ref);
    check_title(page_no);
    if (options_.header_wanted) check_macro_name(page_no);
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
          if (zero_kept_) ++zero_more_;
          return;
        }
        settle_zero();
        zero_line_ = line;
        zero_kept_ = error(CheckKind::zero_byte, e.offset, page_no,
                           std::string(e.value ? "zero byte in a title" : "zero byte") +
                               ": the compile stops here" + tqc_said);
        if (zero_kept_) {
          zero_pending_ = true;
          zero_held_ = false;
          zero_order_ = page_found_.back().order;
          zero_more_ = 0;
        }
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
                          hex_byte((*window_)[e.other]) +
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

  // The error of the zero byte before is done with: another line has one.
  void settle_zero() {
    if (!zero_pending_) return;
    zero_pending_ = false;
    if (zero_held_) {
      finish_zero(held_[zero_index_].diagnostic);
      return;
    }
    for (Found& f : page_found_)
      if (f.order == zero_order_) finish_zero(f.diagnostic);
  }

  // Text after the byte that ended a title, on the same line.
  bool line_goes_on(std::size_t offset) {
    for (std::size_t next = offset + 1; next < window_->size(); ++next) {
      if (next >= window_->end() &&
          (!window_->cover(page_start_, next + tqc::SOURCE_BUFFER_SIZE) || !window_->holds(next)))
        return false;
      std::uint8_t b = (*window_)[next];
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
                    quoted_text(file_title_) + "\" (line " + std::to_string(file_title_line_) + ")");
      file_title_offset_ = d.offset;
      file_title_line_ = position_of(d.offset).line;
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
    const SourceOffsets& origin = page.origin;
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
    std::size_t position = 0;
    for (;;) {
      // A run of characters, a column each, in one step.
      if (position >= text.size()) {  // an operand took the page end: the end of the bytes
        end_line(text.size() - 1);
        break;
      }
      if (std::size_t run = characters_at(text, position); run > 0) {
        if (emphasis_ended_by_link) {
          warning(CheckKind::link_in_emphasis, emphasised_link, page_no,
                  "a link inside emphasis ends the emphasis: the text after the link shows plain; end the "
                  "emphasis before the link and start it again after it");
          emphasis_ended_by_link = false;
          emphasised_link = NO_OFFSET;
        }
        // The character that goes past the last column, when one does.
        if (wide_at == NO_OFFSET && width + static_cast<int>(run) > TEXT_COLS)
          wide_at = origin[position + static_cast<std::size_t>(TEXT_COLS - width)];
        width += static_cast<int>(run);
        position += run;
        continue;
      }
      // A code of one byte as it stands, anything else as the page text
      // reader reads it.
      PageItem item;
      if (std::uint8_t code = text[position];
          code >= PT_STYLE_FIRST || code == PT_LINE_END || code == PT_PAGE_END) {
        item.token = code >= PT_STYLE_FIRST ? PageToken::style_code
                     : code == PT_LINE_END  ? PageToken::line_end
                                            : PageToken::page_end;
        item.value = code;
        item.position = position;
        item.size = 1;
      } else {
        item = page_item_at(text, position);
      }
      position += item.size;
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

  // How many bytes from `position` on are characters (20h-FFh), sixteen at
  // a time where it can: the bulk of a page text.
  static std::size_t characters_at(const std::vector<std::uint8_t>& text, std::size_t position) {
    const std::uint8_t* p = text.data() + position;
    const std::size_t n = text.size() - position;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x1F);
    for (; i + 16 <= n; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      // Bytes 00h-1Fh: a byte at or below 1Fh as an unsigned byte.
      unsigned codes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v)));
      if (codes != 0) return i + static_cast<unsigned>(__builtin_ctz(codes));
    }
#endif
    while (i < n && p[i] >= 0x20) ++i;
    return i;
  }

  // Links a click misses: in columns a click does not reach, or on rows
  // below a line that takes more than one, so that the row a click lands
  // on belongs to a later line.
  void check_link_places(int page_no, const std::vector<std::pair<std::size_t, int>>& page_links,
                         const std::vector<int>& line_rows, const std::vector<std::size_t>& line_offsets) {
    if (page_links.empty()) return;
    // Of the lines before each line: the rows they take beyond one each,
    // summed, and the last of them that takes more than one.
    std::vector<int>& extra_before = extra_rows_before_;
    std::vector<int>& wide_before = wide_line_before_;
    extra_before.assign(1, 0);
    wide_before.assign(1, -1);
    for (std::size_t n = 0; n < line_rows.size(); ++n) {
      extra_before.push_back(extra_before.back() + std::max(0, line_rows[n] - 1));
      wide_before.push_back(line_rows[n] > 1 ? static_cast<int>(n) : wide_before.back());
    }
    for (auto [index, line] : page_links) {
      const LinkRef& link = links_[index];
      if (link.first < 0x20 && link.first != PT_GLYPH) continue;  // said as leading nowhere
      auto named = [&] { return "link \"" + shown(link_texts_[link.text]) + "\""; };
      if (link.first_cell > CLICK_COLS && link.first_cell <= TEXT_COLS)
        warning(CheckKind::link_not_clickable, link.offset, page_no,
                named() + " begins in column " + std::to_string(link.first_cell) +
                    ", where a click does not reach it (clicks reach column " + std::to_string(CLICK_COLS) +
                    "; Enter does); move it left or begin it on the next line");
      // The rows that lines above it, on show with it, take beyond one each.
      const int first_on_show = std::max(0, line - (ROWS_ON_SHOW - 1));
      const int nearest = wide_before[static_cast<std::size_t>(line)];
      if (nearest < first_on_show) continue;
      const int off = extra_before[static_cast<std::size_t>(line)] -
                      extra_before[static_cast<std::size_t>(first_on_show)];
      std::size_t wide_line = line_offsets[static_cast<std::size_t>(nearest)];
      warning(CheckKind::link_row_off, link.offset, page_no,
              named() + " shows " + (off == 1 ? std::string("a row") : std::to_string(off) + " rows") +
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
    std::string_view copied = compared_link_text(link_text_at(text, at + 1));
    // Links that follow each other often name the same page.
    if (links_.empty() || link_texts_[links_.back().text] != copied) {
      auto found = link_text_ids_.find(copied);
      if (found == link_text_ids_.end())
        found =
            link_text_ids_.emplace(std::string(copied), static_cast<std::uint32_t>(link_texts_.size())).first;
      if (found->second == link_texts_.size()) link_texts_.emplace_back(copied);
      link.text = found->second;
    } else {
      link.text = links_.back().text;
    }
    links_.push_back(link);
  }

  // The link text from `position` on as read_link_text reads it, with the
  // common text, plain characters up to the next style code, taken at once.
  std::string_view link_text_at(const std::vector<std::uint8_t>& text, std::size_t position) {
    std::size_t n = 0;
    const std::size_t most = std::min<std::size_t>(MAX_LINK_TEXT, text.size() - position);
    while (n < most && text[position + n] >= 0x20) ++n;
    if (n == MAX_LINK_TEXT ||
        (n < most && text[position + n] >= PT_STYLE_FIRST && text[position + n] <= PT_STYLE_LAST))
      return {reinterpret_cast<const char*>(text.data() + position), n};
    link_text_ = read_link_text(text, position);
    return link_text_.view();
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
      auto link_error = [&](std::string text) {
        const char* open_too = !unclosed ? ""
                               : link.page_end_unclosed
                                   ? "; it is never closed on its page, and its text runs to the page end"
                                   : "; it is not closed on its line, and a line end, which no title "
                                     "holds, is part of its text: close it on its line";
        error(CheckKind::link_no_page, link.offset, link.page, text + open_too);
      };
      if (link.first >= PT_STYLE_FIRST && link.first <= PT_STYLE_LAST) {
        warning(CheckKind::link_empty, link.offset, link.page,
                "link without text: there is nothing to click");
        continue;
      }
      const std::string& text = link_texts_[link.text];
      auto named = [&] { return "link \"" + shown(text) + "\""; };
      bool clickable = link.first >= 0x20 || link.first == PT_GLYPH;
      if (!clickable) {
        link_error(link.first == PT_SPACE_RUN
                       ? "link leads nowhere: the viewer finds no link whose text begins with "
                         "three blanks or more"
                       : "link leads nowhere: its text does not begin on its line");
        continue;
      }
      if (link.first_cell > TEXT_COLS) {
        link_error(named() + " cannot be followed: it begins past column " + std::to_string(TEXT_COLS) +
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
      link_error(named() + " leads to no page" + suggestion(text));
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

  // The page's title against those of the pages before it.
  void check_title(int n) {
    const PageRef& page = pages_[static_cast<std::size_t>(n)];
    if (page.title[0] == 0) return;
    auto [it, fresh] = first_with_title_.emplace(page.title, n);
    if (fresh) return;
    const PageRef& earlier = pages_[static_cast<std::size_t>(it->second)];
    std::size_t at = title_offset(page);
    if (!wants_late(CheckKind::duplicate_title, at, n)) return;
    late(CheckKind::duplicate_title, at, position_of(at), n, 1,
         "page " + std::to_string(n) + " has the same title \"" + quoted_text(page.title) + "\" as page " +
             std::to_string(it->second) + " (line " + std::to_string(earlier.title_line) +
             "): links lead to page " + std::to_string(it->second) + " only");
  }

  static bool is_c_identifier(const char* name) {
    if (*name == 0 || (*name >= '0' && *name <= '9')) return false;
    for (const char* c = name; *c; ++c) {
      bool ok = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_';
      if (!ok) return false;
    }
    return true;
  }

  void check_macro_name(int page_no) {
    const PageRef& page = pages_[static_cast<std::size_t>(page_no)];
    std::size_t n = static_cast<std::size_t>(page_no);
    char name[32];
    std::memcpy(name, page.title, sizeof name);
    tqc::title_to_identifier(name);
    if (name[0] == 0) {
      if (wants_late(CheckKind::macro_empty, page.start, page_no))
        late(CheckKind::macro_empty, page.start, position_of(page.start), page_no, 2,
             "page " + std::to_string(n) + " has no title: its #define in the header file has no name");
      return;
    }
    std::string quoted = quoted_text(name);
    std::size_t at = title_offset(page);
    if (!is_c_identifier(name) && wants_late(CheckKind::macro_not_identifier, at, page_no))
      late(CheckKind::macro_not_identifier, at, position_of(at), page_no, 2,
           "the macro name \"" + quoted + "\" of this title is not a C identifier");
    auto [it, fresh] = first_with_macro_.emplace(name, page_no);
    if (!fresh && wants_late(CheckKind::macro_duplicate, at, page_no)) {
      const PageRef& earlier = pages_[static_cast<std::size_t>(it->second)];
      late(CheckKind::macro_duplicate, at, position_of(at), page_no, 2,
           "the macro name \"" + quoted + "\" of page " + std::to_string(n) + " is also that of page " +
               std::to_string(it->second) + " \"" + quoted_text(earlier.title) + "\" (line " +
               std::to_string(earlier.title_line) + ")");
    }
  }

  void check_line_ends(const CarriageReturns& returns) {
    auto at = [&](std::size_t offset, SourcePosition passing) {
      return options_.position_of ? options_.position_of(offset) : passing;
    };
    if (returns.crlf > 0 && wants_late(CheckKind::crlf_line_ends, returns.first_crlf, -1))
      late(CheckKind::crlf_line_ends, returns.first_crlf, at(returns.first_crlf, returns.first_crlf_at), -1,
           3,
           "CR LF line ends (" + std::to_string(returns.crlf) +
               "): each of CR and LF ends a line, so the pages are double-spaced");
    if (returns.lone > 0 && wants_late(CheckKind::lone_cr_line_ends, returns.first_lone, -1))
      late(CheckKind::lone_cr_line_ends, returns.first_lone, at(returns.first_lone, returns.first_lone_at),
           -1, 4, "a carriage return ends a line here (" + std::to_string(returns.lone) + " in the source)");
  }

  std::span<const std::uint8_t> whole_;
  const tqsys::InputParts* parts_;
  SourceStream* stream_ = nullptr;
  const SourcePages* known_ = nullptr;  // the pages, when the first pass is not made
  const CheckOptions& options_;
  const DiagnosticSink& sink_;
  std::string error_;
  std::optional<SourceWindow> window_;  // of the second pass
  std::size_t page_start_ = 0;          // of the page it reads
  PageScanner scanner_;
  // What is found and not yet handed on: of the page being checked, of the
  // whole source in source order, and what is held back.
  std::vector<Found> page_found_;
  std::multimap<std::size_t, Found> late_found_;  // by offset
  std::vector<Held> held_;
  bool holding_ = false;
  bool late_held_ = false;
  std::size_t found_order_ = 0;
  // Which of the later warnings would be kept, and how many were taken.
  DiagnosticBudget late_budget_;
  std::array<std::size_t, CHECK_KIND_COUNT> late_taken_{};
  bool utf16_ = false;
  // The UTF-8 runs: those that reach into the page being read, the one
  // being read, its text while it is to be said, and the bytes of a part
  // left for the next.
  std::deque<std::pair<std::size_t, std::size_t>> utf8_spans_;
  Utf8Run run_{};
  bool run_open_ = false;
  bool run_keep_ = false;
  std::string run_text_;
  SourcePosition run_position_;
  std::vector<std::uint8_t> carry_, joined_;
  std::vector<PageRef> pages_;
  std::vector<std::size_t> page_ends_;  // of the first pass
  std::map<std::string, int> first_with_title_;
  std::map<std::string, int> first_with_macro_;
  // The links of the page being checked, and their texts, each once.
  std::vector<LinkRef> links_;
  std::vector<std::string> link_texts_;
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> link_text_ids_;
  LinkText link_text_;                                     // a link text read item by item
  std::vector<int> extra_rows_before_, wide_line_before_;  // of check_link_places
  // Of the first pass: each page's title, and the first page of each title
  // as the viewer searches them, as it stands and folded.
  std::vector<std::string> titles_;
  std::unordered_map<std::string, int> page_titled_;
  std::unordered_map<std::string, int> page_folded_;
  std::unordered_set<std::string> repeated_titles_;  // of the pages known beforehand
  char file_title_[25] = {};
  std::size_t file_title_offset_ = NO_OFFSET;
  std::size_t file_title_line_ = 0;
  // The last zero byte's line, whether its error was kept, and while more
  // on its line may follow, which it is and how many followed.
  std::size_t zero_line_ = 0;
  bool zero_kept_ = false;
  bool zero_pending_ = false;
  bool zero_held_ = false;
  std::size_t zero_order_ = 0, zero_index_ = 0, zero_more_ = 0;
};

}  // namespace

std::vector<Diagnostic> check_source(std::span<const std::uint8_t> source, const CheckOptions& options) {
  std::vector<Diagnostic> found;
  DiagnosticSink sink = [&](const Diagnostic& d) { found.push_back(d); };
  Checker(source, nullptr, options, sink).run();
  return found;
}

bool check_source_stream(SourceStream& source, const SourcePages& pages, const CheckOptions& options,
                         const DiagnosticSink& sink, std::string* error) {
  Checker checker(source, pages, options, sink);
  if (checker.run()) return true;
  *error = checker.error();
  return false;
}

bool check_source_parts(const tqsys::InputParts& source, const CheckOptions& options,
                        const DiagnosticSink& sink, std::string* error) {
  Checker checker({}, &source, options, sink);
  if (checker.run()) return true;
  *error = checker.error();
  return false;
}

}  // namespace tqtool
