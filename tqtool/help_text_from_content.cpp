// Pages to help text, in the canonical form: each page line is a line of
// text, pages are parted by \page lines, a page's title comes first, and
// marks are escaped only where they would otherwise be read as markup.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "format/help_format.h"
#include "format/page_text_reader.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_glyphs.h"
#include "tqtool/help_text_lines.h"

namespace tqtool {

namespace {

constexpr unsigned LONGEST_RUN = 255;

// One item of a page line.
struct Item {
  enum Kind : std::uint8_t { character, glyph, blank, run, style } kind;
  std::uint8_t value;  // the character, the glyph's character, the run's count, the style code
};

using Line = std::vector<Item>;

// The page text's lines, and how many of its bytes cannot be written.
struct PageLines {
  std::vector<Line> lines{{}};
  unsigned left_out = 0;
};

PageLines split_page(const std::vector<std::uint8_t>& text) {
  PageLines page;
  PageTextReader reader(text);
  for (;;) {
    PageItem item = reader.next();
    Line& line = page.lines.back();
    if (!item.intact) ++page.left_out;  // an operand cut off, or a glyph not closed by 0Fh
    switch (item.token) {
      case PageToken::character:
        line.push_back({item.value == ' ' ? Item::blank : Item::character, item.value});
        break;
      case PageToken::glyph:
        if (item.value < 0x20) {
          line.push_back({Item::glyph, item.value});
        } else {
          // The compiler writes a character from 20h up as itself: so will
          // the help text.
          ++page.left_out;
          line.push_back({item.value == ' ' ? Item::blank : Item::character, item.value});
        }
        break;
      case PageToken::space_run:
        line.push_back({Item::run, item.value});
        break;
      case PageToken::line_end:
        page.lines.emplace_back();
        break;
      case PageToken::style_code:
        // The reserved style codes show nothing and are never written.
        if (item.value <= PT_EMPH_OFF)
          line.push_back({Item::style, item.value});
        else
          ++page.left_out;
        break;
      case PageToken::other_code:
        ++page.left_out;
        break;
      case PageToken::page_end:
        return page;
    }
  }
}

bool is_blank(const Line& line, std::size_t i) {
  return i < line.size() && (line[i].kind == Item::blank || line[i].kind == Item::run);
}

// The blank counts that the compiler makes from the blank items at i: a run
// of blanks in a source becomes runs of 255, then one run of 3 or more or
// one or two blanks. Blank items beyond that stood apart in the source.
std::vector<unsigned> blank_groups(const Line& line, std::size_t& i) {
  std::vector<unsigned> groups;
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
    if (count > 0) groups.push_back(count);
  }
  return groups;
}

// Which style codes of a line pair up into marks: an opening code with the
// next closing code of its kind, when no other opening code of the kind
// comes between. The others are written by name.
std::vector<bool> paired_styles(const Line& line) {
  std::vector<bool> paired(line.size(), false);
  constexpr int KINDS = 3;
  std::ptrdiff_t open[KINDS] = {-1, -1, -1};
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i].kind != Item::style) continue;
    int kind = (line[i].value - PT_LINK1_ON) / 2;
    bool opening = (line[i].value - PT_LINK1_ON) % 2 == 0;
    if (opening) {
      open[kind] = static_cast<std::ptrdiff_t>(i);
    } else if (open[kind] >= 0) {
      paired[static_cast<std::size_t>(open[kind])] = paired[i] = true;
      open[kind] = -1;
    }
  }
  return paired;
}

std::string style_text(std::uint8_t code, bool paired) {
  static constexpr std::string_view MARKS[] = {"[[", "]]", "{{", "}}", "**", "**"};
  static constexpr std::string_view NAMES[] = {"\\(link1)",  "\\(/link1)", "\\(link2)",
                                               "\\(/link2)", "\\(em)",     "\\(/em)"};
  return std::string(paired ? MARKS[code - PT_LINK1_ON] : NAMES[code - PT_LINK1_ON]);
}

std::string pc_character_text(std::uint8_t ch) {
  if (ch == 0xFF) return "\\(FFh)";  // its glyph, the no-break space, is read as a blank
  return glyph_utf8(ch);
}

// A piece of a written line. A mark character or a backslash among the
// characters is escaped only when the piece after it would join it into
// markup, which is known once that piece is written.
struct Piece {
  std::string text;
  char literal = 0;  // one of \ [ ] { } *, still to be decided
};

bool joins_backslash(char next) {
  static constexpr std::string_view JOINING = "\\#$[]{}*(&";
  return next != 0 && JOINING.find(next) != std::string_view::npos;
}

std::string line_text(const Line& line) {
  std::vector<Piece> pieces;
  std::vector<bool> paired = paired_styles(line);
  for (std::size_t i = 0; i < line.size();) {
    if (is_blank(line, i)) {
      std::vector<unsigned> groups = blank_groups(line, i);
      for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) pieces.push_back({"\\&", 0});  // keeps two runs of the source apart
        pieces.push_back({std::string(groups[g], ' '), 0});
      }
      continue;
    }
    const Item& item = line[i];
    if (item.kind == Item::style) {
      pieces.push_back({style_text(item.value, paired[i]), 0});
    } else if (item.kind == Item::glyph) {
      pieces.push_back({item.value == 0 ? "\\(00h)" : glyph_utf8(item.value), 0});
    } else {
      static constexpr std::string_view MARKABLE = "\\[]{}*";
      char c = static_cast<char>(item.value);
      bool markable = item.value < 0x80 && MARKABLE.find(c) != std::string_view::npos;
      pieces.push_back({markable ? std::string() : pc_character_text(item.value), markable ? c : char{0}});
    }
    ++i;
  }
  char next = 0;
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
    if (p->literal == '\\') {
      p->text = joins_backslash(next) ? "\\\\" : "\\";
    } else if (p->literal != 0) {
      p->text = next == p->literal ? std::string("\\") + p->literal : std::string(1, p->literal);
    }
    if (!p->text.empty()) next = p->text[0];
  }
  std::string text;
  for (const Piece& p : pieces) text += p.text;
  // A page line that only looks like a directive (the page break, \fill, ...),
  // also with blanks beside it (which the converter warns of): its backslash
  // is written as \\.
  std::size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos && reads_as_directive(std::string_view(text).substr(first)))
    text.insert(first, 1, '\\');  // one character: GCC 12 warns falsely of the string form
  return text;
}

// A page title is the rest of its line as it stands; only FFh, and a
// backslash that would start a character's number, need a number of their own.
std::string title_text(const std::string& title) {
  std::string text;
  for (std::size_t i = 0; i < title.size(); ++i) {
    std::uint8_t ch = static_cast<std::uint8_t>(title[i]);
    auto hex = [&](std::size_t k) { return std::isxdigit(static_cast<unsigned char>(title[k])) != 0; };
    bool starts_number = ch == '\\' && i + 5 < title.size() && title[i + 1] == '(' && hex(i + 2) &&
                         hex(i + 3) && (title[i + 4] == 'h' || title[i + 4] == 'H') && title[i + 5] == ')';
    if (starts_number) {
      text += "\\(5Ch)";
    } else {
      text += pc_character_text(ch);
    }
  }
  return text;
}

}  // namespace

std::string help_text_from_content(const HelpContent& content, std::vector<std::string>* left_out) {
  std::string out;
  std::string file_title;
  for (char c : content.file_title)
    if (c >= 0x20 && c < 0x7F) file_title += c;  // the compiler keeps nothing else there
  if (!file_title.empty()) out += "\\$" + file_title + "\n";
  for (std::size_t n = 0; n < content.pages.size(); ++n) {
    const HelpPageContent& page = content.pages[n];
    if (n > 0) out += "\\page\n";
    if (!page.title.empty()) out += "\\#" + title_text(page.title) + "\n";
    PageLines lines = split_page(page.text);
    for (const Line& line : lines.lines) out += line_text(line) + "\n";
    if (lines.left_out > 0 && left_out != nullptr)
      left_out->push_back("page " + std::to_string(n) + ": " + std::to_string(lines.left_out) +
                          " code(s) that the compiler never writes: left out where they show nothing, "
                          "else written as the compiler writes what they show");
  }
  return out;
}

}  // namespace tqtool
