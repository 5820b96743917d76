// tqtool dump [--json] FILE.hlp: what a help file holds, its codes made
// visible, and every way in which it departs from what tqc writes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/cp437.h"
#include "format/help_file_reader.h"
#include "tqtool/command_line.h"
#include "tqtool/help_file_parts.h"
#include "tqtool/json_writer.h"
#include "tqtool/output_buffer.h"
#include "tqtool/page_pieces.h"
#include "tqtool/subcommand_table.h"
#include "tqtool/tool_files.h"
#include "tqtool/tqtool.h"
#include "tqtool/valid_utf8.h"

namespace tqtool {

namespace {

// A help file read a part at a time: its header and index are held, and
// each page's text only while it is dumped.
struct DumpedFile {
  std::string name;
  HelpFileParts& parts;
  HelpFileLayout layout;
  std::size_t records = 0;   // index records the file holds, whole or in part
  std::size_t problems = 0;  // found so far
  TitleTable titles;         // of layout.index, which does not move
};

std::string quoted(std::string_view bytes) { return std::string("\"").append(pc_text_utf8(bytes)) + "\""; }

// Page text characters as their glyphs in UTF-8; plain ASCII goes as it
// stands, in runs. With `braces`, a brace is doubled (the dump's codes are
// in braces).
void put_pc_text(OutputBuffer& out, std::string_view bytes, bool braces) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    bool special = b < 0x20 || b >= 0x7F || (braces && (b == '{' || b == '}'));
    if (!special) continue;
    out.append(bytes.substr(plain, i - plain));
    plain = i + 1;
    if (braces && (b == '{' || b == '}')) {
      out.put(static_cast<char>(b));
      out.put(static_cast<char>(b));
    } else {
      const Utf8Glyph& glyph = cp437_utf8(b);
      out.append(std::string_view(glyph.bytes, glyph.length));
    }
  }
  out.append(bytes.substr(plain));
}

void put_hex_byte(OutputBuffer& out, std::uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  out.put(digits[b >> 4]);
  out.put(digits[b & 15]);
  out.put('h');
}

// The text of a piece with its codes in braces; a brace of the text is doubled.
void put_shown_piece(OutputBuffer& out, const Piece& p, std::span<const PageEntry> index) {
  // The end of a code with an operand, said to be damaged where the operand is cut off.
  auto close = [&] { out.append(p.intact ? std::string_view("}") : std::string_view(", damaged}")); };
  switch (p.kind) {
    case PieceKind::text:
      put_pc_text(out, p.bytes, true);
      return;
    case PieceKind::glyph: {
      out.append("{glyph ");
      put_hex_byte(out, p.value);
      out.put(' ');
      const Utf8Glyph& glyph = cp437_utf8(p.value);
      out.append(std::string_view(glyph.bytes, glyph.length));
      close();
      return;
    }
    case PieceKind::space_run:
      out.append("{run ");
      out.number(p.value);
      close();
      return;
    case PieceKind::link_start:
      out.append(p.value == 1 ? std::string_view("{link1 to ") : std::string_view("{link2 to "));
      if (p.target) {
        out.append("page ");
        out.number(*p.target);
        out.append(" \"");
        // A page past the records the file holds has a record of zeros.
        if (*p.target < index.size()) {
          const char* title = index[*p.target].title;
          put_pc_text(out, std::string_view(title, strnlen(title, sizeof index[*p.target].title)), false);
        }
        out.append("\"}");
      } else {
        out.append("no page}");
      }
      return;
    case PieceKind::link_end:
      out.append(p.value == 1 ? std::string_view("{/link1}") : std::string_view("{/link2}"));
      return;
    case PieceKind::emphasis_start:
      out.append("{emphasis}");
      return;
    case PieceKind::emphasis_end:
      out.append("{/emphasis}");
      return;
    case PieceKind::reserved_style:
      out.append("{style ");
      put_hex_byte(out, p.value);
      out.put('}');
      return;
    case PieceKind::code:
      out.append("{code ");
      put_hex_byte(out, p.value);
      out.put('}');
      return;
    case PieceKind::page_end:
      out.append("{page end}");
      return;
  }
}

std::string problem_line(const HelpFileProblem& p) {
  std::string where = p.page ? "page " + std::to_string(*p.page) + ", offset " : "offset ";
  return std::string(help_file_fault_name(p.fault)) + " (" + where + std::to_string(p.offset) +
         "): " + p.text;
}

// Finds the problems of the file, each page read again, and gives each to
// `each` as it is found: they are not held, as a damaged file may have one
// at every byte. false when a page cannot be read.
bool find_problems(DumpedFile& d, const std::function<void(const HelpFileProblem&)>& each) {
  find_help_file_problems(
      d.parts.head(), d.parts.size(), [&d](const PageEntry& entry) { return d.parts.page_text(entry); },
      [&](HelpFileProblem p) {
        ++d.problems;
        each(p);
      });
  return d.parts.error().empty();
}

// "    0  ": the number of a line of a page, as the dump shows it.
void put_line_number(OutputBuffer& out, std::size_t line) {
  char number[32];
  int n = std::snprintf(number, sizeof number, "%5zu  ", line);
  out.append(std::string_view(number, static_cast<std::size_t>(n)));
}

// false when a page cannot be read.
bool dump_text(DumpedFile& d, OutputBuffer& out) {
  const HelpHeader& h = d.layout.header;
  std::span<const PageEntry> index(d.layout.index.data(), d.records);
  std::string head = d.name + ": " + std::to_string(d.parts.size()) + " bytes\n\n" + "Header\n" +
                     "  file title    " + quoted(field_text(h.file_title)) + '\n' + "  ctrl-z        " +
                     hex_byte(h.ctrl_z) + '\n' + "  magic         " + quoted(field_text(h.magic)) + '\n' +
                     "  version       " + quoted(field_text(h.version)) + '\n' + "  page count    " +
                     std::to_string(h.page_count) + '\n' + "  largest page  " +
                     std::to_string(h.max_page_length) + '\n' + "  data offset   " +
                     std::to_string(h.data_offset) + '\n';
  out.append(head);

  out.append("\nIndex");
  if (d.records < h.page_count)
    out.append(" (the file holds " + std::to_string(d.records) + " of its " + std::to_string(h.page_count) +
               " records)");
  out.append("\n  page  length  lines   offset  title\n");
  for (std::size_t n = 0; n < index.size(); ++n) {
    char row[64];
    int length = std::snprintf(row, sizeof row, "  %4zu  %6u  %5u  %7u  ", n, unsigned{index[n].length},
                               unsigned{index[n].lines}, unsigned{index[n].offset});
    out.append(std::string_view(row, static_cast<std::size_t>(length)));
    out.append(quoted(field_text(index[n].title)));
    out.put('\n');
  }

  // Each line of a page: its number, then its pieces.
  struct Lines {
    OutputBuffer& out;
    std::span<const PageEntry> all;
    std::size_t line = 0;
    void piece(const Piece& p) { put_shown_piece(out, p, all); }
    void line_end() {
      out.put('\n');
      put_line_number(out, ++line);
    }
  };
  for (std::size_t n = 0; n < index.size(); ++n) {
    const PageEntry& entry = index[n];
    out.append("\nPage " + std::to_string(n) + ' ' + quoted(field_text(entry.title)) + '\n');
    std::optional<std::span<const std::uint8_t>> read = d.parts.page_text(entry);
    if (!read) return false;
    std::span<const std::uint8_t> text = *read;
    if (text.empty() && entry.length > 0) {
      out.append("  (its text lies outside the file)\n");
      continue;
    }
    if (text.size() < entry.length)
      out.append("  (the file holds " + std::to_string(text.size()) + " of its " +
                 std::to_string(entry.length) + " bytes)\n");
    put_line_number(out, 0);
    read_page_pieces(text, d.titles, Lines{out, d.layout.index});
    out.put('\n');
  }

  out.append("\nProblems\n");
  if (!find_problems(d, [&out](const HelpFileProblem& p) { out.append("  " + problem_line(p) + '\n'); }))
    return false;
  if (d.problems == 0) out.append("  none: the file is as tqc writes it\n");
  return true;
}

// Page text characters as a JSON string of their glyphs, written from `p`,
// which has room for 3 bytes a character and 2 more; returns the end.
char* put_json_pc_text(char* p, std::string_view bytes) {
  *p++ = '"';
  for (char c : bytes) {
    auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      *p++ = c;
    } else if (b == '"' || b == '\\') {
      *p++ = '\\';
      *p++ = c;
    } else {
      const Utf8Glyph& glyph = cp437_utf8(b);
      std::memcpy(p, glyph.bytes, sizeof glyph.bytes);
      p += glyph.length;
    }
  }
  *p++ = '"';
  return p;
}

// The JSON of pieces, which in a dump all stand at one depth: the constant
// text of each kind of piece (its names, line ends and indents) is made
// once for that depth, so that a piece is a few copies of fixed size and its
// values. A file of nothing but links is millions of pieces.
class PieceJson {
 public:
  void write(JsonWriter& json, const Piece& p) {
    OutputBuffer& out = json.raw_value();
    std::size_t depth = json.depth();
    if (depth != depth_) make(depth);
    // At most five texts, three numbers, a flag, and PC text of 3 bytes a
    // character (a glyph's one character among them) and its quotes.
    char* at = out.reserve(5 * most_ + 3 * 20 + 5 + 3 * (p.bytes.size() + p.link_text.size() + 1) + 4);
    const std::size_t kind = static_cast<std::size_t>(p.kind);
    at = put(at, head_[kind]);
    at = OutputBuffer::put_number(at, p.position);
    switch (p.kind) {
      case PieceKind::text:
        at = put(at, keys_[TEXT]);
        at = put_json_pc_text(at, p.bytes);
        break;
      case PieceKind::glyph:
        at = put(at, keys_[CODE]);
        at = OutputBuffer::put_number(at, p.value);
        at = put(at, keys_[CHAR]);
        at = put_json_pc_text(at, std::string_view(reinterpret_cast<const char*>(&p.value), 1));
        at = put(at, keys_[INTACT]);
        at = put_flag(at, p.intact);
        break;
      case PieceKind::space_run:
        at = put(at, keys_[COUNT]);
        at = OutputBuffer::put_number(at, p.value);
        at = put(at, keys_[INTACT]);
        at = put_flag(at, p.intact);
        break;
      case PieceKind::link_start:
        at = put(at, keys_[STYLE]);
        at = OutputBuffer::put_number(at, p.value);
        at = put(at, keys_[LINK_TEXT]);
        at = put_json_pc_text(at, p.link_text);
        at = put(at, keys_[TARGET]);
        if (p.target) {
          at = OutputBuffer::put_number(at, *p.target);
        } else {
          std::memcpy(at, "null", 4);
          at += 4;
        }
        break;
      case PieceKind::link_end:
        at = put(at, keys_[STYLE]);
        at = OutputBuffer::put_number(at, p.value);
        break;
      case PieceKind::reserved_style:
      case PieceKind::code:
        at = put(at, keys_[CODE]);
        at = OutputBuffer::put_number(at, p.value);
        break;
      case PieceKind::emphasis_start:
      case PieceKind::emphasis_end:
      case PieceKind::page_end:
        break;
    }
    at = put(at, end_);
    out.commit(at);
  }

 private:
  static constexpr std::string_view KINDS[] = {"text",     "glyph",    "space_run",    "link",
                                               "link_end", "emphasis", "emphasis_end", "reserved_style",
                                               "code",     "page_end"};
  enum Key { TEXT, CODE, CHAR, INTACT, COUNT, STYLE, LINK_TEXT, TARGET, KEYS };
  static constexpr std::string_view KEY_NAMES[KEYS] = {"text",  "code",  "char",      "intact",
                                                       "count", "style", "link_text", "target"};
  // A constant text, padded so that a copy of COPIED bytes takes it whole
  // with no call: its size varies with the depth and the names.
  static constexpr std::size_t COPIED = 64;
  struct Fixed {
    std::string bytes;
    std::size_t size = 0;
  };

  static char* put(char* at, const Fixed& f) {
    if (f.size <= COPIED)
      std::memcpy(at, f.bytes.data(), COPIED);  // of a size known when compiled: no call
    else
      std::memcpy(at, f.bytes.data(), f.size);
    return at + f.size;
  }
  static char* put_flag(char* at, bool flag) {
    std::memcpy(at, flag ? "true" : "false", 5);
    return at + (flag ? 4 : 5);
  }
  void set(Fixed& f, std::string text) {
    f.size = text.size();
    f.bytes = std::move(text);
    f.bytes.resize(std::max(f.size, COPIED), ' ');
    most_ = std::max(most_, f.bytes.size());
  }

  // The texts for pieces that stand in an array `depth` levels deep.
  void make(std::size_t depth) {
    depth_ = depth;
    most_ = 0;
    const std::string member = std::string(1, '\n').append(2 * (depth + 1), ' ');
    set(end_, std::string(1, '\n').append(2 * depth, ' ').append("}"));
    for (std::size_t k = 0; k < std::size(KINDS); ++k) {
      std::string head = "{";
      head.append(member)
          .append("\"type\": \"")
          .append(KINDS[k])
          .append("\",")
          .append(member)
          .append("\"at\": ");
      set(head_[k], std::move(head));
    }
    for (std::size_t k = 0; k < KEYS; ++k) {
      std::string key = ",";
      key.append(member).append("\"").append(KEY_NAMES[k]).append("\": ");
      set(keys_[k], std::move(key));
    }
  }

  std::size_t depth_ = SIZE_MAX;  // none yet
  std::size_t most_ = 0;          // the most bytes a copy of a text takes
  Fixed head_[std::size(KINDS)];  // "{", "type" and its value, and the name of "at"
  Fixed keys_[KEYS];              // the comma, line end and indent before a member, and its name
  Fixed end_;
};

// false when a page cannot be read.
bool dump_json(DumpedFile& d, OutputBuffer& out) {
  const HelpHeader& h = d.layout.header;
  JsonWriter json(out);
  json.begin_object();
  json.member("file", d.name);
  json.member("file_bytes", hex_bytes(d.name));  // "file" is made UTF-8; these are its bytes
  json.member("size", d.parts.size());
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
  // Each line of a page an array of its pieces.
  PieceJson pieces;
  struct Lines {
    JsonWriter& json;
    PieceJson& pieces;
    void piece(const Piece& p) { pieces.write(json, p); }
    void line_end() {
      json.end_array();
      json.begin_array();
    }
  };
  for (std::size_t n = 0; n < d.records; ++n) {
    const PageEntry& entry = d.layout.index[n];
    std::optional<std::span<const std::uint8_t>> read = d.parts.page_text(entry);
    if (!read) return false;
    std::span<const std::uint8_t> text = *read;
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
      json.begin_array();
      read_page_pieces(text, d.titles, Lines{json, pieces});
      json.end_array();
    }
    json.end_array();
    json.end_object();
  }
  json.end_array();
  json.key("problems");
  json.begin_array();
  bool found = find_problems(d, [&json](const HelpFileProblem& p) {
    json.begin_object();
    json.member("name", help_file_fault_name(p.fault));
    json.member("page", p.page);
    json.member("offset", p.offset);
    json.member("text", p.text);
    json.end_object();
  });
  if (!found) return false;
  json.end_array();
  json.end_object();
  return true;
}

ExitStatus run_dump(Arguments args, ToolStreams streams) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(args, {{"--json"}}, &line, &error)) return usage_error(streams, "dump: " + error);
  if (line.operands.size() > 1) return usage_error(streams, "dump takes one help file");
  const bool as_json = line.has("--json");
  std::string file = line.operands.empty() ? std::string() : std::string(line.operands.front());
  if (file.empty()) return usage_error(streams, "dump needs a help file");
  tqsys::InputParts input;
  if (!open_named_input(file, InputKind::help_file, streams, &input)) return ExitStatus::usage_error;
  HelpFileParts parts(input);
  auto cannot_read = [&] { return report_unreadable(streams, file, parts.error()); };
  if (!parts.read_index()) return cannot_read();
  DumpedFile d{file, parts, read_help_layout(parts.head()), 0, 0, {}};
  d.records = d.layout.index.size();
  d.titles = TitleTable(d.layout.index, d.layout.header.page_count);
  OutputBuffer out(streams.out);
  bool dumped = as_json ? dump_json(d, out) : dump_text(d, out);
  out.flush();
  if (!dumped) return cannot_read();
  return d.problems == 0 ? ExitStatus::success : ExitStatus::found_errors;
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
