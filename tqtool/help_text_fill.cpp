#include "tqtool/help_text_fill.h"

#include <string>

#include "tqtool/help_text_glyphs.h"

namespace tqtool {

namespace {

enum class UnitKind : std::uint8_t { blank, character, link_on, link_off, emphasis, kept };

// A stretch of a line's characters that is one thing to the converter: a
// character, an escape, a mark or a blank.
struct Unit {
  UnitKind kind;
  std::size_t first;  // into the line's characters
  std::size_t count;
  int width;           // columns of the page line (a tab's are counted where it stands)
  int link = 0;        // for link marks: 1 or 2
  bool paired = true;  // for a link start: its end follows in the paragraph
};

// Box drawing and the block elements (shades, halves, the full block).
bool is_box_drawing(char32_t c) { return c >= 0x2500 && c <= 0x259F; }

// The units of a line, as the converter reads its characters.
std::vector<Unit> line_units(const std::vector<TextChar>& chars) {
  std::vector<Unit> units;
  auto is = [&](std::size_t i, char32_t c) { return i < chars.size() && is_text_char(chars[i], c); };
  for (std::size_t i = 0; i < chars.size();) {
    const TextChar& c = chars[i];
    Unit u{UnitKind::character, i, 1, 1};
    if (is_blank_char(c)) {
      u.kind = UnitKind::blank;
    } else if (is(i, '\f')) {
      u.kind = UnitKind::kept;
    } else if (is(i, '\\')) {
      if (is(i + 1, '#') || is(i + 1, '$')) {
        u = {UnitKind::kept, i, chars.size() - i, 0};
      } else if (is(i + 1, '&')) {
        u = {UnitKind::character, i, 2, 0};
      } else if (is(i + 1, '(')) {
        EscapeName name = escape_name(chars, i);
        NamedEscape e = named_escape(name.name);
        if (!name.closed) {
          u = {UnitKind::character, i, 2, 0};
        } else if (e.known && e.is_mark) {
          u = {UnitKind::character, i, name.close + 1 - i, 0};
        } else {
          u = {UnitKind::character, i, name.close + 1 - i, e.known ? 1 : 0};
        }
      } else if (i + 1 < chars.size() && chars[i + 1].valid &&
                 std::u32string_view(U"\\[]{}*").find(chars[i + 1].code_point) != std::u32string_view::npos) {
        u.count = 2;
      }
    } else if ((is(i, '[') && is(i + 1, '[')) || (is(i, '{') && is(i + 1, '{'))) {
      u = {UnitKind::link_on, i, 2, 0, is(i, '[') ? 1 : 2};
    } else if ((is(i, ']') && is(i + 1, ']')) || (is(i, '}') && is(i + 1, '}'))) {
      u = {UnitKind::link_off, i, 2, 0, is(i, ']') ? 1 : 2};
    } else if (is(i, '*') && is(i + 1, '*')) {
      u = {UnitKind::emphasis, i, 2, 0};
    } else if (c.valid) {
      std::string_view stand_in = ascii_stand_in(c.code_point);
      if (!stand_in.empty()) u.width = static_cast<int>(stand_in.size());
    }
    units.push_back(u);
    i += u.count;
  }
  return units;
}

// A unit of the paragraph with its characters.
struct Piece {
  Unit unit;
  std::span<const TextChar> chars;
};

struct Word {
  std::vector<Piece> pieces;
  TextPosition at;
  bool emphasis_after = false;  // emphasis is on after the word
  TextPosition emphasis_from;   // where it was opened
};

int advance(int column, const Piece& p) {
  if (p.unit.kind == UnitKind::blank && is_text_char(p.chars[0], '\t'))
    return (column / TAB_STOP + 1) * TAB_STOP;
  return column + p.unit.width;
}

int width_from(const Word& word, int column) {
  int end = column;
  for (const Piece& p : word.pieces) end = advance(end, p);
  return end - column;
}

// The words of the paragraph after the first line's indent. Marks are
// paired first, so that only a link that is closed holds its blanks and only
// emphasis that is closed is opened again after a line end. A line end is
// a blank, one of `line_ends` (a blank at its place for each line).
std::vector<Word> paragraph_words(std::span<const TextLine> paragraph,
                                  const std::vector<TextChar>& line_ends) {
  std::vector<Piece> pieces;
  for (std::size_t n = 0; n < paragraph.size(); ++n) {
    const TextLine& line = paragraph[n];
    std::vector<Unit> units = line_units(line.chars);
    std::size_t u = 0;
    while (u < units.size() && units[u].kind == UnitKind::blank) ++u;  // the indent
    for (; u < units.size(); ++u)
      pieces.push_back({units[u], std::span(line.chars).subspan(units[u].first, units[u].count)});
    pieces.push_back({{UnitKind::blank, 0, 1, 1}, std::span(&line_ends[n], 1)});
  }
  // A link start is paired when the next mark of its kind ends it.
  std::size_t emphasis_marks = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Unit& u = pieces[i].unit;
    emphasis_marks += u.kind == UnitKind::emphasis;
    if (u.kind != UnitKind::link_on) continue;
    u.paired = false;
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      const Unit& v = pieces[j].unit;
      if ((v.kind == UnitKind::link_on || v.kind == UnitKind::link_off) && v.link == u.link) {
        u.paired = v.kind == UnitKind::link_off;
        break;
      }
    }
  }
  std::vector<Word> words;
  Word word;
  int open_link = 0;
  bool emphasis = false;
  TextPosition emphasis_from;
  std::size_t emphasis_seen = 0;
  auto end_word = [&] {
    if (word.pieces.empty()) return;
    word.emphasis_after = emphasis;
    word.emphasis_from = emphasis_from;
    words.push_back(std::move(word));
    word = Word{};
  };
  for (const Piece& p : pieces) {
    if (p.unit.kind == UnitKind::blank && open_link == 0) {
      end_word();
      continue;
    }
    if (word.pieces.empty()) word.at = p.chars[0].at;
    if (p.unit.kind == UnitKind::link_on && p.unit.paired && open_link == 0) open_link = p.unit.link;
    if (p.unit.kind == UnitKind::link_off && p.unit.link == open_link) open_link = 0;
    if (p.unit.kind == UnitKind::emphasis) {
      // The last of an odd number of marks is left open, as written, for
      // the converter to report.
      ++emphasis_seen;
      if (emphasis || emphasis_seen < emphasis_marks) {
        emphasis = !emphasis;
        emphasis_from = p.chars[0].at;
      }
    }
    word.pieces.push_back(p);
  }
  end_word();
  return words;
}

// The leading blanks of a line, as characters.
std::span<const TextChar> indent_of(const TextLine& line) {
  std::size_t n = 0;
  while (n < line.chars.size() && is_blank_char(line.chars[n])) ++n;
  return std::span(line.chars).first(n);
}

int columns_of_blanks(std::span<const TextChar> blanks) {
  int column = 0;
  for (const TextChar& c : blanks)
    column = is_text_char(c, '\t') ? (column / TAB_STOP + 1) * TAB_STOP : column + 1;
  return column;
}

}  // namespace

bool is_kept_line(const TextLine& line) {
  for (const TextChar& c : line.chars)
    if (c.valid && is_box_drawing(c.code_point)) return true;
  for (const Unit& u : line_units(line.chars))
    if (u.kind == UnitKind::kept) return true;
  return false;
}

bool is_blank_line(const TextLine& line) {
  for (const TextChar& c : line.chars)
    if (!is_blank_char(c)) return false;
  return true;
}

int indent_columns(const TextLine& line) { return columns_of_blanks(indent_of(line)); }

std::vector<TextLine> fill_paragraph(std::span<const TextLine> paragraph,
                                     std::vector<TextDiagnostic>* diagnostics) {
  std::vector<TextLine> lines;
  if (paragraph.empty()) return lines;
  std::span<const TextChar> first_indent = indent_of(paragraph[0]);
  std::span<const TextChar> rest_indent = paragraph.size() > 1 ? indent_of(paragraph[1]) : first_indent;
  std::vector<TextChar> line_ends;
  for (const TextLine& l : paragraph) line_ends.push_back({' ', true, l.end});
  std::vector<Word> words = paragraph_words(paragraph, line_ends);
  TextLine line;
  int column = 0;
  bool holds_word = false;
  auto emphasis_mark = [&](TextPosition at) {
    line.chars.push_back({'*', true, at});
    line.chars.push_back({'*', true, at});
  };
  auto start_line = [&](std::span<const TextChar> indent) {
    line = TextLine{};
    line.chars.assign(indent.begin(), indent.end());
    line.has_line_end = true;
    column = columns_of_blanks(indent);
    holds_word = false;
  };
  start_line(first_indent);
  const Word* previous = nullptr;
  for (const Word& w : words) {
    if (holds_word && column + 1 + width_from(w, column + 1) > FILL_COLUMNS) {
      line.end = {line.chars.back().at.line, line.chars.back().at.column + 1};
      if (previous->emphasis_after) emphasis_mark(previous->emphasis_from);
      lines.push_back(std::move(line));
      start_line(rest_indent);
      if (previous->emphasis_after) emphasis_mark(previous->emphasis_from);
    }
    if (holds_word) {
      line.chars.push_back({' ', true, w.at});
      ++column;
    }
    int width = width_from(w, column);
    if (column + width > FILL_COLUMNS && diagnostics != nullptr)
      diagnostics->push_back({w.at, TextSeverity::warning,
                              "this word is " + std::to_string(width) +
                                  " columns wide and does not fit in the " + std::to_string(FILL_COLUMNS) +
                                  " columns of a filled line: it stands whole on a row of its own"});
    for (const Piece& p : w.pieces) {
      line.chars.insert(line.chars.end(), p.chars.begin(), p.chars.end());
      column = advance(column, p);
    }
    holds_word = true;
    previous = &w;
  }
  line.end = paragraph.back().end;
  line.has_line_end = paragraph.back().has_line_end;
  lines.push_back(std::move(line));
  return lines;
}

}  // namespace tqtool
