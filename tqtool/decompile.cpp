// tqtool decompile [--text] [-o OUT] FILE.hlp: the help source of a help file,
// or its help text.
#include "tqtool/decompile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compile_driver.h"
#include "format/help_file_reader.h"
#include "format/page_text_reader.h"
#include "format/source_markup.h"
#include "tqtool/command_line.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/page_pieces.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tool_output.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

// The hyphen code that writes nothing and makes no length test: it parts
// blanks that must not make one run.
constexpr char NOTHING = static_cast<char>(SRC_HYPHEN_NOTHING);

// The source, built page by page and fragment by fragment onto the end of
// one string. Blanks of the source make runs, so blanks that must stay
// apart are kept apart by a byte that gives nothing.
class PageSource {
 public:
  explicit PageSource(std::string& text) : text_(text) {}
  void literal_blank() {
    if (run_blanks_ || literal_blanks_ == 2) separate();
    text_ += ' ';
    ++literal_blanks_;
  }
  void run(unsigned count) {
    if (run_blanks_ || literal_blanks_) separate();
    text_.append(count, ' ');
    run_blanks_ = true;
  }
  void other(std::string_view bytes) {
    text_ += bytes;
    literal_blanks_ = 0;
    run_blanks_ = false;
  }
  void other(char byte) {
    text_ += byte;
    literal_blanks_ = 0;
    run_blanks_ = false;
  }
  // E1h c E1h: the character c, whatever the compiler would take it for.
  void escaped(std::uint8_t c) {
    constexpr char literal = static_cast<char>(SRC_LITERAL);
    const char bytes[] = {literal, static_cast<char>(c), literal};
    other(std::string_view(bytes, sizeof bytes));
  }
  // The next page starts here.
  void start_page() { page_start_ = text_.size(); }
  std::size_t page_size() const { return text_.size() - page_start_; }

 private:
  void separate() { other(NOTHING); }

  std::string& text_;
  std::size_t page_start_ = 0;
  int literal_blanks_ = 0;
  bool run_blanks_ = false;
};

// Bytes of page text that a source holds as they are, whatever stands
// around them: printable ASCII but the blank and the backslash.
constexpr bool is_plain(std::uint8_t b) { return b > ' ' && b < 0x7F && b != SRC_DIRECTIVE; }

std::string escaped(std::uint8_t c) {
  constexpr char literal = static_cast<char>(SRC_LITERAL);
  return {literal, static_cast<char>(c), literal};
}

Decompiled refusal(std::optional<std::uint16_t> page, std::size_t offset, std::string reason) {
  Decompiled d;
  d.page = page;
  d.offset = offset;
  d.reason = std::move(reason);
  return d;
}

// "\$TITLE": a file title holds only 20h-7Eh, zero-padded.
std::optional<Decompiled> file_title_source(const HelpHeader& header, std::string* out) {
  std::string title = field_text(header.file_title);
  for (std::size_t i = title.size(); i < sizeof header.file_title; ++i)
    if (header.file_title[i] != 0)
      return refusal(std::nullopt, i, "the file title has bytes after its zero byte");
  for (std::size_t i = 0; i < title.size(); ++i) {
    auto c = static_cast<std::uint8_t>(title[i]);
    if (c < 0x20 || c > 0x7E)
      return refusal(std::nullopt, i,
                     "the file title holds " + hex_byte(c) + ", which tqc never puts in one");
  }
  if (!title.empty()) *out = std::string(FILE_TITLE_DIRECTIVE).append(title) + "\n";
  return std::nullopt;
}

// "\#TITLE": any byte of a page title can be written, below 20h (a zero
// byte too) and E1h itself through the literal escape.
std::string page_title_source(const PageEntry& entry) {
  std::size_t end = MAX_PAGE_TITLE;
  while (end > 0 && entry.title[end - 1] == 0) --end;
  if (end == 0) return "";
  std::string s = PAGE_TITLE_DIRECTIVE;
  for (std::size_t i = 0; i < end; ++i) {
    auto c = static_cast<std::uint8_t>(entry.title[i]);
    s += c < 0x20 || c == SRC_LITERAL ? escaped(c) : std::string(1, static_cast<char>(c));
  }
  return s + "\n";
}

Decompiled decompile(std::span<const std::uint8_t> file) {
  std::vector<HelpFileProblem> problems = find_help_file_problems(file);
  if (!problems.empty()) {
    const HelpFileProblem& p = problems.front();
    return refusal(p.page, p.offset, std::string(help_file_fault_name(p.fault)) + ": " + p.text);
  }
  HelpFileLayout layout = read_help_layout(file);
  std::string file_title;
  if (auto refused = file_title_source(layout.header, &file_title)) return *refused;

  std::string whole;
  whole.reserve(file.size() + file.size() / 8);
  std::vector<std::size_t> page_sizes;  // of each page's source
  page_sizes.reserve(layout.index.size());
  PageSource source(whole);
  for (std::size_t n = 0; n < layout.index.size(); ++n) {
    const PageEntry& entry = layout.index[n];
    auto page = static_cast<std::uint16_t>(n);
    source.start_page();
    if (n == 0) source.other(file_title);
    source.other(page_title_source(entry));
    std::span<const std::uint8_t> text = page_text_in_file(file, entry);
    std::size_t position = 0;
    for (;;) {
      // Plain text in one piece, with the single blanks between its words,
      // which stand as themselves too: most of a page is.
      std::size_t plain_end = position;
      for (;;) {
        while (plain_end < text.size() && is_plain(text[plain_end])) ++plain_end;
        if (plain_end == position || plain_end + 1 >= text.size() || text[plain_end] != ' ' ||
            !is_plain(text[plain_end + 1]))
          break;
        plain_end += 2;
      }
      if (plain_end > position) {
        source.other(
            std::string_view(reinterpret_cast<const char*>(text.data()) + position, plain_end - position));
        position = plain_end;
      }
      PageItem item = page_item_at(text, position);
      if (item.token == PageToken::page_end) break;
      position += item.size;
      std::size_t at = entry.offset + item.position;
      switch (item.token) {
        case PageToken::character:
          if (item.value == ' ')
            source.literal_blank();
          else if (item.value == SRC_DIRECTIVE)
            source.other(std::string_view("\\\\", 2));
          else if (item.value < 0x7F)
            source.other(static_cast<char>(item.value));
          else
            source.escaped(item.value);
          break;
        case PageToken::glyph:
          source.escaped(item.value);
          break;
        case PageToken::space_run:
          if (item.value < 3)
            return refusal(page, at,
                           "a run of " + std::to_string(item.value) +
                               " blanks: tqc writes fewer than three blanks as themselves");
          source.run(item.value);
          break;
        case PageToken::line_end:
          source.other('\n');
          break;
        case PageToken::style_code:
          source.other(static_cast<char>(style_mark_of_code(item.value)));
          break;
        case PageToken::page_end:
        case PageToken::other_code:
          break;  // found as problems above
      }
    }
    // The compile ends once fewer than five bytes follow a page, so a last
    // page needs five of its own.
    if (n > 0 && n + 1 == layout.index.size())
      while (source.page_size() + 1 < tqc::END_SLACK) source.other(NOTHING);
    source.other('\f');
    page_sizes.push_back(source.page_size());
  }

  // A long source is read in loads, and a page must fit one.
  if (whole.size() >= tqc::CHUNKED_SOURCE_LENGTH) {
    for (std::size_t n = 0; n < page_sizes.size(); ++n)
      if (page_sizes[n] >= tqc::LOAD_LENGTH)
        return refusal(static_cast<std::uint16_t>(n), layout.index[n].offset,
                       "its source would be " + std::to_string(page_sizes[n]) +
                           " bytes, more than tqc reads of a long source at once");
  }

  // What tqc makes of the source is checked against the file itself.
  // Each page as it is compiled, so that the pages are not held twice.
  std::size_t compiled_pages = 0;
  std::optional<Decompiled> differs;  // the first page that does not compile to the file's
  CompiledSource compiled = compile_source_in_memory(whole, [&](unsigned n, const HelpPageContent& got) {
    ++compiled_pages;
    if (differs || n >= layout.index.size()) return;
    std::span<const std::uint8_t> text = page_text_in_file(file, layout.index[n]);
    if (got.title != field_text(layout.index[n].title) ||
        !std::equal(text.begin(), text.end(), got.text.begin(), got.text.end()))
      differs = refusal(static_cast<std::uint16_t>(n), layout.index[n].offset,
                        "the source made for this page does not compile to it");
  });
  if (compiled.result != SourceCompileResult::complete || compiled_pages != layout.index.size())
    return refusal(std::nullopt, 0, "the source made for it does not compile to it");
  if (differs) return *differs;
  if (compiled.content.file_title != field_text(layout.header.file_title))
    return refusal(std::nullopt, 0, "the source made for it does not give its file title");

  Decompiled d;
  d.reproducible = true;
  d.source = std::move(whole);
  return d;
}

ExitStatus run_decompile(Arguments args, ToolStreams streams) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(args, {{"--text"}, true}, &line, &error))
    return usage_error(streams, "decompile: " + error);
  if (line.operands.size() > 1) return usage_error(streams, "decompile takes one help file");
  const bool as_text = line.has("--text");
  const OutputChoice& output = line.output;
  std::string file = line.operands.empty() ? std::string() : std::string(line.operands.front());
  if (file.empty()) return usage_error(streams, "decompile needs a help file");
  std::string bytes;
  if (!read_named_input(file, InputKind::help_file, streams, &bytes)) return ExitStatus::usage_error;
  std::span<const std::uint8_t> help = byte_span(bytes);
  Decompiled d = decompile_help_file(help);
  if (!d.reproducible) {
    streams.err << "tqtool: " << file << ": ";
    if (d.page) streams.err << "page " << *d.page << ", ";
    streams.err << "offset " << d.offset << ": no source gives this file: " << d.reason << '\n';
    return ExitStatus::found_errors;
  }
  if (!as_text) return write_tool_output(streams, output, file, d.source);
  // The help text of the file's own pages, which the source just made
  // reproduces exactly, written a page at a time.
  d.source = std::string();  // not needed for the text
  HelpFileLayout layout = read_help_layout(help);
  return write_tool_output_by(streams, output, file, [&](std::ostream& out) {
    std::string text;
    HelpTextWriter writer(text, field_text(layout.header.file_title));
    for (const PageEntry& entry : layout.index) {
      writer.page(field_text(entry.title), page_text_in_file(help, entry));
      if (text.size() >= std::size_t{1} << 20) {  // handed on in pieces of about 1 MiB
        out << text;
        text.clear();
      }
    }
    out << text;
    return true;
  });
}

}  // namespace

Decompiled decompile_help_file(std::span<const std::uint8_t> file) { return decompile(file); }

const Subcommand decompile_subcommand = {
    "decompile",
    "write the help source that tqc compiles to a help file",
    "usage: tqtool decompile [--text] [-o OUT [--force]] FILE.hlp\n"
    "\n"
    "Writes a help source that tqc compiles to a help file equal to FILE.hlp\n"
    "byte for byte: the file title and each page's title as directives, links\n"
    "and emphasis as the word processor's marks (92h/93h, 94h/95h, 9Dh/9Ch),\n"
    "characters from 7Fh up and glyphs as E1h escapes, and ACh (which tqc\n"
    "drops) where blanks must stay apart. The source goes to OUT (a file is\n"
    "written whole or not at all; a device or named pipe is written into), or\n"
    "with no -o or -o - to standard output.\n"
    "\n"
    "With --text it writes help text instead (UTF-8, see 'tqtool help src'),\n"
    "which tqtool src turns into a source of the same help file.\n"
    "\n"
    "A help file that no source can give (damaged, or made by hand) gets the\n"
    "page and the file offset that cannot be reproduced, and nothing is written.\n"
    "\n"
    "Exit status: 0 written, 1 no source gives the file, 2 a usage error or a\n"
    "file that cannot be read or written.\n",
    run_decompile,
};

}  // namespace tqtool
