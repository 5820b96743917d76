// Help text to help source.
//
// Every character becomes the bytes that make the compiler show it: plain
// ASCII as itself, a backslash as \\, anything else through the literal
// escape E1h c E1h, so that no byte of the source is taken as markup or
// dropped. The markup becomes the word processor's marks, a \page line or a
// form feed the form feed, a line end a line feed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compiler/compile_driver.h"
#include "format/cp437.h"
#include "format/source_markup.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/help_text_fill.h"
#include "tqtool/help_text_glyphs.h"
#include "tqtool/help_text_lines.h"
#include "tqtool/help_text_pages.h"

namespace tqtool {

namespace {

constexpr std::uint8_t SRC_RUN_BREAK =
    0x09;  // dropped by the compiler: blanks on both sides make separate runs

std::string contents_too_long(std::size_t page) {
  return "the contents make page " + std::to_string(page) + " too long: tqc compiles a page of up to " +
         std::to_string(MAX_PAGE_TEXT) + " bytes";
}

// A \contents range: pages FIRST to LAST, both counted from 0 as tqc
// numbers them.
struct PageRange {
  std::size_t first = 0;
  std::size_t last = SIZE_MAX;
};

// "", "N", "N-", "N-M" or "-M", blanks beside it allowed.
std::optional<PageRange> page_range(std::span<const TextChar> chars) {
  std::size_t i = 0, end = chars.size();
  while (i < end && is_blank_char(chars[i])) ++i;
  while (end > i && is_blank_char(chars[end - 1])) --end;
  auto number = [&](std::optional<std::size_t>* n) {
    std::size_t value = 0, digits = 0;
    for (; i < end && chars[i].valid && chars[i].code_point >= '0' && chars[i].code_point <= '9';
         ++i, ++digits) {
      if (digits == 6) return false;  // no help file holds that many pages
      value = value * 10 + (chars[i].code_point - '0');
    }
    if (digits > 0) *n = value;
    return true;
  };
  std::optional<std::size_t> first, last;
  if (!number(&first)) return std::nullopt;
  bool dash = i < end && is_text_char(chars[i], '-');
  if (dash) {
    ++i;
    if (!number(&last)) return std::nullopt;
  }
  if (i != end || (dash && !first && !last)) return std::nullopt;
  PageRange range;
  if (first) range.first = *first;
  if (last) range.last = *last;
  if (first && !dash) range.last = *first;
  if (range.first > range.last) return std::nullopt;
  return range;
}

// A language tag: letters, then parts of letters and digits after hyphens.
bool is_language_tag(std::u32string_view tag) {
  if (tag.empty() || tag.size() > 35) return false;
  std::size_t part = 0;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    char32_t c = tag[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    if (c == '-') {
      if (part == 0 || i + 1 == tag.size()) return false;
      part = 0;
    } else if (letter || (digit && i > part)) {
      if (++part > 8) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The help text of a link to a page title (PC characters): marks and the
// backslash escaped, FFh by its number, and blanks kept apart.
std::vector<TextChar> link_to_title(std::string_view title, TextPosition at) {
  std::vector<TextChar> chars;
  auto put = [&](char32_t c) { chars.push_back({c, true, at}); };
  put('[');
  put('[');
  char before = 0;
  for (char byte : title) {
    std::uint8_t ch = static_cast<std::uint8_t>(byte);
    // Blanks stay single blanks, not a run, which no link's text matches.
    if (byte == ' ' && before == ' ') {
      put('\\');
      put('&');
    }
    before = byte;
    if (std::string_view("\\[]{}*").find(byte) != std::string_view::npos) {
      put('\\');
      put(ch);
    } else if (ch == 0xFF) {
      for (char32_t c : std::u32string_view(U"\\(FFh)")) put(c);
    } else {
      put(ch >= 0x20 && ch < 0x7F ? ch : cp437_code_point(ch));
    }
  }
  put(']');
  put(']');
  return chars;
}

// A name as a message shows it: ASCII, anything else as '?'.
std::string utf8_of_name(const std::u32string& name) {
  std::string s;
  for (char32_t c : name) {
    int ch = pc_character_of(c);
    s += ch >= 0x20 && ch < 0x7F ? std::string(1, static_cast<char>(ch)) : "?";
  }
  return s;
}

// The bytes that stand for themselves: printable ASCII but the backslash
// and the marks.
constexpr std::array<bool, 0x100> PLAIN_BYTE = [] {
  std::array<bool, 0x100> plain{};
  for (int ch = 0x20; ch < 0x7F; ++ch) plain[ch] = true;
  for (char ch : std::string_view("\\[]{}*")) plain[static_cast<unsigned char>(ch)] = false;
  return plain;
}();

// A character of page text that gives its own byte of the source, whatever
// stands around it: printable ASCII but the backslash and the marks.
bool is_plain(const TextChar& c) { return c.valid && c.code_point < 0x80 && PLAIN_BYTE[c.code_point]; }

// The bytes of a line that, with the line ends, need no reading as UTF-8
// and no directive look: printable ASCII and tabs but the backslash. Such
// a line's characters are its bytes, the column of each one more than its
// offset, and it is no directive.
constexpr std::array<bool, 0x100> SIMPLE_BYTE = [] {
  std::array<bool, 0x100> simple{};
  for (int ch = 0x20; ch < 0x7F; ++ch) simple[ch] = true;
  simple['\\'] = false;
  simple['\t'] = true;
  return simple;
}();

// The lines of plain bytes (PLAIN_BYTE) at the start of some bytes, each
// with its line feed: lines that give the source as they stand, line feeds
// and all.
struct PlainLines {
  std::size_t length = 0;  // up to and with the last of their line feeds
  std::size_t lines = 0;
  std::size_t last_start = 0;  // of the last line
};

// No more than `longest` bytes are looked at.
PlainLines plain_lines(std::string_view bytes, std::size_t longest) {
  const char* p = bytes.data();
  std::size_t n = std::min(bytes.size(), longest), i = 0;
  PlainLines found;
  auto line_feed_at = [&](std::size_t at) {
    ++found.lines;
    found.length = at + 1;
  };
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1F), above = _mm_set1_epi8(0x7F), line_feed = _mm_set1_epi8('\n');
  const __m128i marks[] = {_mm_set1_epi8('\\'), _mm_set1_epi8('['), _mm_set1_epi8(']'),
                           _mm_set1_epi8('{'),  _mm_set1_epi8('}'), _mm_set1_epi8('*')};
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Bytes from 80h on are negative, below 20h as well as they.
    __m128i ok = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
    __m128i mark = _mm_setzero_si128();
    for (const __m128i& m : marks) mark = _mm_or_si128(mark, _mm_cmpeq_epi8(v, m));
    __m128i feeds = _mm_cmpeq_epi8(v, line_feed);
    ok = _mm_or_si128(_mm_andnot_si128(mark, ok), feeds);
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(ok));
    unsigned feed_bits = static_cast<unsigned>(_mm_movemask_epi8(feeds));
    if (bits != 0xFFFF) {
      // Only the line feeds before the first byte that is not plain.
      unsigned good = static_cast<unsigned>(__builtin_ctz(~bits));
      feed_bits &= (1u << good) - 1;
      n = i + good;
    }
    if (feed_bits != 0) {
      found.lines += static_cast<std::size_t>(__builtin_popcount(feed_bits)) - 1;
      line_feed_at(i + static_cast<std::size_t>(31 - __builtin_clz(feed_bits)));
    }
    if (bits != 0xFFFF) {
      i = n;
      break;
    }
  }
#endif
  for (; i < n && (PLAIN_BYTE[static_cast<unsigned char>(p[i])] || p[i] == '\n'); ++i)
    if (p[i] == '\n') line_feed_at(i);
  if (found.length > 0) {
    const void* before = memrchr(p, '\n', found.length - 1);
    found.last_start =
        before == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(before) - p) + 1;
  }
  return found;
}

// How many bytes from the start are plain (PLAIN_BYTE), or with `simple`
// SIMPLE_BYTE: sixteen at a time where the processor can.
std::size_t leading_bytes(std::string_view bytes, bool simple) {
  const char* p = bytes.data();
  std::size_t n = bytes.size(), i = 0;
  const std::array<bool, 0x100>& table = simple ? SIMPLE_BYTE : PLAIN_BYTE;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1F), above = _mm_set1_epi8(0x7F), tab = _mm_set1_epi8('\t');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i marks[] = {_mm_set1_epi8('['), _mm_set1_epi8(']'), _mm_set1_epi8('{'), _mm_set1_epi8('}'),
                           _mm_set1_epi8('*')};
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i ok = _mm_andnot_si128(_mm_cmpeq_epi8(v, backslash),
                                  _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above)));
    if (simple) {
      ok = _mm_or_si128(ok, _mm_cmpeq_epi8(v, tab));
    } else {
      for (const __m128i& m : marks) ok = _mm_andnot_si128(_mm_cmpeq_epi8(v, m), ok);
    }
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(ok));
    if (bits != 0xFFFF) return i + static_cast<std::size_t>(__builtin_ctz(~bits));
  }
#endif
  while (i < n && table[static_cast<unsigned char>(p[i])]) ++i;
  return i;
}

// A line of SIMPLE_BYTE bytes as content_line reads its characters.
struct AsciiLine {
  std::string_view bytes;
  std::uint32_t number;
  std::size_t size() const { return bytes.size(); }
  TextChar operator[](std::size_t i) const {
    return {static_cast<unsigned char>(bytes[i]), true, {number, static_cast<std::uint32_t>(i + 1)}};
  }
};

struct Converter {
  SourceFromText out;
  bool keep_origin = true;
  DiagnosticBudget* budget = nullptr;
  bool page_open = false;  // bytes of a page not yet ended stand in the source
  // A line end not yet written: a \page line after it takes its place.
  std::optional<TextPosition> pending_end;
  std::size_t page_start = 0;       // source offset where the current page begins
  std::size_t last_page_start = 0;  // where the page ended last begins
  std::size_t pages_ended = 0;
  int column = 0;  // of the page line, for tabs
  std::optional<TextPosition> link1, link2, emph;
  // Filling, and the lines of the paragraph being filled.
  bool fill = false;
  std::optional<TextPosition> verbatim;  // where the verbatim lines begin
  std::vector<TextLine> paragraph;
  bool after_blank = false;  // the line before was blank
  bool kept_block = false;   // an indented block is being kept as written
  // The page titles (PC characters) that \contents lists, from a first
  // conversion, and each \contents line by its page.
  const std::vector<std::string>* titles = nullptr;
  struct Contents {
    std::size_t page;
    TextPosition at;
  };
  std::vector<Contents> contents;
  std::size_t contents_bytes = 0;  // of the page text that the current page's lists take at least
  std::optional<TextPosition> lang_at;
  // Streaming: the source before out.source went to `sink`, and with
  // keep_origin the origins of all but the last runs to `origin_sink`.
  const std::function<void(std::string_view)>* sink = nullptr;
  const OriginSink* origin_sink = nullptr;
  std::size_t flushed = 0;
  // The lines: the part of a line that a part of the text ended in, its
  // number, and whether a line feed after a carriage return is to be
  // skipped (a CR LF cut between parts).
  std::string partial;
  std::uint32_t line_number = 1;
  bool skip_line_feed = false;
  bool stopped = false;  // by the budget
  TextPosition last_end;
  // Reused, so that they keep their room: a line's bytes with its line
  // end, and its characters.
  std::string line_bytes;
  TextLine line_chars;

  // Streaming: each diagnostic kept goes to `passed` as it is found, but
  // with hold_until_error those found before the first error are held in
  // out.diagnostics until it comes. A first reading forgets them, and
  // neither lists the unclosed marks.
  const std::function<void(const TextDiagnostic&)>* passed = nullptr;
  bool hold_until_error = false;
  bool forget_diagnostics = false;
  bool list_unclosed = true;

  std::size_t made() const { return flushed + out.source.size(); }

  void emit(char b, TextPosition at) {
    out.source += b;
    if (keep_origin) out.origin.push_back(at);
  }
  void emit(std::uint8_t b, TextPosition at) { emit(static_cast<char>(b), at); }
  // E1h c E1h: the character c, whatever the compiler would take it for.
  void emit_literal(std::uint8_t c, TextPosition at) {
    emit(SRC_LITERAL, at);
    emit(c, at);
    emit(SRC_LITERAL, at);
  }
  void diagnose(TextPosition at, TextSeverity severity, CheckKind kind, std::string message) {
    if (severity == TextSeverity::error) ++out.errors;
    if (kind == CheckKind::text_mark_not_closed && list_unclosed) {
      out.unclosed_mark_lines.push_back(at.line);
      out.unclosed_marks.push_back(at);
    }
    if (budget != nullptr &&
        !budget->take(severity == TextSeverity::error ? Severity::error : Severity::warning, kind))
      return;
    if (forget_diagnostics) return;
    out.diagnostics.push_back({at, severity, std::move(message), kind});
    if (passed != nullptr && !(hold_until_error && !out.has_errors())) pass_diagnostics();
  }
  void pass_diagnostics() {
    for (const TextDiagnostic& d : out.diagnostics) (*passed)(d);
    out.diagnostics.clear();
  }

  void line_end(TextPosition at) {
    emit(SRC_LINE_FEED, at);
    column = 0;
  }
  void page_end(TextPosition at) {
    emit(SRC_FORM_FEED, at);
    column = 0;
    page_open = false;
    last_page_start = page_start;
    page_start = made();
    ++pages_ended;
    contents_bytes = 0;
  }

  // A PC character in the page text.
  void pc_character(std::uint8_t ch, TextPosition at) {
    if (ch == SRC_DIRECTIVE) {
      emit(SRC_DIRECTIVE, at);
      emit(SRC_DIRECTIVE, at);
    } else if (ch >= 0x20 && ch < 0x7F) {
      emit(ch, at);
    } else {
      emit_literal(ch, at);
    }
    ++column;
  }

  // The PC character for a character of the text, or -1 after a diagnostic;
  // a typographic character gives its ASCII stand-in in `stand_in`.
  int character_of(const TextChar& c, std::string_view* stand_in) {
    if (!c.valid) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(c.code_point));
      diagnose(c.at, TextSeverity::error, CheckKind::text_not_utf8,
               std::string("byte ") + byte + "h is not UTF-8");
      return -1;
    }
    std::string_view ascii = ascii_stand_in(c.code_point);
    if (!ascii.empty()) {
      diagnose(c.at, TextSeverity::warning,
               c.code_point == 0xA0 ? CheckKind::text_nbsp : CheckKind::text_typography,
               describe_character(c.code_point) + " is written as '" + std::string(ascii) + "'");
      *stand_in = ascii;
      return -1;
    }
    int ch = pc_character_of(c.code_point);
    if (ch < 0)
      diagnose(c.at, TextSeverity::error, CheckKind::text_no_glyph,
               describe_character(c.code_point) + " has no glyph in the PC character set");
    return ch;
  }

  void text_character(const TextChar& c) {
    if (c.code_point == '\t' && c.valid) {
      do {
        emit(' ', c.at);
        ++column;
      } while (column % TAB_STOP != 0);
      return;
    }
    std::string_view stand_in;
    int ch = character_of(c, &stand_in);
    if (ch >= 0) pc_character(static_cast<std::uint8_t>(ch), c.at);
    for (char a : stand_in) pc_character(static_cast<std::uint8_t>(a), c.at);
  }

  void close_line_markup() {
    if (link1)
      diagnose(*link1, TextSeverity::error, CheckKind::text_mark_not_closed,
               "'[[' is not closed on its line");
    if (link2)
      diagnose(*link2, TextSeverity::error, CheckKind::text_mark_not_closed,
               "'{{' is not closed on its line");
    if (emph)
      diagnose(*emph, TextSeverity::error, CheckKind::text_mark_not_closed, "'**' is not closed on its line");
    link1.reset();
    link2.reset();
    emph.reset();
  }

  // A \# or \$ directive from chars[from] (the backslash) to the end of the
  // line or a form feed; returns where it stopped.
  std::size_t title(const TextLine& line, std::size_t from, bool file_title) {
    const auto& chars = line.chars;
    emit(SRC_DIRECTIVE, chars[from].at);
    emit(file_title ? SRC_FILE_TITLE : SRC_PAGE_TITLE, chars[from].at);
    std::size_t i = from + 2;
    int title_column = 0;
    auto put = [&](std::uint8_t ch, TextPosition at) {
      if (ch >= 0x20 && ch < 0x7F) {
        emit(ch, at);
      } else if (file_title) {
        return;
      } else {
        emit_literal(ch, at);
      }
      ++title_column;
    };
    for (; i < chars.size(); ++i) {
      const TextChar& c = chars[i];
      if (c.valid && c.code_point == '\f') break;
      if (c.valid && c.code_point == '\t') {
        do put(' ', c.at);
        while (title_column % TAB_STOP != 0);
        continue;
      }
      // A page title may hold any PC character, also FFh, by its number.
      if (!file_title && c.code_point == '\\' && i + 1 < chars.size() && chars[i + 1].code_point == '(') {
        EscapeName name = escape_name(chars, i);
        NamedEscape e = named_escape(name.name);
        if (name.closed && e.known && !e.is_mark) {
          if (e.ch == 0)  // it would end the title there
            diagnose(c.at, TextSeverity::error, CheckKind::text_title_character,
                     "'\\(00h)' cannot stand in a page title");
          else
            put(e.ch, c.at);
          i = name.close;
          continue;
        }
      }
      std::string_view stand_in;
      int ch = character_of(c, &stand_in);
      if (ch >= 0) {
        if (file_title && (ch < 0x20 || ch >= 0x7F)) {
          diagnose(
              c.at, TextSeverity::error, CheckKind::text_title_character,
              describe_character(c.code_point) + " cannot stand in the file title, which holds ASCII only");
          continue;
        }
        put(static_cast<std::uint8_t>(ch), c.at);
      }
      for (char a : stand_in) put(static_cast<std::uint8_t>(a), c.at);
    }
    emit(SRC_LINE_FEED, i < chars.size() ? chars[i].at : line.end);
    return i;
  }

  // A \(…) escape at chars[i]; returns the index after it.
  std::size_t named(const TextLine& line, std::size_t i) {
    const auto& chars = line.chars;
    EscapeName name = escape_name(chars, i);
    if (!name.closed) {
      diagnose(chars[i].at, TextSeverity::error, CheckKind::text_escape, "'\\(' is not closed with ')'");
      return i + 2;
    }
    NamedEscape e = named_escape(name.name);
    if (!e.known) {
      diagnose(chars[i].at, TextSeverity::error, CheckKind::text_escape,
               "unknown escape '\\(" + utf8_of_name(name.name) + ")'");
    } else if (e.is_mark) {
      emit(e.mark, chars[i].at);
    } else if (e.ch == ' ') {
      emit(' ', chars[i].at);
      ++column;
    } else if (e.ch < 0x20) {
      emit_literal(e.ch, chars[i].at);
      ++column;
    } else {
      pc_character(e.ch, chars[i].at);
    }
    return name.close + 1;
  }

  void mark(std::optional<TextPosition>& open, std::uint8_t on, std::uint8_t off, TextPosition at,
            const char* opening, const char* closing, bool closes) {
    if (!closes) {
      if (open) {
        diagnose(at, TextSeverity::error, CheckKind::text_mark_misplaced,
                 std::string("'") + opening + "' inside a link");
        return;
      }
      emit(on, at);
      open = at;
    } else {
      if (!open) {
        diagnose(at, TextSeverity::error, CheckKind::text_mark_misplaced,
                 std::string("'") + closing + "' closes no link");
        return;
      }
      emit(off, at);
      open.reset();
    }
  }

  // A line of page text; false when a directive took its line end. Its
  // characters are a TextLine's, or the bytes of an AsciiLine, which holds
  // no backslash and no form feed.
  template <class Line>
  bool content_line(const Line& line) {
    constexpr bool ascii = std::is_same_v<Line, AsciiLine>;
    const auto& chars = [&]() -> const auto& {
      if constexpr (ascii)
        return line;
      else
        return line.chars;
    }
    ();
    auto is = [&](std::size_t i, char32_t c) {
      if constexpr (ascii)
        return i < line.bytes.size() && static_cast<unsigned char>(line.bytes[i]) == c;
      else
        return i < chars.size() && chars[i].valid && chars[i].code_point == c;
    };
    std::size_t i = 0;
    while (i < chars.size()) {
      const TextChar c = chars[i];
      if (is_plain(c)) {
        // Characters that stand for themselves, in one piece: most of a line.
        std::size_t end = i;
        if constexpr (ascii) {
          end += leading_bytes(line.bytes.substr(i), false);
          out.source.append(line.bytes.substr(i, end - i));
        } else {
          while (end < chars.size() && is_plain(chars[end])) ++end;
          std::size_t at = out.source.size();
          out.source.resize(at + (end - i));
          for (std::size_t k = i; k < end; ++k) out.source[at++] = static_cast<char>(chars[k].code_point);
        }
        if (keep_origin) {
          if constexpr (ascii)
            out.origin.push_run({line.number, static_cast<std::uint32_t>(i + 1)}, end - i);
          else
            for (std::size_t k = i; k < end; ++k) out.origin.push_back(chars[k].at);
        }
        column += static_cast<int>(end - i);
        page_open = true;
        i = end;
        continue;
      }
      if (c.valid && c.code_point == '\f') {
        close_line_markup();
        page_end(c.at);
        ++i;
        continue;
      }
      page_open = true;
      if constexpr (!ascii) {
        if (is(i, '\\')) {
          if (is(i + 1, '#') || is(i + 1, '$')) {
            std::size_t stop = title(line, i, is(i + 1, '$'));
            if (stop == chars.size()) {
              close_line_markup();
              return false;
            }
            i = stop;
            continue;
          }
          if (is(i + 1, '\\') || is(i + 1, '[') || is(i + 1, ']') || is(i + 1, '{') || is(i + 1, '}') ||
              is(i + 1, '*')) {
            pc_character(static_cast<std::uint8_t>(chars[i + 1].code_point), c.at);
            i += 2;
          } else if (is(i + 1, '&')) {
            emit(SRC_RUN_BREAK, c.at);
            i += 2;
          } else if (is(i + 1, '(')) {
            i = named(line, i);
          } else {
            pc_character('\\', c.at);  // a backslash before anything else is itself
            ++i;
          }
          continue;
        }
      }
      if (is(i, '[') && is(i + 1, '[')) {
        mark(link1, SRC_LINK1_ON, SRC_LINK1_OFF, c.at, "[[", "]]", false);
      } else if (is(i, ']') && is(i + 1, ']')) {
        mark(link1, SRC_LINK1_ON, SRC_LINK1_OFF, c.at, "[[", "]]", true);
      } else if (is(i, '{') && is(i + 1, '{')) {
        mark(link2, SRC_LINK2_ON, SRC_LINK2_OFF, c.at, "{{", "}}", false);
      } else if (is(i, '}') && is(i + 1, '}')) {
        mark(link2, SRC_LINK2_ON, SRC_LINK2_OFF, c.at, "{{", "}}", true);
      } else if (is(i, '*') && is(i + 1, '*')) {
        if (emph) {
          emit(SRC_EMPH_OFF, c.at);
          emph.reset();
        } else {
          emit(SRC_EMPH_ON, c.at);
          emph = c.at;
        }
      } else {
        text_character(c);
        ++i;
        continue;
      }
      i += 2;
    }
    close_line_markup();
    return true;
  }

  // One line of the page, as written.
  void put_line(const TextLine& line) {
    if (pending_end) line_end(*pending_end);
    pending_end.reset();
    page_open = true;
    if (content_line(line) && line.has_line_end) pending_end = line.end;
  }
  void put_line(const AsciiLine& line, bool has_line_end) {
    if (pending_end) line_end(*pending_end);
    pending_end.reset();
    page_open = true;
    content_line(line);
    if (has_line_end)
      pending_end = TextPosition{line.number, static_cast<std::uint32_t>(line.bytes.size() + 1)};
  }

  void flush_paragraph() {
    if (paragraph.empty()) return;
    std::vector<TextDiagnostic> long_words;
    std::vector<TextLine> filled = fill_paragraph(paragraph, &long_words);
    for (TextDiagnostic& d : long_words)
      diagnose(d.at, d.severity, CheckKind::text_long_word, std::move(d.message));
    for (const TextLine& l : filled) put_line(l);
    paragraph.clear();
  }

  // A line of text: filled into its paragraph, or kept as written.
  void text_line(const TextLine& line) {
    if (!fill || verbatim) {
      put_line(line);
      return;
    }
    if (is_blank_line(line)) {
      flush_paragraph();
      put_line(line);
      after_blank = true;
      kept_block = false;
      return;
    }
    // An indented block after a blank line (an example, a table) is kept
    // as written up to the next blank line.
    if (paragraph.empty() && after_blank && is_blank_char(line.chars[0])) kept_block = true;
    after_blank = false;
    if (kept_block || is_kept_line(line)) {
      flush_paragraph();
      put_line(line);
      return;
    }
    paragraph.push_back(line);
  }

  void contents_lines(const TextLine& line, std::size_t argument) {
    std::optional<PageRange> range = page_range(std::span(line.chars).subspan(argument));
    if (!range) {
      diagnose(line.chars[0].at, TextSeverity::error, CheckKind::text_contents,
               "'\\contents' takes no range or one such as 2, 2-, 2-5 or -5 (pages counted from 0)");
      return;
    }
    contents.push_back({pages_ended, line.chars[0].at});
    // Without the titles (they are not known yet), or after a list that did
    // not fit its page (the text gives no source), nothing is listed.
    if (titles == nullptr || out.contents_too_long_page >= 0) return;
    std::vector<TextLine> lines;
    for (std::size_t n = range->first; n < titles->size() && n <= range->last; ++n) {
      if (n == pages_ended || (*titles)[n].empty()) continue;
      // Each line takes at least its title, two style codes and a line end
      // of the page text: a list past the longest page is not made.
      contents_bytes += (*titles)[n].size() + 3;
      if (contents_bytes >= MAX_PAGE_TEXT) {
        diagnose(line.chars[0].at, TextSeverity::error, CheckKind::page_too_long,
                 contents_too_long(pages_ended));
        out.contents_too_long_page = static_cast<int>(pages_ended);
        return;
      }
      lines.push_back({link_to_title((*titles)[n], line.chars[0].at), line.end, true, false});
    }
    if (lines.empty()) {
      diagnose(line.chars[0].at, TextSeverity::warning, CheckKind::text_contents,
               "'\\contents' lists no page: no other page with a title is in its range");
      return;
    }
    lines.back().has_line_end = line.has_line_end;
    for (const TextLine& l : lines) put_line(l);
  }

  void language(const TextLine& line, std::size_t argument) {
    std::u32string tag;
    for (std::size_t i = argument; i < line.chars.size(); ++i)
      if (!is_blank_char(line.chars[i])) tag += line.chars[i].code_point;
    if (!is_language_tag(tag)) {
      diagnose(line.chars[0].at, TextSeverity::error, CheckKind::text_lang,
               "'\\lang' takes a language code such as en, fr or pt-BR");
    } else if (lang_at) {
      diagnose(line.chars[0].at, TextSeverity::error, CheckKind::text_lang,
               "a second '\\lang' line: the language is named on line " + std::to_string(lang_at->line));
    } else {
      lang_at = line.chars[0].at;
      out.lang.assign(tag.begin(), tag.end());
    }
  }

  void directive(const TextLine& line, const DirectiveLine& d) {
    flush_paragraph();
    kept_block = after_blank = false;
    TextPosition at = line.chars[0].at;
    switch (d.directive) {
      case Directive::none:
        break;
      case Directive::page:
        pending_end.reset();  // the page ends after the line before
        page_end(at);
        break;
      case Directive::fill:
        fill = true;
        break;
      case Directive::nofill:
        fill = false;
        break;
      case Directive::verbatim:
        if (verbatim)
          diagnose(at, TextSeverity::error, CheckKind::text_verbatim,
                   "'\\verbatim' inside the verbatim lines from line " + std::to_string(verbatim->line));
        else
          verbatim = at;
        break;
      case Directive::endverbatim:
        if (!verbatim)
          diagnose(at, TextSeverity::error, CheckKind::text_verbatim, "'\\endverbatim' ends no '\\verbatim'");
        verbatim.reset();
        break;
      case Directive::contents:
        contents_lines(line, d.argument);
        break;
      case Directive::lang:
        language(line, d.argument);
        break;
    }
  }

  // The next part of the text.
  void add(std::string_view part) {
    while (!part.empty() && !stopped) {
      if (skip_line_feed) {
        skip_line_feed = false;
        if (part[0] == '\n') {
          part.remove_prefix(1);
          continue;
        }
      }
      if (partial.empty() && (!fill || verbatim)) {
        PlainLines plain = plain_lines(part, LONGEST_TEXT_LINE);
        if (plain.length > 0) {
          put_plain_lines(part.substr(0, plain.length), plain);
          part.remove_prefix(plain.length);
          hand_on();
          continue;
        }
      }
      // The line ends at the first LF or CR.
      const char* lf = static_cast<const char*>(std::memchr(part.data(), '\n', part.size()));
      std::size_t end = lf != nullptr ? static_cast<std::size_t>(lf - part.data()) : part.size();
      const char* cr = static_cast<const char*>(std::memchr(part.data(), '\r', end));
      if (cr != nullptr) end = static_cast<std::size_t>(cr - part.data());
      if (end == part.size()) {
        // The line goes on in the next part. A line past the longest read
        // is cut: no more of it than its longest characters can take is kept.
        std::size_t room = 8 * LONGEST_TEXT_LINE + 8 - std::min(partial.size(), 8 * LONGEST_TEXT_LINE + 8);
        partial.append(part.substr(0, std::min(room, part.size())));
        return;
      }
      std::size_t ending = 1;
      if (part[end] == '\r') {
        if (end + 1 < part.size())
          ending = part[end + 1] == '\n' ? 2 : 1;
        else
          skip_line_feed = true;  // a line feed at the start of the next part belongs to this line end
      }
      if (partial.empty()) {
        line(part.substr(0, end), part.substr(end, ending));
      } else {
        std::size_t room = 8 * LONGEST_TEXT_LINE + 8 - std::min(partial.size(), 8 * LONGEST_TEXT_LINE + 8);
        partial.append(part.substr(0, std::min(room, end)));
        line(partial, part.substr(end, ending));
        partial.clear();
      }
      part.remove_prefix(end + ending);
    }
  }

  // The text ends.
  void finish() {
    if (stopped) return;
    if (!partial.empty()) line(partial, {});
    partial.clear();
    if (stopped) return;
    flush_paragraph();
    if (verbatim)
      diagnose(*verbatim, TextSeverity::error, CheckKind::text_verbatim,
               "'\\verbatim' is not ended by a line '\\endverbatim'");
    if (page_open) page_end(last_end);
    // The compiler stops when fewer than five bytes follow a page: a short
    // last page is lengthened with bytes that it drops. (The last bytes are
    // always still at hand: see hand_on.)
    if (pages_ended >= 2 && made() - last_page_start < tqc::END_SLACK) {
      std::size_t missing = tqc::END_SLACK - (made() - last_page_start);
      out.source.insert(out.source.size() - 1, missing, static_cast<char>(SRC_RUN_BREAK));
      // The bytes put in and the page end stand where the page end does.
      if (keep_origin)
        for (std::size_t n = 0; n < missing; ++n) out.origin.push_back(out.origin.back());
    }
    if (sink != nullptr) {
      if (!out.source.empty()) (*sink)(out.source);
      flushed += out.source.size();
      out.source.clear();
    }
    if (origin_sink != nullptr) hand_on_origins(true);
  }

  // The origins that can no longer grow go to the sink, with the least
  // place of those still to come: those of the run kept, of the line end
  // not yet written, of the paragraph being filled, of the last line's end
  // (where a page that the text ends in ends) and of the lines to come.
  void hand_on_origins(bool all) {
    out.origin.hand_on(
        [&](std::span<const SourceOrigin::Run> runs, std::size_t end) {
          constexpr TextPosition NONE{UINT32_MAX, UINT32_MAX};
          TextPosition least = all ? NONE : TextPosition{line_number, 1};
          auto take = [&](TextPosition at) {
            if (at.line < least.line || (at.line == least.line && at.column < least.column)) least = at;
          };
          if (!all) {
            if (end < out.origin.size()) take(out.origin[end]);  // the first byte of the run kept
            if (pending_end) take(*pending_end);
            if (!paragraph.empty() && !paragraph.front().chars.empty())
              take({paragraph.front().chars.front().at.line, 1});
            take(last_end);
          }
          (*origin_sink)(runs, end, least);
        },
        all);
  }

  // The source made so far to the sink, in large pieces, but for the last
  // bytes, which the end of the text may still lengthen the last page in.
  void hand_on() {
    constexpr std::size_t PIECE = std::size_t{1} << 18;
    constexpr std::size_t RUNS = std::size_t{1} << 12;
    if (origin_sink != nullptr && out.origin.runs() >= RUNS) hand_on_origins(false);
    if (sink == nullptr || out.source.size() < PIECE) return;
    std::size_t n = out.source.size() - tqc::END_SLACK;
    // The places of the bytes handed on go with them, but for the run
    // that may still grow.
    if (origin_sink != nullptr) hand_on_origins(false);
    (*sink)(std::string_view(out.source).substr(0, n));
    out.source.erase(0, n);
    flushed += n;
  }

  // Lines of plain bytes, each with its line feed, the last one's not yet
  // written: they give the source as they stand, as put_line would give
  // them one by one, since they hold no directive, mark, tab or anything
  // that a diagnostic is given for.
  void put_plain_lines(std::string_view lines, const PlainLines& found) {
    if (budget != nullptr && budget->stopped()) {
      stopped = true;
      return;
    }
    if (pending_end) line_end(*pending_end);
    lines.remove_suffix(1);
    out.source.append(lines);
    if (keep_origin) {
      // Each line from its first column, its line feed after its last.
      std::uint32_t number = line_number;
      for (std::size_t at = 0;; ++number) {
        const void* feed = std::memchr(lines.data() + at, '\n', lines.size() - at);
        std::size_t end = feed == nullptr
                              ? lines.size()
                              : static_cast<std::size_t>(static_cast<const char*>(feed) - lines.data());
        out.origin.push_run({number, 1}, end - at + (feed != nullptr ? 1 : 0));
        if (feed == nullptr) break;
        at = end + 1;
      }
    }
    std::size_t last_length = lines.size() - found.last_start;
    line_number += static_cast<std::uint32_t>(found.lines);
    last_end = {line_number - 1, static_cast<std::uint32_t>(last_length + 1)};
    pending_end = last_end;
    column = static_cast<int>(last_length);
    page_open = true;
  }

  // One line: its characters, and its line end (empty at the end of the text).
  void line(std::string_view bytes, std::string_view ending) {
    if (budget != nullptr && budget->stopped()) {
      stopped = true;
      return;
    }
    std::uint32_t number = line_number++;
    if ((!fill || verbatim) && bytes.size() <= LONGEST_TEXT_LINE &&
        leading_bytes(bytes, true) == bytes.size()) {
      // No directive, nothing to fill: the line as written, from its bytes.
      last_end = {number, static_cast<std::uint32_t>(bytes.size() + 1)};
      put_line(AsciiLine{bytes, number}, !ending.empty());
      hand_on();
      return;
    }
    std::string_view with_end = bytes;
    if (!ending.empty()) {
      // The reader takes the line end with the line: it sets has_line_end.
      line_bytes.assign(bytes).append(ending);
      with_end = line_bytes;
    }
    LineReader reader(with_end, number);
    TextLine& text = line_chars;
    if (!reader.next(&text)) return;  // a byte order mark alone
    converted_line(text);
    hand_on();
  }

  void converted_line(const TextLine& line) {
    last_end = line.end;
    if (line.cut)
      diagnose({line.end.line, static_cast<std::uint32_t>(LONGEST_TEXT_LINE + 1)}, TextSeverity::error,
               CheckKind::text_line_too_long,
               "the line is longer than " + std::to_string(LONGEST_TEXT_LINE) +
                   " characters, more than any page holds: the rest of it is not read");
    DirectiveLine d = directive_of(line.chars);
    if (d.directive != Directive::none) {
      directive(line, d);
      return;
    }
    DirectiveLine near = directive_with_blanks(line.chars);
    if (near.directive == Directive::page)
      diagnose(line.chars[0].at, TextSeverity::warning, CheckKind::text_page_line,
               "this line is text: only a line that holds '\\page' and nothing else ends the page");
    else if (near.directive != Directive::none)
      diagnose(line.chars[0].at, TextSeverity::warning, CheckKind::text_directive,
               "this line is text: only a line that starts with '\\" + std::string(near.word) +
                   "' in its first column is read as the directive");
    text_line(line);
  }
};

}  // namespace

std::size_t SourceOrigin::run_holding(std::span<const Run> runs, std::size_t offset) {
  auto after = std::upper_bound(runs.begin(), runs.end(), offset,
                                [](std::size_t o, const Run& run) { return o < run.start; });
  return static_cast<std::size_t>(after - runs.begin()) - 1;
}

void SourceOrigin::least_from_each(std::span<const Run> runs, std::vector<TextPosition>* least) {
  least->resize(runs.size());
  if (runs.empty()) return;
  TextPosition first = runs.back().at;
  for (std::size_t k = runs.size(); k-- > 0;) {
    first = std::min(first, runs[k].at);
    (*least)[k] = first;
  }
}

TextPosition SourceOrigin::operator[](std::size_t offset) const {
  return in_run(runs_[run_holding(runs_, offset)], offset);
}

void SourceOrigin::push_run(TextPosition at, std::size_t n) {
  if (n == 0) return;
  push_back(at);
  if (n == 1) return;
  Run& last = runs_.back();
  if (size_ - last.start == 1) last.step = 1;  // `at` is its one byte
  if (last.step == 0)                          // `at` ends a run of bytes at one place
    runs_.push_back({size_, {at.line, at.column + 1}, 1});
  size_ += n - 1;
}

void SourceOrigin::push_back(TextPosition at) {
  if (!runs_.empty()) {
    Run& last = runs_.back();
    std::size_t length = size_ - last.start;
    if (at.line == last.at.line) {
      if (length == 1 && (at.column == last.at.column || at.column == last.at.column + 1)) {
        last.step = at.column - last.at.column;
        ++size_;
        return;
      }
      if (at.column == last.at.column + last.step * length) {
        ++size_;
        return;
      }
    }
  }
  runs_.push_back({size_, at, 0});
  ++size_;
}

namespace {

// Whether a line of the text may be a \contents line: a quick look, so
// that a text without one is read once. (It may find one that the reading
// does not take as a directive.)
class ContentsLook {
 public:
  // false once one is found.
  bool add(std::string_view part) {
    if (part.empty()) return true;
    if (!cut_.empty()) {
      // The word was cut by the end of the part before.
      std::string joined = cut_ + std::string(part.substr(0, WORD.size() + 1));
      cut_.clear();
      int word = word_at(joined, 0);
      if (word > 0) return !(found_ = true);
      if (word < 0) {
        cut_ = joined;  // the part is shorter than the word
        return true;
      }
    }
    for (std::size_t i = 0; (i = part.find('\\', i)) != std::string_view::npos; ++i) {
      if (!(i == 0 ? line_start_ : starts_line(part[i - 1]))) continue;
      int word = word_at(part, i);
      if (word > 0) return !(found_ = true);
      if (word < 0) {
        cut_ = part.substr(i);
        break;
      }
    }
    line_start_ = starts_line(part.back());
    return true;
  }
  bool found() const { return found_ || cut_ == WORD; }

 private:
  static constexpr std::string_view WORD = "\\contents";
  // After a line end, or after the byte order mark (or after what ends like
  // one: the look may take a line for one that is not).
  static bool starts_line(char b) { return b == '\n' || b == '\r' || b == '\xBF'; }
  // 1: the word from i, then a blank or a line end; 0: not; -1: the bytes end first.
  static int word_at(std::string_view bytes, std::size_t i) {
    std::string_view rest = bytes.substr(i);
    if (!WORD.starts_with(rest.substr(0, WORD.size()))) return 0;
    if (rest.size() <= WORD.size()) return -1;
    char after = rest[WORD.size()];
    return after == ' ' || after == '\n' || after == '\r' ? 1 : 0;
  }
  std::string cut_;  // the start of a line that the part ended in, which may be the word
  bool line_start_ = true;
  bool found_ = false;
};

}  // namespace

bool help_text_to_source_by(const TextParts& text, const TextToSource& how, SourceFromText* result,
                            CompiledSource* compiled) {
  SourceFromText& out = *result;
  out = SourceFromText{};
  const bool streaming = static_cast<bool>(how.source);
  const bool keep_origin = how.keep_origin && (!streaming || how.origin);
  auto read_into = [&](Converter& converter) {
    return text([&](std::string_view part) {
      converter.add(part);
      return !converter.stopped;
    });
  };

  // \contents needs the titles of all pages, as tqc compiles them: they
  // are taken from the source made without the contents, which is then
  // made again with them.
  ContentsLook look;
  if (!how.without_contents && !text([&](std::string_view part) { return look.add(part); })) return false;
  if (how.contents_found != nullptr) *how.contents_found = look.found();
  std::vector<std::string> titles;
  bool with_titles = false;
  CompiledSource without;
  if (look.found()) {
    // The first conversion's diagnostics are not the result's: they are
    // counted by a budget of their own, which keeps their memory bounded.
    DiagnosticBudget first_budget;
    Converter first;
    first.keep_origin = false;  // only its titles are used
    first.budget = how.budget != nullptr ? &first_budget : nullptr;
    SourceCompileStream compile(&titles);
    std::function<void(std::string_view)> to_compile = [&](std::string_view bytes) { compile.add(bytes); };
    first.sink = &to_compile;
    first.forget_diagnostics = true;
    first.list_unclosed = false;
    if (!read_into(first)) return false;
    first.finish();
    compile.finish();
    with_titles = !first.contents.empty();
    without = compile.result();
  }

  Converter converter;
  converter.keep_origin = keep_origin;
  converter.budget = how.budget;
  if (with_titles) converter.titles = &titles;
  // The source made with the titles is compiled to find a list that made
  // its page too long, the source of src to refuse what tqc refuses.
  const bool compiling = with_titles || compiled != nullptr;
  std::optional<SourceCompileStream> compile;  // its buffers only when it is used
  if (compiling) compile.emplace();
  std::function<void(std::string_view)> hand_on = [&](std::string_view bytes) {
    bool usable = !converter.out.has_errors();  // for src: the source of a text in error is not used
    if (usable && compiling) compile->add(bytes);
    if (how.source_after_errors || (usable && !(compiling && compile->refused()))) how.source(bytes);
  };
  if (streaming) {
    converter.sink = &hand_on;
    if (keep_origin) converter.origin_sink = &how.origin;
    converter.out.source.reserve(std::size_t{1} << 19);  // more than a piece handed on
  }
  // The diagnostics go on as they come, but while the contents may still
  // turn out too long for their page, which gives an error in the place of
  // its line (only when there is no other error), they are held.
  if (how.diagnostic) {
    converter.passed = &how.diagnostic;
    converter.hold_until_error = with_titles;
    converter.list_unclosed = false;
  }
  if (!read_into(converter)) return false;
  converter.finish();
  out = std::move(converter.out);
  converter.out = SourceFromText{};
  if (compiling && !out.has_errors()) {
    if (!streaming) compile->add(out.source);
    compile->finish();
  }
  if (with_titles && !out.has_errors()) {
    const CompiledSource& with = compile->result();
    bool fitted =
        without.result != SourceCompileResult::too_long || without.problem_page != with.problem_page;
    if (with.result == SourceCompileResult::too_long && fitted) {
      for (const Converter::Contents& c : converter.contents)
        if (c.page == with.problem_page) {
          ++out.errors;
          if (how.budget == nullptr || how.budget->take(Severity::error, CheckKind::page_too_long))
            out.diagnostics.push_back(
                {c.at, TextSeverity::error, contents_too_long(c.page), CheckKind::page_too_long});
          out.contents_too_long_page = static_cast<int>(c.page);
        }
      std::stable_sort(out.diagnostics.begin(), out.diagnostics.end(),
                       [](const TextDiagnostic& a, const TextDiagnostic& b) {
                         return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
                       });
    }
  }
  if (how.diagnostic) {
    for (const TextDiagnostic& d : out.diagnostics) how.diagnostic(d);
    out.diagnostics.clear();
  }
  if (compiled != nullptr) *compiled = compile->result();
  return true;
}

SourceFromText help_text_to_source(std::string_view text, bool keep_origin, DiagnosticBudget* budget) {
  SourceFromText out;
  TextToSource how;
  how.keep_origin = keep_origin;
  how.budget = budget;
  help_text_to_source_by(
      [text](const std::function<bool(std::string_view)>& part) {
        part(text);
        return true;
      },
      how, &out);
  return out;
}

std::string format_text_diagnostic(std::string_view file, const TextDiagnostic& d) {
  return std::string(file) + ":" + std::to_string(d.at.line) + ":" + std::to_string(d.at.column) + ": " +
         (d.severity == TextSeverity::error ? "error: " : "warning: ") + d.message + " [" +
         std::string(kind_name(d.kind)) + "]";
}

}  // namespace tqtool
