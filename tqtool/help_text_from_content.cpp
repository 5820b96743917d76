// Pages to help text, in the canonical form: each page line is a line of
// text, pages are parted by \page lines, a page's title comes first, and
// marks are escaped only where they would otherwise be read as markup.
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
#include <emmintrin.h>
#endif

#include "format/help_format.h"
#include "format/page_text_reader.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_glyphs.h"
#include "tqtool/help_text_lines.h"

namespace tqtool {

namespace {

constexpr unsigned LONGEST_RUN = 255;

// Bytes that stand for themselves in help text wherever they are: printable
// ASCII but the blank, the backslash and the mark characters.
constexpr std::array<bool, 256> make_plain() {
  std::array<bool, 256> plain{};
  for (int c = 0x21; c < 0x7F; ++c) plain[c] = true;
  for (char c : std::string_view("\\[]{}*")) plain[static_cast<unsigned char>(c)] = false;
  return plain;
}
constexpr std::array<bool, 256> PLAIN = make_plain();

// Whether the byte at i goes on a run of plain bytes that is already begun:
// a plain byte, or a single blank before one.
inline bool goes_on_plain(std::span<const std::uint8_t> text, std::size_t i) {
  return PLAIN[text[i]] ||
         (text[i] == ' ' && PLAIN[text[i - 1]] && i + 1 < text.size() && PLAIN[text[i + 1]]);
}

// Where the run of plain bytes from `at`, whose byte is plain, ends: plain
// bytes and the single blanks between them, which are blanks of their own
// whichever way the line is read. Most of a page is such a run.
std::size_t plain_end(std::span<const std::uint8_t> text, std::size_t at) {
  std::size_t end = at + 1;
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
  // Sixteen bytes at a time, with the byte before a block and the one after
  // it read for its blanks.
  const std::uint8_t* p = text.data();
  const __m128i below = _mm_set1_epi8(0x20), above = _mm_set1_epi8(0x7F), blank = _mm_set1_epi8(' ');
  const __m128i backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('['), close = _mm_set1_epi8(']');
  const __m128i brace_open = _mm_set1_epi8('{'), brace_close = _mm_set1_epi8('}'), star = _mm_set1_epi8('*');
  auto plain = [&](__m128i v) {
    __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, star)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, brace_open), _mm_cmpeq_epi8(v, brace_close))));
    return _mm_andnot_si128(marks, _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above)));
  };
  for (; end + 17 <= text.size(); end += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + end));
    __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + end - 1));
    __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + end + 1));
    __m128i single_blank =
        _mm_and_si128(_mm_cmpeq_epi8(v, blank), _mm_and_si128(plain(before), plain(after)));
    unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(plain(v), single_blank))) ^ 0xFFFFu;
    if (stops != 0) return end + static_cast<unsigned>(__builtin_ctz(stops));
  }
#endif
  while (end < text.size() && goes_on_plain(text, end)) ++end;
  return end;
}

// One item of a page line.
struct Item {
  enum Kind : std::uint8_t { character, glyph, blank, run, style, plain } kind;
  std::uint8_t value;   // the character, the glyph's character, the run's count, the style code
  std::uint32_t start;  // plain: where its bytes begin in the page text
  std::uint32_t size;   // plain: how many
};

using Line = std::vector<Item>;

// Reads a page text a line at a time. Runs of bytes that stand for
// themselves are one item, single blanks between them included: such a
// blank is a blank of its own whichever way the line is read.
class PageLineReader {
 public:
  explicit PageLineReader(std::span<const std::uint8_t> text) : text_(text), reader_(text) {}

  // The next line into `line`; false after the page end.
  bool next(Line& line) {
    if (done_) return false;
    line.clear();
    for (;;) {
      std::size_t at = reader_.position();
      if (at < text_.size() && PLAIN[text_[at]]) {
        std::size_t end = plain_end(text_, at);
        line.push_back(
            {Item::plain, 0, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(end - at)});
        reader_ = PageTextReader(text_, end);
        continue;
      }
      PageItem item = reader_.next();
      if (!item.intact) ++left_out_;  // an operand cut off, or a glyph not closed by 0Fh
      switch (item.token) {
        case PageToken::character:
          line.push_back({item.value == ' ' ? Item::blank : Item::character, item.value, 0, 0});
          break;
        case PageToken::glyph:
          if (item.value < 0x20) {
            line.push_back({Item::glyph, item.value, 0, 0});
          } else {
            // The compiler writes a character from 20h up as itself: so will
            // the help text.
            ++left_out_;
            line.push_back({item.value == ' ' ? Item::blank : Item::character, item.value, 0, 0});
          }
          break;
        case PageToken::space_run:
          line.push_back({Item::run, item.value, 0, 0});
          break;
        case PageToken::line_end:
          return true;
        case PageToken::style_code:
          // The reserved style codes show nothing and are never written.
          if (item.value <= PT_EMPH_OFF)
            line.push_back({Item::style, item.value, 0, 0});
          else
            ++left_out_;
          break;
        case PageToken::other_code:
          ++left_out_;
          break;
        case PageToken::page_end:
          done_ = true;
          return true;
      }
    }
  }
  // How many of the bytes read cannot be written.
  unsigned left_out() const { return left_out_; }

 private:
  std::span<const std::uint8_t> text_;
  PageTextReader reader_;
  unsigned left_out_ = 0;
  bool done_ = false;
};

bool is_blank(const Line& line, std::size_t i) {
  return i < line.size() && (line[i].kind == Item::blank || line[i].kind == Item::run);
}

bool joins_backslash(char next) {
  static constexpr std::string_view JOINING = "\\#$[]{}*(&";
  return next != 0 && JOINING.find(next) != std::string_view::npos;
}

// Writes the lines of a page, each straight onto the end of the output. A
// mark character or a backslash among the characters is escaped only when
// what follows it would join it into markup, which is known once that is
// written, so such characters wait in `pending_` until then.
class LineWriter {
 public:
  explicit LineWriter(std::string& out) : out_(out) {}

  void write(const Line& line, std::span<const std::uint8_t> text) {
    std::size_t line_start = out_.size();
    pair_styles(line);
    for (std::size_t i = 0; i < line.size();) {
      if (is_blank(line, i)) {
        blank_groups(line, i);
        continue;
      }
      const Item& item = line[i];
      switch (item.kind) {
        case Item::plain:
          piece({reinterpret_cast<const char*>(text.data()) + item.start, item.size});
          break;
        case Item::style: {
          static constexpr std::string_view MARKS[] = {"[[", "]]", "{{", "}}", "**", "**"};
          static constexpr std::string_view NAMES[] = {"\\(link1)",  "\\(/link1)", "\\(link2)",
                                                       "\\(/link2)", "\\(em)",     "\\(/em)"};
          piece(paired_[i] ? MARKS[item.value - PT_LINK1_ON] : NAMES[item.value - PT_LINK1_ON]);
          break;
        }
        case Item::glyph:
          piece(item.value == 0 ? "\\(00h)" : glyph_utf8(item.value));
          break;
        default: {
          static constexpr std::string_view MARKABLE = "\\[]{}*";
          char c = static_cast<char>(item.value);
          if (item.value < 0x80 && MARKABLE.find(c) != std::string_view::npos)
            pending_.push_back(c);
          else
            piece(pc_character_text(item.value));
        }
      }
      ++i;
    }
    settle(0);
    // A page line that only looks like a directive (the page break, \fill,
    // ...), also with blanks beside it (which the converter warns of): its
    // backslash is written as \\.
    std::string_view written = std::string_view(out_).substr(line_start);
    std::size_t first = written.find_first_not_of(' ');
    if (first != std::string_view::npos && reads_as_directive(written.substr(first)))
      out_.insert(line_start + first, 1, '\\');  // one character: GCC 12 warns falsely of the string form
    out_ += '\n';
  }

  static std::string_view pc_character_text(std::uint8_t ch) {
    if (ch == 0xFF) return "\\(FFh)";  // its glyph, the no-break space, is read as a blank
    return glyph_utf8(ch);
  }

 private:
  // A piece that is no mark character: the characters waiting before it are
  // settled by its first byte, then it is written.
  void piece(std::string_view bytes) {
    settle(bytes[0]);
    out_ += bytes;
  }

  // Writes the waiting characters, each escaped or not by the first byte of
  // what is written after it, the last one by `next`.
  void settle(char next) {
    if (pending_.empty()) return;
    escaped_.resize(pending_.size());
    for (std::size_t k = pending_.size(); k-- > 0;) {
      char c = pending_[k];
      escaped_[k] = c == '\\' ? joins_backslash(next) : next == c;
      next = c == '\\' || escaped_[k] ? '\\' : c;
    }
    for (std::size_t k = 0; k < pending_.size(); ++k) {
      if (escaped_[k]) out_ += '\\';
      out_ += pending_[k];
    }
    pending_.clear();
  }

  // The blank counts that the compiler makes from the blank items at i: a run
  // of blanks in a source becomes runs of 255, then one run of 3 or more or
  // one or two blanks. Blank items beyond that stood apart in the source, and
  // a \& keeps them apart.
  void blank_groups(const Line& line, std::size_t& i) {
    bool first = true;
    while (is_blank(line, i)) {
      unsigned count = 0;
      while (i < line.size() && line[i].kind == Item::run && line[i].value == LONGEST_RUN) {
        count += LONGEST_RUN;
        ++i;
      }
      if (i < line.size() && line[i].kind == Item::run && line[i].value >= 3) {
        count += line[i++].value;
      } else if (i < line.size() && line[i].kind == Item::blank) {
        ++count;
        if (++i < line.size() && line[i].kind == Item::blank) {
          ++count;
          ++i;
        }
      } else if (count == 0 && is_blank(line, i)) {
        count = line[i++].value;  // a run of fewer than 3, which the compiler never writes
      }
      if (count == 0) continue;
      if (!first) piece("\\&");  // keeps two runs of the source apart
      first = false;
      settle(' ');
      out_.append(count, ' ');
    }
  }

  // Which style codes of a line pair up into marks: an opening code with the
  // next closing code of its kind, when no other opening code of the kind
  // comes between. The others are written by name.
  void pair_styles(const Line& line) {
    paired_.assign(line.size(), false);
    constexpr int KINDS = 3;
    std::ptrdiff_t open[KINDS] = {-1, -1, -1};
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i].kind != Item::style) continue;
      int kind = (line[i].value - PT_LINK1_ON) / 2;
      bool opening = (line[i].value - PT_LINK1_ON) % 2 == 0;
      if (opening) {
        open[kind] = static_cast<std::ptrdiff_t>(i);
      } else if (open[kind] >= 0) {
        paired_[static_cast<std::size_t>(open[kind])] = paired_[i] = true;
        open[kind] = -1;
      }
    }
  }

  std::string& out_;
  std::vector<bool> paired_;
  std::string pending_;
  std::vector<bool> escaped_;
};

// A page title is the rest of its line as it stands; only FFh, and a
// backslash that would start a character's number, need a number of their own.
void write_title(std::string_view title, std::string& out) {
  for (std::size_t i = 0; i < title.size(); ++i) {
    std::uint8_t ch = static_cast<std::uint8_t>(title[i]);
    auto hex = [&](std::size_t k) { return std::isxdigit(static_cast<unsigned char>(title[k])) != 0; };
    bool starts_number = ch == '\\' && i + 5 < title.size() && title[i + 1] == '(' && hex(i + 2) &&
                         hex(i + 3) && (title[i + 4] == 'h' || title[i + 4] == 'H') && title[i + 5] == ')';
    out += starts_number ? "\\(5Ch)" : LineWriter::pc_character_text(ch);
  }
}

}  // namespace

HelpTextWriter::HelpTextWriter(std::string& out, std::string_view file_title) : out_(out) {
  std::size_t start = out_.size();
  for (char c : file_title)
    if (c >= 0x20 && c < 0x7F) out_ += c;  // the compiler keeps nothing else there
  if (out_.size() > start) out_.insert(start, "\\$") += '\n';
}

unsigned HelpTextWriter::page(std::string_view title, std::span<const std::uint8_t> text) {
  if (pages_++ > 0) out_ += "\\page\n";
  if (!title.empty()) {
    out_ += "\\#";
    write_title(title, out_);
    out_ += '\n';
  }
  LineWriter writer(out_);
  Line line;
  PageLineReader lines(text);
  while (lines.next(line)) writer.write(line, text);
  return lines.left_out();
}

std::string help_text_from_content(const HelpContent& content, std::vector<std::string>* left_out) {
  std::string out;
  // Help text is about as long as the page texts; a few more bytes a page
  // for its title and the \page line, and some for escapes and glyphs.
  std::size_t expected = 64 + content.file_title.size();
  for (const HelpPageContent& page : content.pages) expected += 48 + page.title.size() + page.text.size();
  out.reserve(expected + expected / 16);
  HelpTextWriter writer(out, content.file_title);
  for (std::size_t n = 0; n < content.pages.size(); ++n) {
    const HelpPageContent& page = content.pages[n];
    unsigned not_written = writer.page(page.title, page.text);
    if (not_written > 0 && left_out != nullptr)
      left_out->push_back("page " + std::to_string(n) + ": " + std::to_string(not_written) +
                          " code(s) that the compiler never writes: left out where they show nothing, "
                          "else written as the compiler writes what they show");
  }
  return out;
}

}  // namespace tqtool
