// tqtool export --html|--text [-o OUT] FILE.hlp|FILE.tqt: a help file for a
// browser, or as plain text for grep and diff.
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "format/help_file_reader.h"
#include "format/page_text_reader.h"
#include "tqtool/command_line.h"
#include "tqtool/export_html.h"
#include "tqtool/help_file_parts.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_check.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/help_text_glyphs.h"
#include "tqtool/page_pieces.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"
#include "tqtool/valid_utf8.h"

namespace tqtool {

namespace {

// The pages to export, from a help file read a page at a time or compiled
// from help text.
struct ExportedPages {
  std::string file_title;  // PC characters
  std::vector<PageEntry> index;
  std::vector<std::span<const std::uint8_t>> texts;  // of help text's pages
  HelpFileParts* file = nullptr;                     // or the help file's
  std::string lang;                                  // from the help text's \lang line
  CompiledSource compiled;                           // holds the texts of a help text's pages

  // Page n's text, valid until the next is asked for; none when it cannot
  // be read.
  std::optional<std::span<const std::uint8_t>> text(std::size_t n) const {
    if (file != nullptr) return file->page_text(index[n]);
    return texts[n];
  }
};

// Each page after a form feed line (but the first) and a title line, its
// lines as the viewer shows their characters, in UTF-8; false when a page
// cannot be read.
bool export_text(std::ostream& stream, const ExportedPages& pages) {
  std::string out;  // a page at a time
  for (std::size_t n = 0; n < pages.index.size(); ++n) {
    out.clear();
    if (n > 0) out += "\f\n";
    out += "Page " + std::to_string(n) + ": " + pc_text_utf8(field_text(pages.index[n].title)) + "\n";
    std::optional<std::span<const std::uint8_t>> page = pages.text(n);
    if (!page) return false;
    std::span<const std::uint8_t> text = *page;
    for (std::size_t position = 0;;) {
      // ASCII in one piece: most of a page is.
      std::size_t end = position;
      while (end < text.size() && text[end] >= 0x20 && text[end] < 0x7F) ++end;
      out.append(reinterpret_cast<const char*>(text.data()) + position, end - position);
      PageItem item = page_item_at(text, end);
      if (item.token == PageToken::page_end) break;
      position = end + item.size;
      if (item.token == PageToken::character || item.token == PageToken::glyph)
        out += glyph_utf8(item.value);
      else if (item.token == PageToken::space_run)
        out.append(item.value, ' ');
      else if (item.token == PageToken::line_end)
        out += '\n';
    }
    out += '\n';
    stream << out;
  }
  return true;
}

// A help file's pages: only those whose records the file holds, their texts
// read when they are written.
bool pages_of_help_file(HelpFileParts& file, ExportedPages* pages) {
  std::span<const std::uint8_t> head = file.head();
  if (!help_magic_matches(read_help_header(head))) return false;
  HelpFileLayout layout = read_help_layout(head);
  pages->file_title = field_text(layout.header.file_title);
  pages->index = layout.index;
  pages->file = &file;
  return true;
}

// The pages that help text compiles to, or false after its diagnostics.
bool pages_of_help_text(const std::string& name, const std::string& text, ToolStreams streams,
                        ExportedPages* pages) {
  DiagnosticBudget budget;
  SourceFromText converted = help_text_to_source(text, false, &budget);
  std::string lines;
  for (const TextDiagnostic& d : converted.diagnostics) lines += format_text_diagnostic(name, d) + '\n';
  lines += budget_summary(name, budget);
  if (!lines.empty()) streams.err << lines;
  if (converted.has_errors()) return false;
  pages->compiled = compile_source_in_memory(converted.source);
  if (pages->compiled.result != SourceCompileResult::complete) {
    streams.err << name + ": error: tqc does not compile the source of this text: " +
                       compile_problem_text(pages->compiled) + '\n';
    return false;
  }
  pages->lang = converted.lang;
  pages->file_title = pages->compiled.content.file_title;
  for (const HelpPageContent& page : pages->compiled.content.pages) {
    PageEntry entry{};
    page.title.copy(entry.title, sizeof entry.title - 1);
    pages->index.push_back(entry);
    pages->texts.push_back(page.text);
  }
  return true;
}

ExitStatus run_export(Arguments args, ToolStreams streams) {
  enum class Form { none, html, text } form = Form::none;
  HtmlOptions html;
  std::optional<std::string> lang;
  std::string file, error;
  bool second_file = false;
  // The options of the HTML page that take a value.
  const struct {
    std::string_view name;
    std::string* value;
  } words[] = {{"--contents-word", &html.contents_word},
               {"--previous-word", &html.previous_word},
               {"--next-word", &html.next_word}};
  // Each argument is taken as it comes, so that the first fault is the one told.
  auto take = [&](std::string_view option, std::string_view value, std::string* fault) {
    if (option.empty()) {
      second_file = !file.empty();
      file = value;
      return !second_file;
    }
    if (option == "--html" || option == "--text") {
      Form chosen = option == "--html" ? Form::html : Form::text;
      if (form != Form::none && form != chosen) {
        *fault = "--html or --text, not both";
        return false;
      }
      form = chosen;
    } else if (option == "--lang") {
      lang = std::string(value);
    } else if (option == "--theme") {
      html.theme = html_theme_named(value);
      if (html.theme == nullptr) {
        *fault = "no theme '" + std::string(value) + "' (readable or pc)";
        return false;
      }
    } else {
      for (const auto& w : words)
        if (w.name == option) *w.value = value;
    }
    return true;
  };
  CommandLine line;
  const OptionSet accepted{{"--html", "--text"},
                           true,
                           false,
                           {"--lang", "--theme", "--contents-word", "--previous-word", "--next-word"},
                           take};
  if (!parse_command_line(args, accepted, &line, &error))
    return second_file ? usage_error(streams, "export takes one help file")
                       : usage_error(streams, "export: " + error);
  const OutputChoice& output = line.output;
  if (form == Form::none) return usage_error(streams, "export needs --html or --text");
  if (file.empty()) return usage_error(streams, "export needs a help file");
  bool from_text = is_help_text_name(file);
  ExportedPages pages;
  tqsys::InputParts input;
  HelpFileParts parts(input);
  auto cannot_read = [&] { return report_unreadable(streams, file, parts.error()); };
  if (from_text) {
    std::string bytes;
    if (!read_named_input(file, InputKind::help_text, streams, &bytes)) return ExitStatus::usage_error;
    if (!pages_of_help_text(file, bytes, streams, &pages)) return ExitStatus::found_errors;
  } else {
    if (!open_named_input(file, InputKind::help_file, streams, &input)) return ExitStatus::usage_error;
    if (!parts.read_index()) return cannot_read();
    if (!pages_of_help_file(parts, &pages)) {
      streams.err << "tqtool: " << file << " is not a help file\n";
      return ExitStatus::found_errors;
    }
  }
  html.lang = lang.value_or(pages.lang);
  std::string heading = pages.file_title.empty() ? valid_utf8(file) : pc_text_utf8(pages.file_title);
  // Written as it is made, straight into the new file, from one page at a
  // time: a large export is never held whole in memory.
  auto exported = [&](std::ostream& out) {
    if (form == Form::html)
      return export_html(
          out, heading, pages.index, [&pages](std::size_t n) { return pages.text(n); }, html);
    return export_text(out, pages);
  };
  ExitStatus status = write_tool_output_by(streams, output, file, exported);
  if (!parts.error().empty()) return cannot_read();
  return status;
}

}  // namespace

const Subcommand export_subcommand = {
    "export",
    "write a help file as one HTML page or as plain text",
    "usage: tqtool export --html|--text [OPTIONS] [-o OUT [--force]] FILE.hlp|FILE.tqt\n"
    "\n"
    "--html writes one self-contained HTML5 file: a list of all pages, then each\n"
    "page under its title in a block of 59 columns, drawn as the help window\n"
    "draws it (long lines go on in the next row), with links to the list and to\n"
    "the pages before and after it. Links are links to the page they lead to; a\n"
    "link whose text is no page's title is struck through. A page's anchor is\n"
    "made from its title (#index for Index), so that links to it stay when\n"
    "pages are added; #page-N leads to page N as well.\n"
    "  --lang CODE           the language of the page (by default that of the\n"
    "                        help text's \\lang line, else none is named)\n"
    "  --theme readable|pc   readable (the default) is dark text on white, each\n"
    "                        colour with a contrast of 4.5:1 at least; pc is the\n"
    "                        help window's colours\n"
    "  --contents-word WORD, --previous-word WORD, --next-word WORD\n"
    "                        the headings and links (Contents, Previous, Next)\n"
    "--text writes UTF-8 plain text for grep and diff: each page is a line\n"
    "\"Page N: TITLE\" and the page's lines, and a form feed line stands between\n"
    "pages. Glyphs of the PC character set are written as their Unicode\n"
    "characters. FILE.tqt, help text, is compiled as tqc compiles its source.\n"
    "\n"
    "The output goes to OUT (a file is written whole or not at all; a device or\n"
    "named pipe is written into), or with no -o or\n"
    "-o - to standard output. A file that is not a help file, or help text with\n"
    "an error, gives exit status 1; a usage error or a file that cannot be read\n"
    "or written gives 2.\n",
    run_export,
};

}  // namespace tqtool
