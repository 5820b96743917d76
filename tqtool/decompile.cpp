// tqtool decompile [--text] [-o OUT] FILE.hlp: the help source of a help file,
// or its help text.
#include "tqtool/decompile.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
#include <emmintrin.h>
#endif

#include "compiler/compile_driver.h"
#include "compiler/page_walk.h"
#include "format/help_file_reader.h"
#include "format/page_text_reader.h"
#include "format/source_markup.h"
#include "tqtool/command_line.h"
#include "tqtool/growing_buffer.h"
#include "tqtool/help_file_parts.h"
#include "tqtool/help_text.h"
#include "tqtool/page_pieces.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

// The hyphen code that writes nothing and makes no length test: it parts
// blanks that must not make one run.
constexpr char NOTHING = static_cast<char>(SRC_HYPHEN_NOTHING);

// Page text bytes that start plain text: those that a source holds as they
// are (the line end, and 20h-7Eh but the blank and the backslash) and the
// style codes, which are their marks.
constexpr bool starts_plain(std::uint8_t b) {
  return b == PT_LINE_END || (b > ' ' && b < 0x7F && b != SRC_DIRECTIVE) ||
         (b >= PT_LINK1_ON && b <= PT_EMPH_OFF);
}

// The source of plain text: the byte itself but for a style code.
constexpr std::uint8_t plain_source_byte(std::uint8_t b) {
  return b >= PT_LINK1_ON && b <= PT_EMPH_OFF ? style_mark_of_code(b) : b;
}

// Whether the byte at i goes on plain text that is already begun: a byte
// that starts it, or a blank that is no third blank in a row (those are
// kept apart).
inline bool goes_on_plain(std::span<const std::uint8_t> text, std::size_t i) {
  std::uint8_t b = text[i];
  if (b != ' ') return starts_plain(b);
  return !(i + 2 < text.size() && text[i + 1] == ' ' && text[i + 2] == ' ');
}

// The source, built page by page and fragment by fragment onto the end of
// one buffer. Blanks of the source make runs, so blanks that must stay
// apart are kept apart by a byte that gives nothing.
class PageSource {
 public:
  explicit PageSource(GrowingBuffer& text) : text_(text) {}
  void literal_blank() {
    if (run_blanks_ || literal_blanks_ == 2) separate();
    text_.put(' ');
    ++literal_blanks_;
  }
  void run(unsigned count) {
    if (run_blanks_ || literal_blanks_) separate();
    text_.append_blanks(count);
    run_blanks_ = true;
  }
  void other(std::string_view bytes) {
    text_.append(bytes);
    literal_blanks_ = 0;
    run_blanks_ = false;
  }
  void other(char byte) {
    text_.put(byte);
    literal_blanks_ = 0;
    run_blanks_ = false;
  }
  // E1h c E1h: the character c, whatever the compiler would take it for.
  void escaped(std::uint8_t c) {
    constexpr char literal = static_cast<char>(SRC_LITERAL);
    const char bytes[] = {literal, static_cast<char>(c), literal};
    other(std::string_view(bytes, sizeof bytes));
  }
  // Plain text from `position`, whose byte starts it: bytes that the source
  // holds as they are, style codes as their marks, and blanks but a third
  // one in a row, which is left to the caller; most of a page is such text.
  // Returns where it ends.
  std::size_t plain(std::span<const std::uint8_t> text, std::size_t position);
  // The next page starts here.
  void start_page() { page_start_ = text_.size(); }
  std::size_t page_size() const { return text_.size() - page_start_; }

 private:
  void separate() { other(NOTHING); }

  GrowingBuffer& text_;
  std::size_t page_start_ = 0;
  int literal_blanks_ = 0;
  bool run_blanks_ = false;
};

std::size_t PageSource::plain(std::span<const std::uint8_t> text, std::size_t position) {
  const std::uint8_t* p = text.data();
  std::size_t n = position;
  char* out = text_.room(text.size() - position + 16);
  char* o = out;
  bool ended = false;  // by a byte that does not go on
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
  // Sixteen bytes at a time, with the two after a block read for the blanks
  // at its end; the first byte that does not go on ends the text.
  const __m128i below = _mm_set1_epi8(0x1F), above = _mm_set1_epi8(0x7F);
  const __m128i backslash = _mm_set1_epi8(SRC_DIRECTIVE), blank = _mm_set1_epi8(' ');
  const __m128i line_end = _mm_set1_epi8(PT_LINE_END), link_first = _mm_set1_epi8(PT_LINK1_ON);
  const __m128i three = _mm_set1_epi8(3);
  const __m128i link_shift = _mm_set1_epi8(static_cast<char>(SRC_LINK1_ON - PT_LINK1_ON));
  const __m128i emph_on = _mm_set1_epi8(PT_EMPH_ON), emph_off = _mm_set1_epi8(PT_EMPH_OFF);
  const __m128i emph_on_mark = _mm_set1_epi8(static_cast<char>(SRC_EMPH_ON));
  const __m128i emph_off_mark = _mm_set1_epi8(static_cast<char>(SRC_EMPH_OFF));
  auto select = [](__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  };
  while (n + 18 <= text.size()) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n + 1));
    __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n + 2));
    __m128i third_blank = _mm_and_si128(
        _mm_cmpeq_epi8(v, blank), _mm_and_si128(_mm_cmpeq_epi8(next, blank), _mm_cmpeq_epi8(after, blank)));
    __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
    __m128i taken = _mm_andnot_si128(_mm_or_si128(third_blank, _mm_cmpeq_epi8(v, backslash)), printable);
    __m128i from_link = _mm_sub_epi8(v, link_first);
    __m128i link = _mm_cmpeq_epi8(_mm_min_epu8(from_link, three), from_link);  // 10h-13h
    __m128i on = _mm_cmpeq_epi8(v, emph_on), off = _mm_cmpeq_epi8(v, emph_off);
    taken = _mm_or_si128(_mm_or_si128(taken, _mm_cmpeq_epi8(v, line_end)),
                         _mm_or_si128(link, _mm_or_si128(on, off)));
    v = select(link, _mm_add_epi8(v, link_shift), v);
    v = select(on, emph_on_mark, select(off, emph_off_mark, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(taken)) ^ 0xFFFFu;
    if (stops != 0) {
      unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
      n += k;
      o += k;
      ended = true;
      break;
    }
    n += 16;
    o += 16;
  }
#endif
  if (!ended)
    for (; n < text.size() && goes_on_plain(text, n); ++n) *o++ = static_cast<char>(plain_source_byte(p[n]));
  text_.commit(static_cast<std::size_t>(o - out));
  // The blanks at its end count as the blanks before what follows; the text
  // begins with no blank, and holds no three in a row.
  literal_blanks_ = 0;
  while (literal_blanks_ < 2 && o - literal_blanks_ > out && o[-1 - literal_blanks_] == ' ')
    ++literal_blanks_;
  run_blanks_ = false;
  return n;
}

std::string escaped(std::uint8_t c) {
  constexpr char literal = static_cast<char>(SRC_LITERAL);
  return {literal, static_cast<char>(c), literal};
}

Decompiled refusal(std::optional<std::uint16_t> page, std::size_t offset, std::string reason) {
  Decompiled d;
  d.page = page;
  d.offset = offset;
  d.reason = std::move(reason);
  return d;
}

// "\$TITLE": a file title holds only 20h-7Eh, zero-padded.
std::optional<Decompiled> file_title_source(const HelpHeader& header, std::string* out) {
  std::string title = field_text(header.file_title);
  for (std::size_t i = title.size(); i < sizeof header.file_title; ++i)
    if (header.file_title[i] != 0)
      return refusal(std::nullopt, i, "the file title has bytes after its zero byte");
  for (std::size_t i = 0; i < title.size(); ++i) {
    auto c = static_cast<std::uint8_t>(title[i]);
    if (c < 0x20 || c > 0x7E)
      return refusal(std::nullopt, i,
                     "the file title holds " + hex_byte(c) + ", which tqc never puts in one");
  }
  if (!title.empty()) *out = std::string(FILE_TITLE_DIRECTIVE).append(title) + "\n";
  return std::nullopt;
}

// "\#TITLE": any byte of a page title can be written, below 20h (a zero
// byte too) and E1h itself through the literal escape.
std::string page_title_source(const PageEntry& entry) {
  std::size_t end = MAX_PAGE_TITLE;
  while (end > 0 && entry.title[end - 1] == 0) --end;
  if (end == 0) return "";
  std::string s = PAGE_TITLE_DIRECTIVE;
  for (std::size_t i = 0; i < end; ++i) {
    auto c = static_cast<std::uint8_t>(entry.title[i]);
    s += c < 0x20 || c == SRC_LITERAL ? escaped(c) : std::string(1, static_cast<char>(c));
  }
  return s + "\n";
}

// Makes the source of a help file's pages, a page at a time, from the file
// read a page at a time.
class SourceMaker {
 public:
  SourceMaker(HelpFileParts& file, const HelpFileLayout& layout, std::string file_title)
      : file_(file), layout_(layout), file_title_(std::move(file_title)) {}

  // Page n's text, valid until the next page is read.
  std::optional<std::span<const std::uint8_t>> text(std::size_t n) {
    return file_.page_text(layout_.index[n]);
  }
  // Adds the source of page n, whose text this is, to the end of `out`; a
  // refusal when no source gives the page.
  std::optional<Decompiled> page(std::size_t n, std::span<const std::uint8_t> text,
                                 GrowingBuffer& out) const {
    const PageEntry& entry = layout_.index[n];
    auto page = static_cast<std::uint16_t>(n);
    PageSource source(out);
    source.start_page();
    if (n == 0) source.other(file_title_);
    source.other(page_title_source(entry));
    std::size_t position = 0;
    for (;;) {
      if (position < text.size() && starts_plain(text[position])) position = source.plain(text, position);
      PageItem item = page_item_at(text, position);
      if (item.token == PageToken::page_end) break;
      position += item.size;
      std::size_t at = entry.offset + item.position;
      switch (item.token) {
        case PageToken::character:
          if (item.value == ' ')
            source.literal_blank();
          else if (item.value == SRC_DIRECTIVE)
            source.other(std::string_view("\\\\", 2));
          else if (item.value < 0x7F)
            source.other(static_cast<char>(item.value));
          else
            source.escaped(item.value);
          break;
        case PageToken::glyph:
          source.escaped(item.value);
          break;
        case PageToken::space_run:
          if (item.value < 3)
            return refusal(page, at,
                           "a run of " + std::to_string(item.value) +
                               " blanks: tqc writes fewer than three blanks as themselves");
          source.run(item.value);
          break;
        case PageToken::line_end:
          source.other('\n');
          break;
        case PageToken::style_code:
          source.other(static_cast<char>(style_mark_of_code(item.value)));
          break;
        case PageToken::page_end:
        case PageToken::other_code:
          break;  // found as problems above
      }
    }
    // The compile ends once fewer than five bytes follow a page, so a last
    // page needs five of its own.
    if (n > 0 && n + 1 == layout_.index.size())
      while (source.page_size() + 1 < tqc::END_SLACK) source.other(NOTHING);
    source.other('\f');
    return std::nullopt;
  }

 private:
  HelpFileParts& file_;
  const HelpFileLayout& layout_;
  std::string file_title_;
};

// Takes page n's text and its source, each page once and in turn; false to
// give the output up.
using PageSink =
    std::function<bool(std::size_t n, std::span<const std::uint8_t> text, std::string_view source)>;

// tqc's compile of the source as its pages are made, in the same pass, each
// page compiled checked against the file's own. A page is compiled once the
// load that tqc reads for it is known, which holds the rest of a short
// source (so the whole source must be made first), and of a long one, read
// in loads, a load from the page on: the source is kept from the page being
// compiled on, a load and a page at most.
class CompileCheck {
 public:
  explicit CompileCheck(const HelpFileLayout& layout) : layout_(layout), page_(tqc::PAGE_BUFFER_SIZE) {
    compiler_.page_buffer = page_.data();
    compiler_.file_title_dest = file_title_;
  }

  // Whether pages are still wanted: not once the compile stopped.
  bool wanted() const { return !stopped_; }
  // Where the source of the next page goes.
  GrowingBuffer& source() { return source_; }
  // The source of one page more was put into source(), and this is its text.
  void page_made(std::span<const std::uint8_t> text) {
    if (stopped_) return;
    std::vector<std::uint8_t> kept =
        free_texts_.empty() ? std::vector<std::uint8_t>() : std::move(free_texts_.back());
    if (!free_texts_.empty()) free_texts_.pop_back();
    kept.assign(text.begin(), text.end());
    kept_bytes_ += kept.size();
    texts_.push_back(std::move(kept));
    // The texts of a file that tqc writes are no longer than their sources,
    // so those kept, waiting for a load to be made, are about a load and a
    // page at most: more are of a page that holds codes that no source gives,
    // which the file's checks find, and the compile need not go on.
    if (kept_bytes_ > 2 * (tqc::CHUNKED_SOURCE_LENGTH + MAX_PAGE_TEXT)) return stop();
    compile(false);
  }
  // Every page is made: the compile goes to its end.
  void finish() { compile(true); }

  bool complete() const { return complete_ && compiled_pages_ == layout_.index.size(); }
  // The first page that compiles to another than the file's.
  const std::optional<std::size_t>& differs() const { return differs_; }
  std::string file_title() const {
    return std::string(file_title_, strnlen(file_title_, sizeof file_title_));
  }

 private:
  void compile(bool all_made) {
    while (!stopped_) {
      // Bytes from source_'s start on are those from base_ on.
      std::size_t made = base_ + source_.size();
      // Until the whole source is made, its length stands in for the whole:
      // it gives the same load and the same end to a page once it is long
      // enough to be read in loads and holds the page's load and the end's
      // slack after it.
      if (!all_made && !tqc::page_load_known(made, start_)) return;
      if (page_no_ >= MAX_HELP_PAGES) return stop();  // a page too many
      // The load is read where it is made, as tqc reads it where it was read
      // ahead, with a whole source buffer's room from it on.
      source_.room(tqc::SOURCE_BUFFER_SIZE);
      auto* load = reinterpret_cast<std::uint8_t*>(source_.data() + (start_ - base_));
      PageEntry entry{};
      std::size_t end = start_;
      if (tqc::compile_loaded_page(made, start_, compiler_, load, &entry, &end) != tqc::PAGE_COMPLETE)
        return stop();
      ++compiled_pages_;
      // Each page's source holds one page end, its last byte, so page n of
      // the compile is made of page n's source: its text is the first kept.
      if (page_no_ < layout_.index.size() && !differs_) {
        const PageEntry& file_entry = layout_.index[page_no_];
        bool same =
            !texts_.empty() &&
            std::string_view(entry.title, strnlen(entry.title, sizeof entry.title)) ==
                std::string_view(file_entry.title, strnlen(file_entry.title, sizeof file_entry.title)) &&
            std::equal(texts_.front().begin(), texts_.front().end(), page_.begin(),
                       page_.begin() + entry.length);
        if (!same) differs_ = page_no_;
      }
      if (!texts_.empty()) {
        kept_bytes_ -= texts_.front().size();
        free_texts_.push_back(std::move(texts_.front()));
        texts_.pop_front();
      }
      if (tqc::source_ends_at(made, end)) {
        complete_ = true;
        return stop();
      }
      start_ = end;
      ++page_no_;
      drop_compiled();
    }
  }
  void stop() {
    stopped_ = true;
    source_.clear();
    texts_.clear();
    free_texts_.clear();
    kept_bytes_ = 0;
  }
  // The source before the page to compile is no longer needed: taken away
  // from the front of the buffer now and then, a few bytes kept for many
  // dropped.
  void drop_compiled() {
    std::size_t dead = start_ - base_;
    if (dead < (std::size_t{1} << 20)) return;
    source_.drop_front(dead);
    base_ = start_;
  }

  const HelpFileLayout& layout_;
  std::vector<std::uint8_t> page_;
  char file_title_[sizeof HelpHeader::file_title] = {};
  tqc::PageCompiler<> compiler_;
  GrowingBuffer source_;
  std::size_t base_ = 0;   // the source offset of source_'s first byte
  std::size_t start_ = 0;  // of the page to compile
  unsigned page_no_ = 0;
  std::deque<std::vector<std::uint8_t>> texts_;  // of the pages made and not yet compiled
  std::vector<std::vector<std::uint8_t>> free_texts_;
  std::size_t kept_bytes_ = 0;  // in texts_
  std::size_t compiled_pages_ = 0;
  std::optional<std::size_t> differs_;
  bool stopped_ = false, complete_ = false;
};

// The source of a help file, checked against the file without being held
// whole: in one pass over the file, each page's source is made, measured
// and compiled as tqc compiles it, and the page is checked, and then (for
// standard output) written page by page again.
class Decompiler {
 public:
  explicit Decompiler(HelpFileParts& file) : file_(file) {}

  // Whether a source gives the file, and if not where and why. With a sink,
  // the pages whose sources the check makes in turn go to it as they are
  // made, and write() gives it the rest.
  Decompiled check(const PageSink* sink = nullptr) {
    // Each page's source is made as the page is checked, from the text read
    // for the check: what is made counts only for a file with no problems,
    // whose pages are all checked in turn.
    layout_ = read_help_layout(file_.head());
    std::string file_title;
    std::optional<Decompiled> title_refused = file_title_source(layout_.header, &file_title);
    maker_.emplace(file_, layout_, file_title);
    starts_.assign(1, 0);
    starts_.reserve(layout_.index.size() + 1);
    sunk_ = 0;
    std::optional<Decompiled> page_refused;  // the first page that no source gives
    CompileCheck compile(layout_);
    GrowingBuffer measured;  // the sources made once the compile has stopped
    bool sink_ok = true;
    // Only the first problem is told: a damaged file may have one at every
    // byte, so none is held, and no page is made after it.
    std::optional<HelpFileProblem> problem;
    find_help_file_problems(
        file_.head(), file_.size(),
        [&](const PageEntry& entry) {
          std::optional<std::span<const std::uint8_t>> text = file_.page_text(entry);
          std::size_t n = starts_.size() - 1;
          if (text && !problem && !page_refused && n < layout_.index.size()) {
            GrowingBuffer& into = compile.wanted() ? compile.source() : measured;
            measured.clear();
            std::size_t before = into.size();
            page_refused = maker_->page(n, *text, into);
            std::size_t size = into.size() - before;
            starts_.push_back(starts_.back() + size);
            if (!page_refused && compile.wanted()) {
              if (sink != nullptr && sink_ok && sunk_ == n) {
                sink_ok = (*sink)(n, *text, into.view().substr(before));
                if (sink_ok) ++sunk_;
              }
              compile.page_made(*text);
            }
          }
          return text;
        },
        [&](HelpFileProblem found) {
          if (!problem) problem = std::move(found);
        });
    if (!file_.error().empty()) return refusal(std::nullopt, 0, "it cannot be read");
    if (problem) {
      const HelpFileProblem& p = *problem;
      return refusal(p.page, p.offset, std::string(help_file_fault_name(p.fault)) + ": " + p.text);
    }
    if (title_refused) return *title_refused;
    if (page_refused) return *page_refused;
    if (starts_.size() != layout_.index.size() + 1) return refusal(std::nullopt, 0, "it cannot be read");

    // A long source is read in loads, and a page must fit one.
    if (starts_.back() >= tqc::CHUNKED_SOURCE_LENGTH) {
      for (std::size_t n = 0; n < layout_.index.size(); ++n)
        if (starts_[n + 1] - starts_[n] >= tqc::LOAD_LENGTH)
          return refusal(static_cast<std::uint16_t>(n), layout_.index[n].offset,
                         "its source would be " + std::to_string(starts_[n + 1] - starts_[n]) +
                             " bytes, more than tqc reads of a long source at once");
    }

    // What tqc makes of the source is checked against the file itself, each
    // page as it is compiled.
    compile.finish();
    if (!compile.complete()) return refusal(std::nullopt, 0, "the source made for it does not compile to it");
    if (compile.differs()) {
      std::size_t n = *compile.differs();
      return refusal(static_cast<std::uint16_t>(n), layout_.index[n].offset,
                     "the source made for this page does not compile to it");
    }
    if (compile.file_title() != field_text(layout_.header.file_title))
      return refusal(std::nullopt, 0, "the source made for it does not give its file title");
    checked_ = true;
    Decompiled d;
    d.reproducible = true;
    return d;
  }

  // After a check that found a source: gives the pages that the check did
  // not give to the sink already, a page at a time. false when the file
  // changed since it was checked (or cannot be read), or when the sink
  // returns false.
  bool write(const PageSink& sink) {
    if (!checked_) return false;
    GrowingBuffer page;
    for (std::size_t n = sunk_; n < layout_.index.size(); ++n) {
      std::optional<std::span<const std::uint8_t>> text = maker_->text(n);
      if (!text) return false;
      page.clear();
      // Each page as it was measured, or the file changed while it was read.
      if (maker_->page(n, *text, page) || page.size() != starts_[n + 1] - starts_[n]) {
        changed_ = true;
        return false;
      }
      if (!sink(n, *text, page.view())) return false;
    }
    return true;
  }
  bool changed() const { return changed_; }

 private:
  HelpFileParts& file_;
  HelpFileLayout layout_;
  std::optional<SourceMaker> maker_;
  std::vector<std::size_t> starts_;  // of each page's source, and the end of the last
  std::size_t sunk_ = 0;             // the pages that the check gave to its sink
  bool checked_ = false;
  bool changed_ = false;
};

ExitStatus run_decompile(Arguments args, ToolStreams streams) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(args, {{"--text"}, true}, &line, &error))
    return usage_error(streams, "decompile: " + error);
  if (line.operands.size() > 1) return usage_error(streams, "decompile takes one help file");
  const bool as_text = line.has("--text");
  const OutputChoice& output = line.output;
  std::string file = line.operands.empty() ? std::string() : std::string(line.operands.front());
  if (file.empty()) return usage_error(streams, "decompile needs a help file");
  tqsys::InputParts input;
  if (!open_named_input(file, InputKind::help_file, streams, &input)) return ExitStatus::usage_error;
  HelpFileParts parts(input);
  auto cannot_read = [&] { return report_unreadable(streams, file, parts.error()); };
  if (!parts.read_index()) return cannot_read();
  Decompiler decompiler(parts);
  auto changed = [&] { return report_unreadable(streams, file, CHANGED_WHILE_READ); };
  // Why no source gives the file; nothing when it cannot be read, which is
  // said on its own.
  auto refused = [&](const Decompiled& d) {
    if (!parts.error().empty() || decompiler.changed()) return;
    streams.err << "tqtool: " << file << ": ";
    if (d.page) streams.err << "page " << *d.page << ", ";
    streams.err << "offset " << d.offset << ": no source gives this file: " << d.reason << '\n';
  };
  // The output: the source a page at a time, or the help text of the file's
  // own pages (which the source reproduces exactly) in pieces of about 64 KiB.
  std::string piece;
  std::optional<HelpTextWriter> writer;
  if (as_text) writer.emplace(piece, field_text(read_help_header(parts.head()).file_title));
  std::ostream* out = nullptr;
  const PageSink sink = [&](std::size_t n, std::span<const std::uint8_t> text, std::string_view source) {
    if (!writer) {  // a page's source is already one piece
      out->write(source.data(), static_cast<std::streamsize>(source.size()));
      return true;
    }
    writer->page(field_text(read_page_entry(parts.head(), n).title), text);
    if (piece.size() >= std::size_t{64} << 10) {  // kept small, so that it stays in the cache
      *out << piece;
      piece.clear();
    }
    return true;
  };
  ExitStatus status;
  if (!output.to_standard_output()) {
    // A file is written as the check makes the pages, and given up when the
    // check refuses the file: no pass over the file just to write it.
    status = write_tool_output_by(streams, output, file, [&](std::ostream& stream) {
      out = &stream;
      Decompiled d = decompiler.check(&sink);
      if (!d.reproducible) {
        refused(d);
        return false;
      }
      bool written = decompiler.write(sink);
      *out << piece;
      return written;
    });
  } else {
    // Standard output is written only once the whole file is checked.
    Decompiled d = decompiler.check();
    if (!parts.error().empty()) return cannot_read();
    if (decompiler.changed()) return changed();
    if (!d.reproducible) {
      refused(d);
      return ExitStatus::found_errors;
    }
    status = write_tool_output_by(streams, output, file, [&](std::ostream& stream) {
      out = &stream;
      bool written = decompiler.write(sink);
      *out << piece;
      return written;
    });
  }
  if (!parts.error().empty()) return cannot_read();
  if (decompiler.changed()) return changed();
  return status;
}

}  // namespace

Decompiled decompile_help_file(std::span<const std::uint8_t> file) {
  HelpFileParts parts(file);
  Decompiler decompiler(parts);
  Decompiled d = decompiler.check();
  if (d.reproducible)
    decompiler.write([&d](std::size_t, std::span<const std::uint8_t>, std::string_view page) {
      d.source += page;
      return true;
    });
  return d;
}

const Subcommand decompile_subcommand = {
    "decompile",
    "write the help source that tqc compiles to a help file",
    "usage: tqtool decompile [--text] [-o OUT [--force]] FILE.hlp\n"
    "\n"
    "Writes a help source that tqc compiles to a help file equal to FILE.hlp\n"
    "byte for byte: the file title and each page's title as directives, links\n"
    "and emphasis as the word processor's marks (92h/93h, 94h/95h, 9Dh/9Ch),\n"
    "characters from 7Fh up and glyphs as E1h escapes, and ACh (which tqc\n"
    "drops) where blanks must stay apart. The source goes to OUT (a file is\n"
    "written whole or not at all; a device or named pipe is written into), or\n"
    "with no -o or -o - to standard output.\n"
    "\n"
    "With --text it writes help text instead (UTF-8, see 'tqtool help src'),\n"
    "which tqtool src turns into a source of the same help file.\n"
    "\n"
    "A help file that no source can give (damaged, or made by hand) gets the\n"
    "page and the file offset that cannot be reproduced, and nothing is written.\n"
    "\n"
    "Exit status: 0 written, 1 no source gives the file, 2 a usage error or a\n"
    "file that cannot be read or written.\n",
    run_decompile,
};

}  // namespace tqtool
