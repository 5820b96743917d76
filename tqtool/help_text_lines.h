// The lines of a help text as characters with their places, the form that
// the converter, the paragraph filler and the directives work on.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tqtool/help_text.h"

namespace tqtool {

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
// line end at the very end of the text starts no further line. A combining
// mark after a character that composes with it is taken into it (é written
// as e and U+0301 is é, at the place of the e), as editors may write either.
// The lines are numbered from first_line: a part of a text that begins at
// that line; a byte order mark is skipped only at the start of line 1.
class LineReader {
 public:
  explicit LineReader(std::string_view text, std::uint32_t first_line = 1);
  bool next(TextLine* line);

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::uint32_t number_ = 1;
};

inline bool is_text_char(const TextChar& c, char32_t code_point) {
  return c.valid && c.code_point == code_point;
}
inline bool is_blank_char(const TextChar& c) { return is_text_char(c, ' ') || is_text_char(c, '\t'); }

// A tab moves to the next multiple of this many columns of the page line.
inline constexpr int TAB_STOP = 8;

// The name of a \(…) escape whose backslash is chars[i], and whether a ')'
// closes it, at chars[close]. Names are short; looking no further keeps a
// line of many "\(" linear.
struct EscapeName {
  std::u32string name;
  std::size_t close;
  bool closed;
};
EscapeName escape_name(const std::vector<TextChar>& chars, std::size_t i);

// What a \(…) escape stands for.
struct NamedEscape {
  bool known = false;
  bool is_mark = false;
  std::uint8_t mark = 0;  // the source mark, for a style
  std::uint8_t ch = 0;    // the PC character, for XXh
};
NamedEscape named_escape(const std::u32string& name);

// A line of its own that is no page line: \page ends the page; \fill and
// \nofill turn the filling of paragraphs on and off; \verbatim and
// \endverbatim keep the lines between them as written; \contents [RANGE]
// lists the pages; \lang CODE names the language of the text.
enum class Directive : std::uint8_t { none, page, fill, nofill, verbatim, endverbatim, contents, lang };

struct DirectiveWord {
  std::string_view word;  // after the backslash
  Directive directive;
  bool takes_argument;  // after a blank
};
inline constexpr DirectiveWord DIRECTIVE_WORDS[] = {
    {"page", Directive::page, false},
    {"fill", Directive::fill, false},
    {"nofill", Directive::nofill, false},
    {"verbatim", Directive::verbatim, false},
    {"endverbatim", Directive::endverbatim, false},
    {"contents", Directive::contents, true},
    {"lang", Directive::lang, true},
};

struct DirectiveLine {
  Directive directive = Directive::none;
  std::string_view word;
  std::size_t argument = 0;  // index of the argument's first character (after the blank)
};

// What a line is, when it is a directive: the backslash in its first column,
// the word, and nothing after it but the argument of a word that takes one.
DirectiveLine directive_of(std::span<const TextChar> chars);

// A line that is a directive but for blanks beside it, as editors leave
// them: it is text, which an author hardly means. The directive, or none.
DirectiveLine directive_with_blanks(std::span<const TextChar> chars);

// Whether a line of page text written as UTF-8 (without its leading blanks)
// would be read as a directive, or as one with blanks beside it: its
// backslash must then be written doubled.
bool reads_as_directive(std::string_view text);

// Whether the characters spell `word` exactly.
bool chars_are(std::span<const TextChar> chars, std::u32string_view word);

}  // namespace tqtool
