// Help text to help source.
//
// Every character becomes the bytes that make the compiler show it: plain
// ASCII as itself, a backslash as \\, anything else through the literal
// escape E1h c E1h, so that no byte of the source is taken as markup or
// dropped. The markup becomes the word processor's marks, a \page line or a
// form feed the form feed, a line end a line feed.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>

#include "compiler/compile_driver.h"
#include "format/source_markup.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_glyphs.h"

namespace tqtool {

namespace {

constexpr std::uint8_t SRC_RUN_BREAK =
    0x09;  // dropped by the compiler: blanks on both sides make separate runs
constexpr int TAB_STOP = 8;
constexpr std::size_t LONGEST_NAME = 16;  // of a \(…) escape

struct TextChar {
  char32_t code_point;  // the byte itself when not valid
  bool valid;
  TextPosition at;
};

struct TextLine {
  std::vector<TextChar> chars;
  TextPosition end;  // where its line end stands (or the end of the text)
  bool has_line_end;
  bool cut;  // it is longer than LONGEST_TEXT_LINE: the rest is not read
};

// Reads the text a line at a time: LF, CR LF and a lone CR end a line, and a
// line end at the very end of the text starts no further line.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {
    if (text_.starts_with(BYTE_ORDER_MARK)) at_ = BYTE_ORDER_MARK.size();
  }
  bool next(TextLine* line) {
    if (at_ >= text_.size()) return false;
    line->chars.clear();
    line->has_line_end = false;
    line->cut = false;
    while (at_ < text_.size()) {
      char b = text_[at_];
      if (b == '\n' || b == '\r') {
        at_ += (b == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ? 2 : 1;
        line->has_line_end = true;
        break;
      }
      if (line->chars.size() == LONGEST_TEXT_LINE) {
        line->cut = true;
        std::size_t end = text_.find_first_of("\r\n", at_);
        at_ = end == std::string_view::npos ? text_.size() : end;
        continue;
      }
      Utf8Char c = read_utf8(text_, at_);
      TextPosition at{number_, static_cast<std::uint32_t>(line->chars.size() + 1)};
      line->chars.push_back({c.valid ? c.code_point : static_cast<std::uint8_t>(b), c.valid, at});
      at_ += c.size;
    }
    line->end = {number_++, static_cast<std::uint32_t>(line->chars.size() + 1)};
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::uint32_t number_ = 1;
};

// The characters of a line that ends the page.
bool is_page_line(std::span<const TextChar> chars) {
  static constexpr char32_t PAGE[] = {'\\', 'p', 'a', 'g', 'e'};
  return std::equal(chars.begin(), chars.end(), std::begin(PAGE), std::end(PAGE),
                    [](const TextChar& c, char32_t p) { return c.code_point == p; });
}

// A line that is "\page" but for blanks or tabs beside it, as editors
// leave them: it is text, which an author hardly means.
bool is_page_line_with_blanks(const TextLine& line) {
  auto blank = [](const TextChar& c) { return c.valid && (c.code_point == ' ' || c.code_point == '\t'); };
  std::size_t first = 0, last = line.chars.size();
  while (first < last && blank(line.chars[first])) ++first;
  while (last > first && blank(line.chars[last - 1])) --last;
  if (last - first == line.chars.size()) return false;
  return is_page_line(std::span(line.chars).subspan(first, last - first));
}

int hex_digit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// The name of a \(…) escape whose backslash is chars[i], and whether a ')'
// closes it, at chars[close]. Names are short; looking no further keeps a
// line of many "\(" linear.
struct EscapeName {
  std::u32string name;
  std::size_t close;
  bool closed;
};

EscapeName escape_name(const std::vector<TextChar>& chars, std::size_t i) {
  EscapeName e{{}, i + 2, false};
  while (e.close < chars.size() && chars[e.close].code_point != ')' && e.name.size() < LONGEST_NAME)
    e.name += chars[e.close++].code_point;
  e.closed = e.close < chars.size() && chars[e.close].code_point == ')';
  return e;
}

// What a \(…) escape stands for.
struct NamedEscape {
  bool known = false;
  bool is_mark = false;
  std::uint8_t mark = 0;  // the source mark, for a style
  std::uint8_t ch = 0;    // the PC character, for XXh
};

NamedEscape named_escape(const std::u32string& name) {
  static const struct {
    const char32_t* name;
    std::uint8_t mark;
  } marks[] = {{U"link1", SRC_LINK1_ON},   {U"/link1", SRC_LINK1_OFF}, {U"link2", SRC_LINK2_ON},
               {U"/link2", SRC_LINK2_OFF}, {U"em", SRC_EMPH_ON},       {U"/em", SRC_EMPH_OFF}};
  for (const auto& m : marks)
    if (name == m.name) return {true, true, m.mark, 0};
  if (name.size() == 3 && (name[2] == 'h' || name[2] == 'H')) {
    int hi = hex_digit(name[0]);
    int lo = hex_digit(name[1]);
    if (hi >= 0 && lo >= 0) return {true, false, 0, static_cast<std::uint8_t>(hi * 16 + lo)};
  }
  return {};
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

struct Converter {
  SourceFromText out;
  bool keep_origin = true;
  bool page_open = false;  // bytes of a page not yet ended stand in the source
  // A line end not yet written: a \page line after it takes its place.
  std::optional<TextPosition> pending_end;
  std::size_t page_start = 0;       // source offset where the current page begins
  std::size_t last_page_start = 0;  // where the page ended last begins
  std::size_t pages_ended = 0;
  int column = 0;  // of the page line, for tabs
  std::optional<TextPosition> link1, link2, emph;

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
  void diagnose(TextPosition at, TextSeverity severity, std::string message) {
    out.diagnostics.push_back({at, severity, std::move(message)});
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
    page_start = out.source.size();
    ++pages_ended;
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
      diagnose(c.at, TextSeverity::error, std::string("byte ") + byte + "h is not UTF-8");
      return -1;
    }
    std::string_view ascii = ascii_stand_in(c.code_point);
    if (!ascii.empty()) {
      diagnose(c.at, TextSeverity::warning,
               describe_character(c.code_point) + " is written as '" + std::string(ascii) + "'");
      *stand_in = ascii;
      return -1;
    }
    int ch = pc_character_of(c.code_point);
    if (ch < 0)
      diagnose(c.at, TextSeverity::error,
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
    if (link1) diagnose(*link1, TextSeverity::error, "'[[' is not closed on its line");
    if (link2) diagnose(*link2, TextSeverity::error, "'{{' is not closed on its line");
    if (emph) diagnose(*emph, TextSeverity::error, "'**' is not closed on its line");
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
            diagnose(c.at, TextSeverity::error, "'\\(00h)' cannot stand in a page title");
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
              c.at, TextSeverity::error,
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
      diagnose(chars[i].at, TextSeverity::error, "'\\(' is not closed with ')'");
      return i + 2;
    }
    NamedEscape e = named_escape(name.name);
    if (!e.known) {
      diagnose(chars[i].at, TextSeverity::error, "unknown escape '\\(" + utf8_of_name(name.name) + ")'");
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
        diagnose(at, TextSeverity::error, std::string("'") + opening + "' inside a link");
        return;
      }
      emit(on, at);
      open = at;
    } else {
      if (!open) {
        diagnose(at, TextSeverity::error, std::string("'") + closing + "' closes no link");
        return;
      }
      emit(off, at);
      open.reset();
    }
  }

  // A line of page text; false when a directive took its line end.
  bool content_line(const TextLine& line) {
    const auto& chars = line.chars;
    auto is = [&](std::size_t i, char32_t c) {
      return i < chars.size() && chars[i].valid && chars[i].code_point == c;
    };
    std::size_t i = 0;
    while (i < chars.size()) {
      const TextChar& c = chars[i];
      if (c.valid && c.code_point == '\f') {
        close_line_markup();
        page_end(c.at);
        ++i;
        continue;
      }
      page_open = true;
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

  void convert(std::string_view text) {
    LineReader reader(text);
    TextLine line;
    TextPosition last_end;
    while (reader.next(&line)) {
      last_end = line.end;
      if (line.cut)
        diagnose({line.end.line, static_cast<std::uint32_t>(LONGEST_TEXT_LINE + 1)}, TextSeverity::error,
                 "the line is longer than " + std::to_string(LONGEST_TEXT_LINE) +
                     " characters, more than any page holds: the rest of it is not read");
      if (is_page_line(line.chars)) {
        pending_end.reset();  // the page ends after the line before
        page_end(line.chars[0].at);
        continue;
      }
      if (is_page_line_with_blanks(line))
        diagnose(line.chars[0].at, TextSeverity::warning,
                 "this line is text: only a line that holds '\\page' and nothing else ends the page");
      if (pending_end) line_end(*pending_end);
      pending_end.reset();
      page_open = true;
      if (content_line(line) && line.has_line_end) pending_end = line.end;
    }
    if (page_open) page_end(last_end);
    // The compiler stops when fewer than five bytes follow a page: a short
    // last page is lengthened with bytes that it drops.
    if (pages_ended >= 2 && out.source.size() - last_page_start < tqc::END_SLACK) {
      std::size_t missing = tqc::END_SLACK - (out.source.size() - last_page_start);
      out.source.insert(out.source.size() - 1, missing, static_cast<char>(SRC_RUN_BREAK));
      // The bytes put in and the page end stand where the page end does.
      if (keep_origin)
        for (std::size_t n = 0; n < missing; ++n) out.origin.push_back(out.origin.back());
    }
  }
};

}  // namespace

TextPosition SourceOrigin::operator[](std::size_t offset) const {
  auto after = std::upper_bound(runs_.begin(), runs_.end(), offset,
                                [](std::size_t o, const Run& run) { return o < run.start; });
  const Run& run = *(after - 1);
  TextPosition at = run.at;
  at.column += static_cast<std::uint32_t>((offset - run.start) * run.step);
  return at;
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

bool SourceFromText::has_errors() const {
  for (const TextDiagnostic& d : diagnostics)
    if (d.severity == TextSeverity::error) return true;
  return false;
}

SourceFromText help_text_to_source(std::string_view text, bool keep_origin) {
  Converter converter;
  converter.keep_origin = keep_origin;
  converter.convert(text);
  return std::move(converter.out);
}

std::string format_text_diagnostic(std::string_view file, const TextDiagnostic& d) {
  return std::string(file) + ":" + std::to_string(d.at.line) + ":" + std::to_string(d.at.column) + ": " +
         (d.severity == TextSeverity::error ? "error: " : "warning: ") + d.message;
}

}  // namespace tqtool
