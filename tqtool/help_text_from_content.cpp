// Pages to help text, in the canonical form: each page line is a line of
// text, pages are parted by \page lines, a page's title comes first, and
// marks are escaped only where they would otherwise be read as markup.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
#include <emmintrin.h>
#endif

#include "format/help_format.h"
#include "format/page_text_reader.h"
#include "tqtool/growing_buffer.h"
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
[[gnu::always_inline]] inline std::size_t plain_end(std::span<const std::uint8_t> text, std::size_t at) {
  std::size_t end = at + 1;
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
  // Sixteen bytes at a time, with the byte after a block read for its last
  // blank. The byte before a block is in the run: when it is a blank, the
  // block's first byte is plain, so it counts as plain either way.
  const std::uint8_t* p = text.data();
  const __m128i below = _mm_set1_epi8(0x20), above = _mm_set1_epi8(0x7F), blank = _mm_set1_epi8(' ');
  // With 20h set, [ and { are one byte, and ] and } another.
  const __m128i backslash = _mm_set1_epi8('\\'), star = _mm_set1_epi8('*'), case_bit = _mm_set1_epi8(0x20);
  const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
  for (; end + 17 <= text.size(); end += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + end));
    __m128i folded = _mm_or_si128(v, case_bit);
    __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, star)),
                                 _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
    __m128i plain =
        _mm_andnot_si128(marks, _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above)));
    unsigned plains = static_cast<unsigned>(_mm_movemask_epi8(plain));
    if (plains == 0xFFFFu) continue;
    unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
    unsigned before = (plains << 1) | 1u;
    unsigned after = (plains >> 1) | (PLAIN[p[end + 16]] ? 0x8000u : 0u);
    unsigned stops = ~(plains | (blanks & before & after)) & 0xFFFFu;
    if (stops != 0) return end + static_cast<unsigned>(__builtin_ctz(stops));
  }
#endif
  while (end < text.size() && goes_on_plain(text, end)) ++end;
  return end;
}

bool joins_backslash(char next) {
  static constexpr std::string_view JOINING = "\\#$[]{}*(&";
  return next != 0 && JOINING.find(next) != std::string_view::npos;
}

// The character of a page text as help text.
std::string_view pc_character_text(std::uint8_t ch) {
  if (ch == 0xFF) return "\\(FFh)";  // its glyph, the no-break space, is read as a blank
  return glyph_utf8(ch);
}

// Writes the lines of a page as it reads them, each straight onto the end
// of the output, with no record of a line's items. Runs of bytes that stand
// for themselves are copied whole, single blanks between them included:
// such a blank is a blank of its own whichever way the line is read. A mark
// character or a backslash among the characters is escaped only when what
// follows it would join it into markup, which is known once that is
// written, so such characters wait in `pending_` until then.
class PageWriter {
 public:
  // Help text is about as long as the page text.
  PageWriter(std::string& out, std::span<const std::uint8_t> text)
      : dest_(out), text_(text), out_(text.size() + text.size() / 8 + 256) {}

  // Writes every line of the page; returns how many of its codes cannot be
  // written.
  unsigned write() {
    for (bool more = true; more;) {
      line_start_ = out_.size();
      open_[0] = open_[1] = open_[2] = false;
      more = write_line();
      settle(0);
      // A page line that only looks like a directive (the page break,
      // \fill, ...), also with blanks beside it (which the converter warns
      // of): its backslash is written as \\.
      std::size_t first = line_start_;
      while (first < out_.size() && out_[first] == ' ') ++first;
      if (first < out_.size() && out_[first] == '\\' && reads_as_directive(out_.view().substr(first)))
        out_.insert(first, '\\');
      out_.put('\n');
    }
    dest_ += out_.view();
    return left_out_;
  }

 private:
  // What an item of a line is to the writer.
  enum class Kind : std::uint8_t { character, glyph, blank, run, style, skipped, line_end, page_end };
  struct Item {
    Kind kind;
    std::uint8_t value;  // the character, the glyph's character, the run's count, the style code
    std::size_t size;    // its bytes
    unsigned left_out;   // of its bytes, those that cannot be written
  };

  // The item at position, which is not plain text.
  Item item_at(std::size_t position) const {
    if (position + 1 < text_.size()) {  // the common items without a call
      std::uint8_t b = text_[position];
      if (b == ' ') return {Kind::blank, b, 1, 0};
      if (b == PT_LINE_END) return {Kind::line_end, 0, 1, 0};
      if (b >= PT_LINK1_ON && b <= PT_EMPH_OFF) return {Kind::style, b, 1, 0};
      if (b == PT_SPACE_RUN) return {Kind::run, text_[position + 1], 2, 0};
    }
    PageItem item = page_item_at(text_, position);
    unsigned bad = item.intact ? 0 : 1;  // an operand cut off, or a glyph not closed by 0Fh
    switch (item.token) {
      case PageToken::character:
        return {item.value == ' ' ? Kind::blank : Kind::character, item.value, item.size, bad};
      case PageToken::glyph:
        if (item.value < 0x20) return {Kind::glyph, item.value, item.size, bad};
        // The compiler writes a character from 20h up as itself: so will the
        // help text.
        return {item.value == ' ' ? Kind::blank : Kind::character, item.value, item.size, bad + 1};
      case PageToken::space_run:
        return {Kind::run, item.value, item.size, bad};
      case PageToken::line_end:
        return {Kind::line_end, 0, item.size, bad};
      case PageToken::style_code:
        // The reserved style codes show nothing and are never written.
        if (item.value <= PT_EMPH_OFF) return {Kind::style, item.value, item.size, bad};
        return {Kind::skipped, 0, item.size, bad + 1};
      case PageToken::other_code:
        return {Kind::skipped, 0, item.size, bad + 1};
      case PageToken::page_end:
        break;
    }
    return {Kind::page_end, 0, item.size, bad};
  }
  // Moves past the item read at the position.
  void take(const Item& item) {
    position_ += item.size;
    left_out_ += item.left_out;
  }
  // The item at the position, or a character for plain text.
  Item next_item() const { return plain_next() ? Item{Kind::character, 'x', 0, 0} : item_at(position_); }
  bool plain_next() const { return position_ < text_.size() && PLAIN[text_[position_]]; }

  // Writes the items of a line up to its end; false when the page ended.
  bool write_line() {
    for (;;) {
      if (plain_next()) {  // and then an item, which ends it
        std::size_t end = plain_end(text_, position_);
        const char* run = reinterpret_cast<const char*>(text_.data()) + position_;
        settle(*run);
        if (text_.size() - position_ >= GrowingBuffer::SLACK)
          out_.append_from_long(run, end - position_);
        else
          out_.append({run, end - position_});
        position_ = end;
      }
      Item item = item_at(position_);
      switch (item.kind) {
        case Kind::blank:
          // One blank before what is no blank, the most common: its group
          // without looking further.
          if (position_ + 1 < text_.size() && text_[position_ + 1] != ' ' &&
              text_[position_ + 1] != PT_SPACE_RUN && text_[position_ + 1] != PT_GLYPH) {
            take(item);
            settle(' ');
            out_.put(' ');
            continue;
          }
          blank_groups();
          continue;
        case Kind::run:
          blank_groups();
          continue;
        case Kind::line_end:
          take(item);
          return true;
        case Kind::page_end:
          take(item);
          return false;
        default:
          break;
      }
      take(item);
      switch (item.kind) {
        case Kind::style:
          style(item.value);
          break;
        case Kind::glyph:
          piece(item.value == 0 ? "\\(00h)" : glyph_utf8(item.value));
          break;
        case Kind::character: {
          static constexpr std::string_view MARKABLE = "\\[]{}*";
          char c = static_cast<char>(item.value);
          if (item.value < 0x80 && MARKABLE.find(c) != std::string_view::npos)
            pending_.push_back(c);
          else
            piece(pc_character_text(item.value));
          break;
        }
        default:
          break;  // shows nothing
      }
    }
  }

  // A style code, as a mark when it pairs up within its line: an opening
  // code with the next closing code of its kind, when no other opening code
  // of the kind comes between. The others are written by name.
  void style(std::uint8_t code) {
    static constexpr std::string_view MARKS[] = {"[[", "]]", "{{", "}}", "**", "**"};
    static constexpr std::string_view NAMES[] = {"\\(link1)",  "\\(/link1)", "\\(link2)",
                                                 "\\(/link2)", "\\(em)",     "\\(/em)"};
    int kind = (code - PT_LINK1_ON) / 2;
    bool opening = (code - PT_LINK1_ON) % 2 == 0;
    bool paired;
    if (opening) {
      // Paired when the next code of its kind on the line closes it. Each
      // look goes no further than that code, so a line is looked over at
      // most once for each kind.
      paired = false;
      for (std::size_t at = position_;;) {
        if (at < text_.size() && PLAIN[text_[at]]) {
          at = plain_end(text_, at);
          continue;
        }
        Item next = item_at(at);
        if (next.kind == Kind::line_end || next.kind == Kind::page_end) break;
        if (next.kind == Kind::style && (next.value - PT_LINK1_ON) / 2 == kind) {
          paired = (next.value - PT_LINK1_ON) % 2 == 1;
          break;
        }
        at += next.size;
      }
      open_[kind] = paired;
    } else {
      paired = open_[kind];
      open_[kind] = false;
    }
    piece(paired ? MARKS[code - PT_LINK1_ON] : NAMES[code - PT_LINK1_ON]);
  }

  // A piece that is no mark character: the characters waiting before it are
  // settled by its first byte, then it is written.
  void piece(std::string_view bytes) {
    settle(bytes[0]);
    out_.append(bytes);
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
      if (escaped_[k]) out_.put('\\');
      out_.put(pending_[k]);
    }
    pending_.clear();
  }

  // The blank counts that the compiler makes from the blank items next: a
  // run of blanks in a source becomes runs of 255, then one run of 3 or more
  // or one or two blanks. Blank items beyond that stood apart in the source,
  // and a \& keeps them apart.
  void blank_groups() {
    bool first = true;
    for (;;) {
      Item next = next_item();
      unsigned count = 0;
      // One or two blanks, the most common, first.
      auto blanks = [&] {
        ++count;
        take(next);
        next = next_item();
        if (next.kind == Kind::blank) {
          ++count;
          take(next);
        }
      };
      if (next.kind == Kind::blank) {
        blanks();
      } else if (next.kind == Kind::run) {
        for (; next.kind == Kind::run && next.value == LONGEST_RUN; next = next_item()) {
          count += LONGEST_RUN;
          take(next);
        }
        if (next.kind == Kind::run && next.value >= 3) {
          count += next.value;
          take(next);
        } else if (next.kind == Kind::blank) {
          blanks();
        } else if (count == 0) {
          count = next.value;  // a run of fewer than 3, which the compiler never writes
          take(next);
        }
      } else {
        return;
      }
      if (count == 0) continue;
      if (!first) piece("\\&");  // keeps two runs of the source apart
      first = false;
      settle(' ');
      out_.append_blanks(count);
    }
  }

  std::string& dest_;
  std::span<const std::uint8_t> text_;
  GrowingBuffer out_;  // the page's help text, handed on whole
  std::size_t position_ = 0;
  std::size_t line_start_ = 0;
  unsigned left_out_ = 0;
  bool open_[3] = {false, false, false};  // of each kind, an opening code paired on the line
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
    out += starts_number ? "\\(5Ch)" : pc_character_text(ch);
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
  return PageWriter(out_, text).write();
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
