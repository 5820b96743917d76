/*
 * Turns the bytes of a text into lines of placed characters and recognises the escapes and
 * directives in them. LineReader keeps only an offset and a line number between calls. Bytes that
 * are not UTF-8 stay in the line, marked invalid, so that the converter can report them where they
 * stand. The converter tries directive_of on a line first and directive_with_blanks only to warn
 * of a near miss.
 */
#include "tqtool/help_text_lines.h"

#include <algorithm>

#include "format/source_markup.h"
#include "tqtool/help_text_glyphs.h"

namespace tqtool {

namespace {

constexpr std::size_t LONGEST_NAME = 16;  // of a \(…) escape

int hex_digit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

}  // namespace

// chars[i + 1] must be the opening parenthesis: the name is read from the character after it.
EscapeName escape_name(const std::vector<TextChar>& chars, std::size_t i) {
  EscapeName e{{}, i + 2, false};
  while (e.close < chars.size() && chars[e.close].code_point != ')' && e.name.size() < LONGEST_NAME)
    e.name += chars[e.close++].code_point;
  // False at the end of the line and also for a name over the limit: with 16 characters the ')'
  // may still follow, with 17 `close` stands on the last of them.
  e.closed = e.close < chars.size() && chars[e.close].code_point == ')';
  return e;
}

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
    // Two digits cannot overflow the byte: FFh is 15 * 16 + 15 = 255.
    if (hi >= 0 && lo >= 0) return {true, false, 0, static_cast<std::uint8_t>(hi * 16 + lo)};
  }
  return {};
}

LineReader::LineReader(std::string_view text, std::uint32_t first_line) : text_(text), number_(first_line) {
  // In a text that is a byte order mark alone this leaves nothing to read, so next gives no line
  // at all.
  if (first_line == 1 && text_.starts_with(BYTE_ORDER_MARK)) at_ = BYTE_ORDER_MARK.size();
}

// On false the line is left untouched. Clearing keeps the vector's room, so one TextLine is best
// reused for a whole text.
bool LineReader::next(TextLine* line) {
  if (at_ >= text_.size()) return false;
  line->chars.clear();
  line->has_line_end = false;
  line->cut = false;
  // Columns can run ahead of the index in chars: after e and U+0301 the next letter is chars[1]
  // but stands in column 3.
  std::uint32_t column = 1;  // of the next character as the text holds it
  while (at_ < text_.size()) {
    char b = text_[at_];
    if (b == '\n' || b == '\r') {
      at_ += (b == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ? 2 : 1;
      line->has_line_end = true;
      break;
    }
    if (line->chars.size() == LONGEST_TEXT_LINE) {
      line->cut = true;
      // Skip to the line end but do not take it: the next round does, so has_line_end is set and
      // the following line starts in its right place.
      std::size_t end = text_.find_first_of("\r\n", at_);
      at_ = end == std::string_view::npos ? text_.size() : end;
      continue;
    }
    if (static_cast<unsigned char>(b) < 0x80) {
      // ASCII but line ends, most of any text, which composes with nothing:
      // as far as the line may go, in one loop.
      std::size_t end = at_;
      // The run stops where the line is full, which leaves the cut to the test above.
      std::size_t last = std::min(text_.size(), at_ + (LONGEST_TEXT_LINE - line->chars.size()));
      while (end < last && static_cast<unsigned char>(text_[end]) < 0x80 && text_[end] != '\n' &&
             text_[end] != '\r')
        ++end;
      for (; at_ < end; ++at_)
        line->chars.push_back({static_cast<unsigned char>(text_[at_]), true, {number_, column++}});
      continue;
    }
    Utf8Char c = read_utf8(text_, at_);
    at_ += c.size;
    TextPosition at{number_, column++};
    // Done before composing, so that the pair is looked up in its canonical form.
    if (c.valid) c.code_point = canonical_character(c.code_point);
    if (c.valid && !line->chars.empty() && line->chars.back().valid) {
      char32_t composed = composed_character(line->chars.back().code_point, c.code_point);
      if (composed != 0) {
        // The composed letter stays last in the line, so a second mark can compose with it in
        // turn.
        line->chars.back().code_point = composed;
        continue;
      }
    }
    // The cast keeps a byte such as FFh at 255 where char is signed.
    line->chars.push_back({c.valid ? c.code_point : static_cast<std::uint8_t>(b), c.valid, at});
  }
  line->end = {number_++, column};
  return true;
}

namespace {

// The directive whose word starts at `from` (after the backslash) and ends
// at `end` or a blank: the word, where it ends, and its entry.
const DirectiveWord* directive_word(std::u32string_view word) {
  for (const DirectiveWord& d : DIRECTIVE_WORDS)
    if (std::equal(word.begin(), word.end(), d.word.begin(), d.word.end())) return &d;
  return nullptr;
}

}  // namespace

DirectiveLine directive_of(std::span<const TextChar> chars) {
  if (chars.empty() || !is_text_char(chars[0], '\\')) return {};
  std::u32string word;
  std::size_t i = 1;
  // The limit only bounds the work: the longest directive word, endverbatim, has 11 letters.
  for (; i < chars.size() && chars[i].valid && chars[i].code_point >= 'a' && chars[i].code_point <= 'z' &&
         word.size() < 16;
       ++i)
    word += chars[i].code_point;
  const DirectiveWord* d = directive_word(word);
  if (d == nullptr) return {};
  // Here the argument index equals the line's length, so the argument is an empty span.
  if (i == chars.size()) return {d->directive, d->word, i};
  // Just one blank is passed over, and a tab does not count: in \contents 2-5 the argument starts
  // at index 10, and further blanks are left to its reader.
  if (d->takes_argument && is_text_char(chars[i], ' ')) return {d->directive, d->word, i + 1};
  return {};
}

DirectiveLine directive_with_blanks(std::span<const TextChar> chars) {
  std::size_t first = 0, last = chars.size();
  while (first < last && is_blank_char(chars[first])) ++first;
  while (last > first && is_blank_char(chars[last - 1])) --last;
  // A line without outer blanks is no near miss, nor is one already read as a directive, such as
  // \contents 2 with a blank after it.
  if (last - first == chars.size() || directive_of(chars).directive != Directive::none) return {};
  // The argument index counts from the backslash, not from the start of the line.
  return directive_of(chars.subspan(first, last - first));
}

bool reads_as_directive(std::string_view text) {
  if (!text.starts_with('\\')) return false;
  std::size_t end = 1;
  while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
  std::string_view word = text.substr(1, end - 1);
  for (const DirectiveWord& d : DIRECTIVE_WORDS)
    if (word == d.word) return end == text.size() || text[end] == ' ';
  return false;
}

// Lengths must agree as well. An invalid byte E9h does not match U+00E9, though both hold the same
// number.
bool chars_are(std::span<const TextChar> chars, std::u32string_view word) {
  return std::equal(chars.begin(), chars.end(), word.begin(), word.end(),
                    [](const TextChar& c, char32_t p) { return c.valid && c.code_point == p; });
}

}  // namespace tqtool
