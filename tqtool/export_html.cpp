// The HTML export: the page drawn as the help window draws it, in a theme.
#include "tqtool/export_html.h"

#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
#include <emmintrin.h>
#endif

#include "format/help_file_reader.h"
#include "format/page_links.h"
#include "format/page_text_reader.h"
#include "format/text_area.h"
#include "format/title_table.h"
#include "tqtool/help_text_glyphs.h"
#include "tqtool/page_pieces.h"

namespace tqtool {

namespace {

enum class Look : std::uint8_t { text, link1, link2, emphasis };

Look look_after(std::uint8_t code, Look look) {
  switch (code) {
    case PT_LINK1_ON:
      return Look::link1;
    case PT_LINK2_ON:
      return Look::link2;
    case PT_EMPH_ON:
      return Look::emphasis;
    case PT_LINK1_OFF:
    case PT_LINK2_OFF:
    case PT_EMPH_OFF:
      return Look::text;
    default:
      return look;  // reserved codes change nothing
  }
}

std::string html_escaped(std::string_view utf8) {
  std::string s;
  for (char c : utf8) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      default:
        s += c;
    }
  }
  return s;
}

std::string shown_title(const PageEntry& entry, std::size_t n) {
  std::string title = field_text(entry.title);
  return title.empty() ? "(page " + std::to_string(n) + ")" : pc_text_utf8(title);
}

// The span that a look opens, or nothing for plain text: whole, so that a
// run of cells opens with one copy.
std::string_view look_opening(Look look) {
  switch (look) {
    case Look::link1:
      return "<span class=\"link1\">";
    case Look::link2:
      return "<span class=\"link2\">";
    case Look::emphasis:
      return "<span class=\"emphasis\">";
    case Look::text:
      break;
  }
  return {};
}

constexpr std::string_view DEAD_LINK_OPENING = "<span class=\"dead\" title=\"leads to no page\">";

// Bytes of page text that HTML shows as they are: ASCII from the blank to
// the tilde but the four that HTML gives a meaning.
constexpr bool is_plain_html(std::uint8_t b) {
  return b >= 0x20 && b < 0x7F && b != '&' && b != '<' && b != '>' && b != '"';
}

// Where the run of bytes that HTML shows as they are, from position on, ends.
std::size_t plain_html_end(std::span<const std::uint8_t> text, std::size_t position) {
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
  // Sixteen bytes at a time; compared as signed bytes, those from 80h up are
  // below the blank.
  const __m128i below = _mm_set1_epi8(0x1F), above = _mm_set1_epi8(0x7F);
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
  const __m128i quote = _mm_set1_epi8('"');
  while (position + 16 <= text.size()) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + position));
    __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
    __m128i marked = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)),
                                  _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, quote)));
    unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(marked, printable)));
    if (plain != 0xFFFFu) return position + static_cast<unsigned>(__builtin_ctz(~plain));
    position += 16;
  }
#endif
  while (position < text.size() && is_plain_html(text[position])) ++position;
  return position;
}

// The HTML of a PC character: its glyph, with the characters that HTML
// gives a meaning as references.
std::string_view html_char(std::uint8_t ch) {
  switch (ch) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return glyph_utf8(ch);
  }
}

// Writes a page as the help window draws it, every row of it, straight onto
// the end of the output: lines wider than the text area go on at the start
// of the next row, and a style stays in force across line ends. Each row is
// made of runs of cells of one look and one link, each link an anchor to its
// page, or marked when it leads nowhere. A cell can be clicked on for a link
// when it is one of the first 32 characters after the link's start code with
// no blanks of a run or other code between, as the viewer's look-up finds
// links.
class HtmlPage {
 public:
  HtmlPage(std::string& out, const TitleTable& titles, const std::vector<std::string>& anchors)
      : out_(out), targets_(titles), anchors_(anchors) {}

  void write(std::span<const std::uint8_t> text) {
    look_ = Look::text;
    column_ = 0;
    run_open_ = false;
    int open_link = -1;         // the link whose characters follow, if any
    int characters = 0;         // characters since its start code
    bool line_blocked = false;  // a code on this line stops the look-up for the rest of it
    links_.clear();
    std::size_t position = 0;
    for (;;) {
      // Plain characters outside a link, in pieces of at most the rest of
      // the row: most of a page is.
      if (open_link < 0) {
        std::size_t end = plain_html_end(text, position);
        while (position < end) {
          std::size_t piece = std::min<std::size_t>(end - position, TEXT_COLS - column_);
          cells(-1);
          out_.append(reinterpret_cast<const char*>(text.data()) + position, piece);
          advance(static_cast<int>(piece));
          position += piece;
        }
      }
      PageItem item = page_item_at(text, position);
      position += item.size;
      switch (item.token) {
        case PageToken::character:
        case PageToken::glyph: {
          int passed = characters + (item.token == PageToken::character ? 1 : 0);
          cells(open_link >= 0 && !line_blocked && passed <= static_cast<int>(MAX_LINK_TEXT) ? open_link
                                                                                             : -1);
          if (is_plain_html(item.value))
            out_ += static_cast<char>(item.value);
          else
            out_ += html_char(item.value);
          advance(1);
          ++characters;
          break;
        }
        case PageToken::style_code:
          look_ = look_after(item.value, look_);
          open_link = -1;
          characters = 0;
          if (is_link_start(item.value)) {
            open_link = static_cast<int>(links_.size());
            links_.push_back(targets_.of(read_link_text(text, item.position + 1)));
          }
          break;
        case PageToken::space_run:
          for (int blanks = item.value; blanks > 0;) {
            int piece = std::min(blanks, TEXT_COLS - column_);
            cells(-1);
            out_.append(static_cast<std::size_t>(piece), ' ');
            advance(piece);
            blanks -= piece;
          }
          open_link = -1;
          break;
        case PageToken::line_end:
          new_row();
          open_link = -1;
          line_blocked = false;
          break;
        case PageToken::page_end:
          close_run();
          return;
        case PageToken::other_code:
          line_blocked = true;
          break;
      }
    }
  }

 private:
  // Cells of the look in force and of `link` follow: the run of cells before
  // goes on, or ends and another begins.
  void cells(int link) {
    using namespace std::string_view_literals;
    if (run_open_ && run_look_ == look_ && run_link_ == link) return;
    close_run();
    run_open_ = true;
    run_look_ = look_;
    run_link_ = link;
    out_.append(look_opening(look_));
    if (link >= 0) {
      const std::optional<std::uint16_t>& target = links_[static_cast<std::size_t>(link)];
      if (target)
        out_.append("<a href=\"#"sv).append(anchors_[*target]).append("\">"sv);
      else
        out_.append(DEAD_LINK_OPENING);
    }
  }
  void close_run() {
    if (!run_open_) return;
    run_open_ = false;
    using namespace std::string_view_literals;
    if (run_link_ >= 0) out_.append(links_[static_cast<std::size_t>(run_link_)] ? "</a>"sv : "</span>"sv);
    if (run_look_ != Look::text) out_.append("</span>"sv);
  }
  // A full row of the text area is done at once, so the line end of a line
  // of exactly its width begins a row of its own, as in the help window.
  void advance(int columns) {
    column_ += columns;
    if (column_ == TEXT_COLS) new_row();
  }
  void new_row() {
    close_run();
    out_ += '\n';
    column_ = 0;
  }

  std::string& out_;
  LinkTargets targets_;                              // of the links, by the titles
  const std::vector<std::string>& anchors_;          // of the pages, by number
  std::vector<std::optional<std::uint16_t>> links_;  // the page's links, by number
  Look look_ = Look::text;
  int column_ = 0;
  bool run_open_ = false;
  Look run_look_ = Look::text;
  int run_link_ = -1;
};

// The list of pages; no page's anchor is made the same.
constexpr std::string_view CONTENTS_ANCHOR = "top";

std::string old_anchor(std::size_t n) { return "page-" + std::to_string(n); }

// The small letter of a PC character's accented capital, or the character.
std::uint8_t pc_small_letter(std::uint8_t ch) {
  static constexpr std::uint8_t CAPITALS[][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
                                                 {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}};
  for (const auto& c : CAPITALS)
    if (c[0] == ch) return c[1];
  return ch;
}

// A title's anchor: letters and digits in small letters (accented ones as
// UTF-8), a hyphen for each stretch of anything else.
std::string title_slug(const std::string& title) {
  std::string slug;
  bool hyphen = false;
  for (char byte : title) {
    std::uint8_t ch = static_cast<std::uint8_t>(byte);
    bool ascii_word = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z');
    // The accented letters of the PC character set (not the currency signs among them).
    bool accented = (ch >= 0x80 && ch <= 0x9A) || (ch >= 0xA0 && ch <= 0xA5);
    if (!ascii_word && !accented) {
      hyphen = !slug.empty();
      continue;
    }
    if (hyphen) slug += '-';
    hyphen = false;
    slug +=
        ascii_word ? std::string(1, static_cast<char>(std::tolower(ch))) : pc_char_utf8(pc_small_letter(ch));
  }
  return slug;
}

// CSS of a theme.
std::string theme_css(const HtmlTheme& t) {
  std::ostringstream css;
  css << "body { margin: 2em; font-family: sans-serif; color: " << t.body_text
      << "; background: " << t.body_background << "; }\n"
      << "nav ol { font-family: monospace; }\n"
      << "nav a, .page-nav a { color: " << t.nav_link << "; }\n"
      << "section { margin: 2em 0; }\n"
      << ".page-nav { margin: 0.3em 0; }\n"
      << "h2.page-title { font: bold 1em monospace; margin: 0; padding: 0.3em 2ch; width: 59ch;\n"
      << "  color: " << t.title_text << "; background: " << t.title_background << "; }\n"
      << "pre.page { font-family: monospace; margin: 0; padding: 1em 2ch; width: 59ch; line-height: 1;\n"
      << "  white-space: pre; color: " << t.page_text << "; background: " << t.page_background << "; }\n"
      << ".link1 { color: " << t.link1 << "; }\n"
      << ".link2 { color: " << t.link2 << "; }\n"
      << ".emphasis { color: " << t.emphasis << ";" << (t.bold_emphasis ? " font-weight: bold;" : "")
      << " }\n"
      << "pre.page a { color: inherit; }\n"
      << ".dead { color: " << t.dead_link << "; text-decoration: line-through; cursor: not-allowed; }\n";
  return css.str();
}

}  // namespace

const HtmlTheme& readable_theme() {
  // Dark text on white, the links in blue and brown, the titles white on
  // dark blue: every text colour meets a contrast of 4.5 to 1 or more.
  static const HtmlTheme theme = {"readable", "#1f1f1f", "#fafafa", "#0b5cad", "#ffffff",
                                  "#1d4e89",  "#1f1f1f", "#ffffff", "#0b5cad", "#8a4500",
                                  "#000000",  "#6b6b6b", true};
  return theme;
}

const HtmlTheme& pc_theme() {
  // The help window's colours: text blue on cyan, links black and yellow,
  // emphasis bright white, the title red on light grey.
  static const HtmlTheme theme = {"pc",      "#000000", "#ffffff", "#0000ee", "#aa0000", "#aaaaaa", "#0000aa",
                                  "#00aaaa", "#000000", "#ffff55", "#ffffff", "#0000aa", false};
  return theme;
}

const HtmlTheme* html_theme_named(std::string_view name) {
  for (const HtmlTheme* t : {&readable_theme(), &pc_theme()})
    if (t->name == name) return t;
  return nullptr;
}

std::vector<TextColours> text_colours(const HtmlTheme& t) {
  return {
      {"text", t.body_text, t.body_background},         {"page links", t.nav_link, t.body_background},
      {"page title", t.title_text, t.title_background}, {"page text", t.page_text, t.page_background},
      {"first link style", t.link1, t.page_background}, {"second link style", t.link2, t.page_background},
      {"emphasis", t.emphasis, t.page_background},      {"link to no page", t.dead_link, t.page_background}};
}

std::vector<std::string> page_anchors(std::span<const PageEntry> index) {
  std::set<std::string> taken = {std::string(CONTENTS_ANCHOR)};
  for (std::size_t n = 0; n < index.size(); ++n) taken.insert(old_anchor(n));
  std::vector<std::string> anchors;
  for (std::size_t n = 0; n < index.size(); ++n) {
    std::string slug = title_slug(field_text(index[n].title));
    if (slug.empty()) {
      anchors.push_back(old_anchor(n));
      continue;
    }
    std::string anchor = slug;
    for (int k = 2; taken.count(anchor) != 0; ++k) anchor = slug + "-" + std::to_string(k);
    taken.insert(anchor);
    anchors.push_back(anchor);
  }
  return anchors;
}

std::string export_html(std::string_view heading, std::span<const PageEntry> index,
                        std::span<const std::span<const std::uint8_t>> texts, const HtmlOptions& options) {
  std::ostringstream out;
  export_html(out, heading, index, texts, options);
  return out.str();
}

void export_html(std::ostream& out, std::string_view heading, std::span<const PageEntry> index,
                 std::span<const std::span<const std::uint8_t>> texts, const HtmlOptions& options) {
  export_html(
      out, heading, index,
      [texts](std::size_t n) { return std::optional<std::span<const std::uint8_t>>(texts[n]); }, options);
}

bool export_html(std::ostream& out, std::string_view heading, std::span<const PageEntry> index,
                 const ExportedText& text_of, const HtmlOptions& options) {
  std::vector<std::string> anchors = page_anchors(index);
  const TitleTable titles(index);
  std::string title = html_escaped(heading);
  out << "<!DOCTYPE html>\n<html"
      << (options.lang.empty() ? std::string() : " lang=\"" + html_escaped(options.lang) + "\"")
      << ">\n<head>\n<meta charset=\"utf-8\">\n<title>" << title << "</title>\n<style>\n"
      << theme_css(*options.theme) << "</style>\n</head>\n<body>\n<h1>" << title << "</h1>\n<nav id=\""
      << CONTENTS_ANCHOR << "\">\n<h2>" << html_escaped(options.contents_word) << "</h2>\n<ol start=\"0\">\n";
  for (std::size_t n = 0; n < index.size(); ++n)
    out << "<li><a href=\"#" << anchors[n] << "\">" << html_escaped(shown_title(index[n], n))
        << "</a></li>\n";
  out << "</ol>\n</nav>\n";
  std::string drawn;  // a page at a time
  HtmlPage page(drawn, titles, anchors);
  for (std::size_t n = 0; n < index.size(); ++n) {
    out << "<section id=\"" << anchors[n] << "\">\n";
    if (anchors[n] != old_anchor(n)) out << "<a id=\"" << old_anchor(n) << "\"></a>\n";
    out << "<h2 class=\"page-title\">" << html_escaped(shown_title(index[n], n)) << "</h2>\n"
        << "<p class=\"page-nav\"><a href=\"#" << CONTENTS_ANCHOR << "\">"
        << html_escaped(options.contents_word) << "</a>";
    if (n > 0)
      out << " <a href=\"#" << anchors[n - 1] << "\" rel=\"prev\">" << html_escaped(options.previous_word)
          << "</a>";
    if (n + 1 < index.size())
      out << " <a href=\"#" << anchors[n + 1] << "\" rel=\"next\">" << html_escaped(options.next_word)
          << "</a>";
    std::optional<std::span<const std::uint8_t>> text = text_of(n);
    if (!text) return false;
    drawn.clear();
    page.write(*text);
    out << "</p>\n<pre class=\"page\">" << drawn << "</pre>\n</section>\n";
  }
  out << "</body>\n</html>\n";
  return true;
}

}  // namespace tqtool
