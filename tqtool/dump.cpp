// tqtool dump [--json] FILE.hlp: what a help file holds, its codes made
// visible, and every way in which it departs from what tqc writes.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "format/help_file_reader.h"
#include "tqtool/command_line.h"
#include "tqtool/json_writer.h"
#include "tqtool/page_pieces.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tqtool.h"
#include "tqtool/valid_utf8.h"

namespace tqtool {

namespace {

struct DumpedFile {
  std::string name;
  std::span<const std::uint8_t> bytes;
  HelpFileLayout layout;
  std::size_t records = 0;  // index records the file holds, whole or in part
  std::vector<HelpFileProblem> problems;
  TitleTable titles;  // of layout.index, which does not move
};

DumpedFile read_dumped(const std::string& name, std::span<const std::uint8_t> bytes) {
  DumpedFile d{name, bytes, read_help_layout(bytes), 0, find_help_file_problems(bytes), {}};
  d.records = index_records_in_file(bytes, d.layout.header);
  return d;
}

std::string quoted(std::string_view bytes) { return std::string("\"").append(pc_text_utf8(bytes)) + "\""; }

// The text of a piece with its codes in braces; a brace of the text is doubled.
std::string shown_piece(const Piece& p, std::span<const PageEntry> index) {
  // A code and its operand in braces, said to be damaged where the operand is cut off.
  auto braced = [&](std::string_view code, const std::string& operand) {
    std::string s = "{";
    s.append(code).append(operand);
    if (!p.intact) s += ", damaged";
    return s + "}";
  };
  switch (p.kind) {
    case PieceKind::text: {
      std::string s;
      for (char c : p.bytes) {
        if (c == '{' || c == '}') s += c;
        s += pc_char_utf8(static_cast<std::uint8_t>(c));
      }
      return s;
    }
    case PieceKind::glyph:
      return braced("glyph ", hex_byte(p.value) + " " + pc_char_utf8(p.value));
    case PieceKind::space_run:
      return braced("run ", std::to_string(p.value));
    case PieceKind::link_start: {
      std::string to =
          p.target ? "page " + std::to_string(*p.target) + " " + quoted(field_text(index[*p.target].title))
                   : std::string("no page");
      return "{link" + std::to_string(p.value) + " to " + to + "}";
    }
    case PieceKind::link_end:
      return "{/link" + std::to_string(p.value) + "}";
    case PieceKind::emphasis_start:
      return "{emphasis}";
    case PieceKind::emphasis_end:
      return "{/emphasis}";
    case PieceKind::reserved_style:
      return "{style " + hex_byte(p.value) + "}";
    case PieceKind::code:
      return "{code " + hex_byte(p.value) + "}";
    case PieceKind::page_end:
      return "{page end}";
  }
  return "";
}

std::string problem_line(const HelpFileProblem& p) {
  std::string where = p.page ? "page " + std::to_string(*p.page) + ", offset " : "offset ";
  return std::string(help_file_fault_name(p.fault)) + " (" + where + std::to_string(p.offset) +
         "): " + p.text;
}

void dump_text(const DumpedFile& d, std::ostream& out) {
  const HelpHeader& h = d.layout.header;
  std::span<const PageEntry> index(d.layout.index.data(), d.records);
  out << d.name << ": " << d.bytes.size() << " bytes\n\n"
      << "Header\n"
      << "  file title    " << quoted(field_text(h.file_title)) << '\n'
      << "  ctrl-z        " << hex_byte(h.ctrl_z) << '\n'
      << "  magic         " << quoted(field_text(h.magic)) << '\n'
      << "  version       " << quoted(field_text(h.version)) << '\n'
      << "  page count    " << h.page_count << '\n'
      << "  largest page  " << h.max_page_length << '\n'
      << "  data offset   " << h.data_offset << '\n';

  out << "\nIndex";
  if (d.records < h.page_count)
    out << " (the file holds " << d.records << " of its " << h.page_count << " records)";
  out << "\n  page  length  lines   offset  title\n";
  for (std::size_t n = 0; n < index.size(); ++n) {
    char row[64];
    std::snprintf(row, sizeof row, "  %4zu  %6u  %5u  %7u  ", n, unsigned{index[n].length},
                  unsigned{index[n].lines}, unsigned{index[n].offset});
    out << row << quoted(field_text(index[n].title)) << '\n';
  }

  for (std::size_t n = 0; n < index.size(); ++n) {
    const PageEntry& entry = index[n];
    out << "\nPage " << n << ' ' << quoted(field_text(entry.title)) << '\n';
    std::span<const std::uint8_t> text = page_text_in_file(d.bytes, entry);
    if (text.empty() && entry.length > 0) {
      out << "  (its text lies outside the file)\n";
      continue;
    }
    if (text.size() < entry.length)
      out << "  (the file holds " << text.size() << " of its " << entry.length << " bytes)\n";
    std::vector<PageLine> lines = page_lines(text, d.titles);
    for (std::size_t l = 0; l < lines.size(); ++l) {
      char number[32];
      std::snprintf(number, sizeof number, "%5zu  ", l);
      std::string shown;
      for (const Piece& p : lines[l]) shown += shown_piece(p, d.layout.index);
      out << number << shown << '\n';
    }
  }

  out << "\nProblems\n";
  if (d.problems.empty()) out << "  none: the file is as tqc writes it\n";
  for (const HelpFileProblem& p : d.problems) out << "  " << problem_line(p) << '\n';
}

void json_piece(JsonWriter& json, const Piece& p) {
  static const char* const kinds[] = {"text",     "glyph",        "space_run",      "link", "link_end",
                                      "emphasis", "emphasis_end", "reserved_style", "code", "page_end"};
  json.begin_object();
  json.member("type", kinds[static_cast<int>(p.kind)]);
  json.member("at", p.position);
  switch (p.kind) {
    case PieceKind::text:
      json.member("text", pc_text_utf8(p.bytes));
      break;
    case PieceKind::glyph:
      json.member("code", p.value);
      json.member("char", pc_char_utf8(p.value));
      json.member("intact", p.intact);
      break;
    case PieceKind::space_run:
      json.member("count", p.value);
      json.member("intact", p.intact);
      break;
    case PieceKind::link_start:
      json.member("style", p.value);
      json.member("link_text", pc_text_utf8(p.link_text));
      json.member("target", p.target);
      break;
    case PieceKind::link_end:
      json.member("style", p.value);
      break;
    case PieceKind::reserved_style:
    case PieceKind::code:
      json.member("code", p.value);
      break;
    case PieceKind::emphasis_start:
    case PieceKind::emphasis_end:
    case PieceKind::page_end:
      break;
  }
  json.end_object();
}

void dump_json(const DumpedFile& d, std::ostream& out) {
  const HelpHeader& h = d.layout.header;
  JsonWriter json(out);
  json.begin_object();
  json.member("file", d.name);
  json.member("file_bytes", hex_bytes(d.name));  // "file" is made UTF-8; these are its bytes
  json.member("size", d.bytes.size());
  json.key("header");
  json.begin_object();
  json.member("file_title", pc_text_utf8(field_text(h.file_title)));
  json.member("ctrl_z", h.ctrl_z);
  json.member("magic", pc_text_utf8(field_text(h.magic)));
  json.member("version", pc_text_utf8(field_text(h.version)));
  json.member("page_count", h.page_count);
  json.member("max_page_length", h.max_page_length);
  json.member("data_offset", h.data_offset);
  json.end_object();
  json.key("pages");
  json.begin_array();
  for (std::size_t n = 0; n < d.records; ++n) {
    const PageEntry& entry = d.layout.index[n];
    std::span<const std::uint8_t> text = page_text_in_file(d.bytes, entry);
    json.begin_object();
    json.member("number", n);
    json.member("title", pc_text_utf8(field_text(entry.title)));
    json.member("length", entry.length);
    json.member("lines", entry.lines);
    json.member("offset", entry.offset);
    json.member("bytes_in_file", text.size());
    json.key("text");
    json.begin_array();
    if (!text.empty()) {
      for (const PageLine& line : page_lines(text, d.titles)) {
        json.begin_array();
        for (const Piece& p : line) json_piece(json, p);
        json.end_array();
      }
    }
    json.end_array();
    json.end_object();
  }
  json.end_array();
  json.key("problems");
  json.begin_array();
  for (const HelpFileProblem& p : d.problems) {
    json.begin_object();
    json.member("name", help_file_fault_name(p.fault));
    json.member("page", p.page);
    json.member("offset", p.offset);
    json.member("text", p.text);
    json.end_object();
  }
  json.end_array();
  json.end_object();
}

ExitStatus run_dump(Arguments args, ToolStreams streams) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(args, {{"--json"}}, &line, &error)) return usage_error(streams, "dump: " + error);
  if (line.operands.size() > 1) return usage_error(streams, "dump takes one help file");
  const bool as_json = line.has("--json");
  std::string file = line.operands.empty() ? std::string() : std::string(line.operands.front());
  if (file.empty()) return usage_error(streams, "dump needs a help file");
  std::string bytes;
  if (!read_named_input(file, InputKind::help_file, streams, &bytes)) return ExitStatus::usage_error;
  DumpedFile d = read_dumped(file, byte_span(bytes));
  d.titles = TitleTable(d.layout.index);
  if (as_json)
    dump_json(d, streams.out);
  else
    dump_text(d, streams.out);
  return d.problems.empty() ? ExitStatus::success : ExitStatus::found_errors;
}

}  // namespace

const Subcommand dump_subcommand = {
    "dump",
    "show a help file's header, index and pages with their codes",
    "usage: tqtool dump [--json] FILE.hlp\n"
    "\n"
    "Prints the header (file title, ctrl-z, magic, version, page count, largest\n"
    "page, data offset), the page index (number, length, lines, offset, title)\n"
    "and each page's text, one line of the page a line, with its codes in braces:\n"
    "\n"
    "  {link1 to page 3 \"Index\"}Index{/link1}   a link in the first style, and\n"
    "                                           the page it leads to, or \"no page\"\n"
    "  {link2 ...} {/link2}                     the second link style\n"
    "  {emphasis} {/emphasis}                   emphasis\n"
    "  {glyph 03h ♥}   {run 5}                  a glyph, a run of 5 blanks\n"
    "  {style 16h}  {code 01h}  {page end}      bytes that tqc never writes there\n"
    "\n"
    "A brace of the text itself is doubled. Text is shown as the glyphs of the PC\n"
    "character set, in UTF-8. Last come the problems: each way in which the file\n"
    "departs from what tqc writes, by name (data-offset, first-offset,\n"
    "offsets-chain, max-page-length, file-size, magic, short-header, ctrl-z,\n"
    "version, reserved, file-title, page-count, short-index, page-title,\n"
    "page-length, text-outside-file, page-end, lines, space-run, glyph,\n"
    "unwritten-code), with the page and the file offset.\n"
    "\n"
    "--json prints the same as one JSON document:\n"
    "\n"
    "  {\"file\": NAME, \"file_bytes\": HEX, \"size\": BYTES,\n"
    "   \"header\": {\"file_title\", \"ctrl_z\", \"magic\", \"version\", \"page_count\",\n"
    "              \"max_page_length\", \"data_offset\"},\n"
    "   \"pages\": [{\"number\", \"title\", \"length\", \"lines\", \"offset\",\n"
    "              \"bytes_in_file\", \"text\": [LINE, ...]}, ...],\n"
    "   \"problems\": [{\"name\", \"page\" (or null), \"offset\", \"text\"}, ...]}\n"
    "\n"
    "A LINE is an array of pieces, objects with \"type\" and \"at\" (the offset in\n"
    "the page text): \"text\" with \"text\"; \"glyph\" with \"code\", \"char\", \"intact\";\n"
    "\"space_run\" with \"count\", \"intact\"; \"link\" with \"style\" (1 or 2),\n"
    "\"link_text\", \"target\" (a page number or null); \"link_end\" with \"style\";\n"
    "\"emphasis\", \"emphasis_end\", \"page_end\"; \"reserved_style\" and \"code\" with\n"
    "\"code\". Titles and texts are the PC characters' glyphs in UTF-8. The index\n"
    "lists the records that the file holds. A file NAME that is not UTF-8 has\n"
    "U+FFFD for each byte that is not; \"file_bytes\" holds its bytes in\n"
    "hexadecimal.\n"
    "\n"
    "Exit status: 0 the file is as tqc writes it, 1 it has problems, 2 a usage\n"
    "error or a file that cannot be read.\n",
    run_dump,
};

}  // namespace tqtool
