// Reading a help file's header and page index from its bytes, and finding
// where a file departs from what the compiler writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/help_format.h"

// The header: the bytes a short file does not supply read as zero.
HelpHeader read_help_header(std::span<const std::uint8_t> file);
// Record n of the page index: the bytes the file does not supply read as zero.
PageEntry read_page_entry(std::span<const std::uint8_t> file, std::size_t n);
// The header and the records of the index that the file holds, whole or in
// part (the bytes it lacks read as zero). The records of page_count that lie
// wholly past the end are not made: they would all be zero, and a damaged
// header may claim 65,535 of them.
struct HelpFileLayout {
  HelpHeader header{};
  std::vector<PageEntry> index;
};
HelpFileLayout read_help_layout(std::span<const std::uint8_t> file);
// How many of the page_count records the file holds, whole or in part.
std::size_t index_records_in_file(std::span<const std::uint8_t> file, const HelpHeader& header);

// The 16 bytes of magic are "TidalQuill Help" and its zero byte.
bool help_magic_matches(const HelpHeader& header);
// The text of a zero-padded field: up to its first zero byte, or all of it.
std::string field_text(const char* field, std::size_t size);
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  return field_text(field, N);
}
// The page's text as far as the file holds it.
std::span<const std::uint8_t> page_text_in_file(std::span<const std::uint8_t> file, const PageEntry& entry);

// Each way a file can depart from what the compiler writes. The first five
// are the layout's own rules: where the page texts lie, the largest length
// and the size of the file; the rest are the header's fixed fields, the
// index records and the page texts.
enum class HelpFileFault : std::uint8_t {
  data_offset,        // data_offset is not 64 + 40 * page_count
  first_offset,       // page 0 does not start at data_offset
  offsets_chain,      // a page does not start where the one before it ends
  max_page_length,    // max_page_length is not the largest length
  file_size,          // the size is not data_offset + all lengths
  magic,              // not "TidalQuill Help" and a zero byte: the viewer refuses the file
  short_header,       // the file ends inside the header
  ctrl_z,             // byte 25 is not 1Ah
  version,            // not "V1.0.0" and two zero bytes
  reserved,           // bytes 54-55 or 58-63 are not zero
  file_title,         // the file title is not zero-terminated
  page_count,         // no pages, or more than 1636
  short_index,        // the file ends inside the page index
  page_title,         // a page title is not zero-terminated
  page_length,        // a length of 0 or more than 20000
  text_outside_file,  // a page text reaches past the end of the file
  page_end,           // a page text does not end with its one page end
  lines,              // lines is not the line ends + 1
  space_run,          // a space run without its count
  glyph,              // a glyph without its closing 0Fh, or of a character from 20h up
  unwritten_code,     // a code the compiler never writes
};

// The short name of a fault, as the tools print it ("offsets-chain").
std::string_view help_file_fault_name(HelpFileFault fault);

struct HelpFileProblem {
  HelpFileFault fault;
  std::optional<std::uint16_t> page;  // the page it concerns, if any
  std::size_t offset;                 // where in the file
  std::string text;                   // what is wrong, in words
};

// Every problem, in file order: header, index, page texts, then the totals.
// An empty list means the file is exactly as the compiler writes one.
std::vector<HelpFileProblem> find_help_file_problems(std::span<const std::uint8_t> file);
// The same for a file that is read a part at a time: `head` is the file up
// to the end of its index (or the whole file when it ends first), and
// text_of gives a page's text as page_text_in_file gives it of the whole
// file, or nothing when it cannot be read (the checks then stop there).
using PageTextOf = std::function<std::optional<std::span<const std::uint8_t>>(const PageEntry& entry)>;
std::vector<HelpFileProblem> find_help_file_problems(std::span<const std::uint8_t> head,
                                                     std::size_t file_size, const PageTextOf& text_of);
// The same, each problem given to `found` as it is found, so that none is
// held: a damaged file may have a problem at every byte.
using HelpFileProblemFound = std::function<void(HelpFileProblem problem)>;
void find_help_file_problems(std::span<const std::uint8_t> head, std::size_t file_size,
                             const PageTextOf& text_of, const HelpFileProblemFound& found);
