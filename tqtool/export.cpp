// tqtool export --html|--text [-o OUT] FILE.hlp: a help file for a browser,
// or as plain text for grep and diff.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "format/help_file_reader.h"
#include "format/page_links.h"
#include "format/page_text_reader.h"
#include "format/text_area.h"
#include "tqtool/page_pieces.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

enum class Look : std::uint8_t { text, link1, link2, emphasis };

// One cell of a page as the help window draws it.
struct Cell {
  std::uint8_t ch = ' ';
  Look look = Look::text;
  int link = -1;  // the link whose text this cell can be clicked on, or -1
};

struct Link {
  std::optional<std::uint16_t> target;
};

struct DrawnPage {
  std::vector<std::vector<Cell>> rows;
  std::vector<Link> links;
};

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

// The page as the help window draws it, every row of it: lines wider than
// the text area go on at the start of the next row, and a style stays in
// force across line ends. A cell can be clicked on for a link when it is one
// of the first 32 characters after the link's start code with no blanks of
// a run or other code between, as the viewer's look-up finds links.
DrawnPage draw_page(std::span<const std::uint8_t> text, std::span<const PageEntry> index) {
  DrawnPage page;
  page.rows.emplace_back();
  Look look = Look::text;
  int open_link = -1;         // the link whose characters follow, if any
  int characters = 0;         // characters since its start code
  bool line_blocked = false;  // a code on this line stops the look-up for the rest of it
  int blanks_left = 0;
  PageTextReader reader(text);
  auto new_row = [&] { page.rows.emplace_back(); };
  // A full row of the text area is done at once, so the line end of a line
  // of exactly its width begins a row of its own, as in the help window.
  auto put = [&](std::uint8_t ch, int link) {
    page.rows.back().push_back({ch, look, link});
    if (static_cast<int>(page.rows.back().size()) == TEXT_COLS) new_row();
  };
  for (;;) {
    while (blanks_left > 0) {
      put(' ', -1);
      --blanks_left;
    }
    PageItem item = reader.next();
    switch (item.token) {
      case PageToken::character:
      case PageToken::glyph: {
        int passed = characters + (item.token == PageToken::character ? 1 : 0);
        put(item.value,
            open_link >= 0 && !line_blocked && passed <= static_cast<int>(MAX_LINK_TEXT) ? open_link : -1);
        ++characters;
        break;
      }
      case PageToken::style_code:
        look = look_after(item.value, look);
        open_link = -1;
        characters = 0;
        if (is_link_start(item.value)) {
          open_link = static_cast<int>(page.links.size());
          page.links.push_back({link_target(index, page_link_text(text, item.position + 1))});
        }
        break;
      case PageToken::space_run:
        blanks_left = item.value;
        open_link = -1;
        break;
      case PageToken::line_end:
        new_row();
        open_link = -1;
        line_blocked = false;
        break;
      case PageToken::page_end:
        return page;
      case PageToken::other_code:
        line_blocked = true;
        break;
    }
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

std::string page_anchor(std::size_t n) { return "page-" + std::to_string(n); }

std::string shown_title(const PageEntry& entry, std::size_t n) {
  std::string title = field_text(entry.title);
  return title.empty() ? "(page " + std::to_string(n) + ")" : pc_text_utf8(title);
}

const char* look_class(Look look) {
  switch (look) {
    case Look::link1:
      return "link1";
    case Look::link2:
      return "link2";
    case Look::emphasis:
      return "emphasis";
    case Look::text:
      break;
  }
  return nullptr;
}

// One row: runs of cells of one look and one link, each link an anchor to
// its page, or marked when it leads nowhere.
std::string html_row(const std::vector<Cell>& row, const std::vector<Link>& links) {
  std::string s;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t j = i;
    std::string chars;
    while (j < row.size() && row[j].look == row[i].look && row[j].link == row[i].link)
      chars += html_escaped(pc_char_utf8(row[j++].ch));
    const char* cls = look_class(row[i].look);
    std::string open = cls ? std::string("<span class=\"") + cls + "\">" : "";
    std::string close = cls ? "</span>" : "";
    if (row[i].link >= 0) {
      const Link& link = links[static_cast<std::size_t>(row[i].link)];
      if (link.target)
        chars = "<a href=\"#" + page_anchor(*link.target) + "\">" + chars + "</a>";
      else
        chars = "<span class=\"dead\" title=\"leads to no page\">" + chars + "</span>";
    }
    s += open + chars + close;
    i = j;
  }
  return s;
}

std::string export_html(std::span<const std::uint8_t> file, const std::string& name) {
  HelpFileLayout layout = read_help_layout(file);
  // Only the pages whose records the file holds.
  layout.index.resize(index_records_in_file(file, layout.header));
  std::string file_title = field_text(layout.header.file_title);
  std::string heading = html_escaped(file_title.empty() ? name : pc_text_utf8(file_title));
  std::ostringstream out;
  // The viewer's colours: text blue on cyan, links black and yellow, emphasis
  // bright white, the frame and title red on light grey.
  out << "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>"
      << heading
      << "</title>\n"
         "<style>\n"
         "body { margin: 2em; font-family: sans-serif; }\n"
         "nav ol { font-family: monospace; }\n"
         "section { margin: 2em 0; }\n"
         "h2.page-title { font: bold 1em monospace; margin: 0; padding: 0.3em 2ch; width: 59ch;\n"
         "  color: #aa0000; background: #aaaaaa; }\n"
         "pre.page { font-family: monospace; margin: 0; padding: 1em 2ch; width: 59ch; line-height: 1.25;\n"
         "  white-space: pre; color: #0000aa; background: #00aaaa; }\n"
         ".link1 { color: #000000; }\n"
         ".link2 { color: #ffff55; }\n"
         ".emphasis { color: #ffffff; }\n"
         "pre.page a { color: inherit; }\n"
         ".dead { text-decoration: line-through; cursor: not-allowed; }\n"
         "</style>\n</head>\n<body>\n"
         "<h1>"
      << heading << "</h1>\n<nav>\n<h2>Contents</h2>\n<ol start=\"0\">\n";
  for (std::size_t n = 0; n < layout.index.size(); ++n)
    out << "<li><a href=\"#" << page_anchor(n) << "\">" << html_escaped(shown_title(layout.index[n], n))
        << "</a></li>\n";
  out << "</ol>\n</nav>\n";
  for (std::size_t n = 0; n < layout.index.size(); ++n) {
    const PageEntry& entry = layout.index[n];
    DrawnPage page = draw_page(page_text_in_file(file, entry), layout.index);
    out << "<section id=\"" << page_anchor(n) << "\">\n<h2 class=\"page-title\">"
        << html_escaped(shown_title(entry, n)) << "</h2>\n<pre class=\"page\">";
    for (std::size_t r = 0; r < page.rows.size(); ++r)
      out << (r ? "\n" : "") << html_row(page.rows[r], page.links);
    out << "</pre>\n</section>\n";
  }
  out << "</body>\n</html>\n";
  return out.str();
}

// Each page after a form feed line (but the first) and a title line, its
// lines as the viewer shows their characters, in UTF-8.
std::string export_text(std::span<const std::uint8_t> file) {
  HelpFileLayout layout = read_help_layout(file);
  // Only the pages whose records the file holds.
  layout.index.resize(index_records_in_file(file, layout.header));
  std::string out;
  for (std::size_t n = 0; n < layout.index.size(); ++n) {
    const PageEntry& entry = layout.index[n];
    if (n > 0) out += "\f\n";
    out += "Page " + std::to_string(n) + ": " + pc_text_utf8(field_text(entry.title)) + "\n";
    PageTextReader reader(page_text_in_file(file, entry));
    for (PageItem item = reader.next(); item.token != PageToken::page_end; item = reader.next()) {
      if (item.token == PageToken::character || item.token == PageToken::glyph)
        out += pc_char_utf8(item.value);
      else if (item.token == PageToken::space_run)
        out.append(item.value, ' ');
      else if (item.token == PageToken::line_end)
        out += '\n';
    }
    out += '\n';
  }
  return out;
}

ExitStatus run_export(Arguments args, ToolStreams streams) {
  enum class Form { none, html, text } form = Form::none;
  OutputChoice output;
  std::string file, error;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--html" || arg == "--text")) {
      Form chosen = arg == "--html" ? Form::html : Form::text;
      if (form != Form::none && form != chosen)
        return usage_error(streams, "export: --html or --text, not both");
      form = chosen;
    } else if (!options_done && arg == "-o") {
      if (!take_output_option(args, &i, &output, &error)) return usage_error(streams, "export: " + error);
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return usage_error(streams, "export: unknown option '" + std::string(arg) + "'");
    } else if (!file.empty()) {
      return usage_error(streams, "export takes one help file");
    } else {
      file = arg;
    }
  }
  if (form == Form::none) return usage_error(streams, "export needs --html or --text");
  if (file.empty()) return usage_error(streams, "export needs a help file");
  std::string bytes;
  if (!read_named_input(file, InputKind::help_file, streams, &bytes)) return ExitStatus::usage_error;
  std::span<const std::uint8_t> view = byte_span(bytes);
  if (!help_magic_matches(read_help_header(view))) {
    streams.err << "tqtool: " << file << " is not a help file\n";
    return ExitStatus::found_errors;
  }
  std::string exported = form == Form::html ? export_html(view, file) : export_text(view);
  return write_tool_output(streams, output, file, exported);
}

}  // namespace

const Subcommand export_subcommand = {
    "export",
    "write a help file as one HTML page or as plain text",
    "usage: tqtool export --html|--text [-o OUT] FILE.hlp\n"
    "\n"
    "--html writes one self-contained HTML5 file: a list of all pages, then each\n"
    "page under its title in a block of 59 columns, drawn as the help window\n"
    "draws it (long lines go on in the next row) and in its colours. Links are\n"
    "links to the page they lead to; a link whose text is no page's title is\n"
    "struck through. --text writes UTF-8 plain text for grep and diff: each page\n"
    "is a line \"Page N: TITLE\" and the page's lines, and a form feed line\n"
    "stands between pages. Glyphs of the PC character set are written as their\n"
    "Unicode characters.\n"
    "\n"
    "The output goes to OUT (a file is written whole or not at all; a device or\n"
    "named pipe is written into), or with no -o or\n"
    "-o - to standard output. A file that is not a help file gives exit status 1;\n"
    "a usage error or a file that cannot be read or written gives 2.\n",
    run_export,
};

}  // namespace tqtool
