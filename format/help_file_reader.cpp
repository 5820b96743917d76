/*
 * Turns the raw bytes of a help file into header and index structs, then checks these and the page
 * texts against the format's rules, going on after a problem instead of stopping at the first. The
 * readers at the top clamp what they copy to the bytes at hand, so a truncated file gives zeros,
 * not a read past its end. Checking is one pass: header fields, then each index record with its
 * page text, then totals gathered on the way. The overloads of find_help_file_problems share that
 * pass: one supplies the text lookup, another a callback that collects into a list.
 */
#include "format/help_file_reader.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
#include <emmintrin.h>
#endif

#include "format/page_text_reader.h"

HelpHeader read_help_header(std::span<const std::uint8_t> file) {
  HelpHeader header{};
  // A plain copy is enough because the struct has the file's exact layout, which
  // format/help_format.h asserts along with the byte order.
  std::memcpy(&header, file.data(), std::min(file.size(), sizeof header));
  return header;
}

PageEntry read_page_entry(std::span<const std::uint8_t> file, std::size_t n) {
  PageEntry entry{};
  std::size_t at = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * n;
  // The test comes before the subtraction, which is unsigned and would wrap for a record past the
  // end. Record 2 starts at 64 + 80 = 144: a file of 150 bytes supplies its first 6 bytes and the
  // other 34 stay zero.
  if (at < file.size()) std::memcpy(&entry, file.data() + at, std::min(file.size() - at, sizeof entry));
  return entry;
}

HelpFileLayout read_help_layout(std::span<const std::uint8_t> file) {
  HelpFileLayout layout;
  layout.header = read_help_header(file);
  std::size_t records = index_records_in_file(file, layout.header);
  // Sized by what the file holds, not by page_count alone, so a header with a wild count costs no
  // memory.
  layout.index.reserve(records);
  for (std::size_t n = 0; n < records; ++n) layout.index.push_back(read_page_entry(file, n));
  return layout;
}

std::size_t index_records_in_file(std::span<const std::uint8_t> file, const HelpHeader& header) {
  // Keeps the unsigned subtraction below from wrapping when the file ends within the header or
  // right after it.
  if (file.size() <= HELP_HEADER_SIZE) return 0;
  // The division rounds up so that a partly present record counts: 65 bytes give (1 + 39) / 40 = 1
  // record, 104 bytes still 1, and 105 bytes 2.
  return std::min<std::size_t>(header.page_count,
                               (file.size() - HELP_HEADER_SIZE + PAGE_ENTRY_SIZE - 1) / PAGE_ENTRY_SIZE);
}

bool help_magic_matches(const HelpHeader& header) {
  // sizeof takes in the terminating zero, so all 16 bytes of the field are compared.
  return std::memcmp(header.magic, HELP_MAGIC, sizeof HELP_MAGIC) == 0;
}

std::string field_text(const char* field, std::size_t size) {
  // Without a zero byte the search ends at field + size, so an unterminated field gives its full
  // width and nothing beyond it.
  const char* end = std::find(field, field + size, '\0');
  return std::string(field, end);
}

std::span<const std::uint8_t> page_text_in_file(std::span<const std::uint8_t> file, const PageEntry& entry) {
  // An offset at or past the end must leave here, or the subtraction below would wrap. With 100
  // bytes in the file, offset 90 and length 30 give the 10 bytes that exist.
  if (entry.offset >= file.size()) return {};
  return file.subspan(entry.offset, std::min<std::size_t>(entry.length, file.size() - entry.offset));
}

std::string_view help_file_fault_name(HelpFileFault fault) {
  // There is no default case, so a compiler that warns of unhandled enumerators can point here
  // when a fault is added. The return after the switch serves values outside the enum.
  switch (fault) {
    case HelpFileFault::data_offset:
      return "data-offset";
    case HelpFileFault::first_offset:
      return "first-offset";
    case HelpFileFault::offsets_chain:
      return "offsets-chain";
    case HelpFileFault::max_page_length:
      return "max-page-length";
    case HelpFileFault::file_size:
      return "file-size";
    case HelpFileFault::magic:
      return "magic";
    case HelpFileFault::short_header:
      return "short-header";
    case HelpFileFault::ctrl_z:
      return "ctrl-z";
    case HelpFileFault::version:
      return "version";
    case HelpFileFault::reserved:
      return "reserved";
    case HelpFileFault::file_title:
      return "file-title";
    case HelpFileFault::page_count:
      return "page-count";
    case HelpFileFault::short_index:
      return "short-index";
    case HelpFileFault::page_title:
      return "page-title";
    case HelpFileFault::page_length:
      return "page-length";
    case HelpFileFault::text_outside_file:
      return "text-outside-file";
    case HelpFileFault::page_end:
      return "page-end";
    case HelpFileFault::lines:
      return "lines";
    case HelpFileFault::space_run:
      return "space-run";
    case HelpFileFault::glyph:
      return "glyph";
    case HelpFileFault::unwritten_code:
      return "unwritten-code";
  }
  return "unknown";
}

namespace {

// "1Ah": a byte as the messages write it.
std::string hex(std::uint8_t value) {
  // The high four bits pick the first digit, the low four the second: 1Ah takes digits[1] and
  // digits[10], "1" and "A".
  static const char digits[] = "0123456789ABCDEF";
  return {digits[value >> 4], digits[value & 15], 'h'};
}

// Each problem handed on as it is found.
class ProblemList {
 public:
  explicit ProblemList(const HelpFileProblemFound& found) : found_(found) {}
  void add(HelpFileFault fault, std::optional<std::uint16_t> page, std::size_t offset, std::string text) {
    found_(HelpFileProblem{fault, page, offset, std::move(text)});
  }

 private:
  // Held by reference, not copied: the callback must outlive this object, as it does within one
  // call of find_help_file_problems.
  const HelpFileProblemFound& found_;
};

// Judges the header alone. A short header does not end the checks: its missing bytes are zero and
// are judged as such, so an empty file is reported for short_header, magic, ctrl_z, version,
// page_count and data_offset, while the title and reserved bytes pass.
void check_header(std::size_t file_size, const HelpHeader& header, ProblemList& problems) {
  if (file_size < HELP_HEADER_SIZE)
    problems.add(HelpFileFault::short_header, std::nullopt, file_size,
                 "the file holds " + std::to_string(file_size) + " bytes, less than the 64 of the header");
  if (!help_magic_matches(header))
    problems.add(HelpFileFault::magic, std::nullopt, offsetof(HelpHeader, magic),
                 "magic is not \"TidalQuill Help\" and a zero byte");
  // Only the last of the 25 bytes is looked at: if it is zero, the text is terminated there at the
  // latest.
  if (header.file_title[MAX_FILE_TITLE] != 0)
    problems.add(HelpFileFault::file_title, std::nullopt, MAX_FILE_TITLE,
                 "the file title is not zero-terminated");
  if (header.ctrl_z != HELP_CTRL_Z)
    problems.add(HelpFileFault::ctrl_z, std::nullopt, offsetof(HelpHeader, ctrl_z),
                 "byte 25 is " + hex(header.ctrl_z) + ", not 1Ah");
  // Spelled out to the full 8 bytes because HELP_VERSION is only 7 with its zero, and the
  // comparison covers the padding too.
  static const char version[8] = {'V', '1', '.', '0', '.', '0', 0, 0};
  if (std::memcmp(header.version, version, sizeof version) != 0)
    problems.add(HelpFileFault::version, std::nullopt, offsetof(HelpHeader, version),
                 "version is not \"V1.0.0\" and two zero bytes");
  // The two reserved fields lie on either side of max_page_length but make a single problem,
  // placed at byte 54.
  bool reserved_zero =
      header.reserved_54 == 0 && std::all_of(std::begin(header.reserved_58), std::end(header.reserved_58),
                                             [](std::uint8_t b) { return b == 0; });
  if (!reserved_zero)
    problems.add(HelpFileFault::reserved, std::nullopt, offsetof(HelpHeader, reserved_54),
                 "the reserved bytes 54-55 and 58-63 are not all zero");
  if (header.page_count == 0)
    problems.add(HelpFileFault::page_count, std::nullopt, offsetof(HelpHeader, page_count),
                 "page_count is 0: a help file has at least one page");
  else if (header.page_count > MAX_HELP_PAGES)
    problems.add(HelpFileFault::page_count, std::nullopt, offsetof(HelpHeader, page_count),
                 "page_count is " + std::to_string(header.page_count) + ", more than the 1636 that fit");
  // Computed in size_t so that a large count does not wrap at 16 bits. 1636 pages give 65504,
  // which data_offset can hold; 1637 give 65544, which it cannot, so such a header is reported
  // here as well as for its page_count.
  std::size_t expected = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * header.page_count;
  if (header.data_offset != expected)
    problems.add(HelpFileFault::data_offset, std::nullopt, offsetof(HelpHeader, data_offset),
                 "data_offset is " + std::to_string(header.data_offset) + ", 64 + 40 * page_count is " +
                     std::to_string(expected));
  // The lower bound leaves out a file that ends in the header, already reported as short_header.
  if (file_size >= HELP_HEADER_SIZE && file_size < expected)
    problems.add(HelpFileFault::short_index, std::nullopt, file_size,
                 "the file ends at " + std::to_string(file_size) + ", inside the page index that ends at " +
                     std::to_string(expected));
}

// Bytes that break no rule whatever stands around them: characters, the
// style codes that tqc writes, and line ends.
constexpr bool breaks_no_rule(std::uint8_t b) {
  // 09h, 0Ch and 0Fh are left out because whether they are right depends on their place or on the
  // bytes after them.
  return b >= 0x20 || (b >= PT_LINK1_ON && b <= PT_EMPH_OFF) || b == PT_LINE_END;
}

// Where the run of bytes that break no rule, from `position` on, ends; the
// line ends in it are added to `line_ends`.
std::size_t rule_free_run_end(std::span<const std::uint8_t> text, std::size_t position, unsigned* line_ends) {
#if defined(__SSE2__) && !defined(TQ_PORTABLE_PAGE_COMPILER)
  // Sixteen bytes at a time: a code is a byte that min(b, 1Fh) leaves as it
  // is, a written style code one that b - 10h puts at 5 or below.
  const __m128i highest_code = _mm_set1_epi8(0x1F), first_style = _mm_set1_epi8(PT_LINK1_ON);
  // Both limits take part in unsigned comparisons. For 09h, subtracting 10h wraps to F9h, above 5,
  // so it is no written style code; 12h gives 2 and is one.
  const __m128i styles = _mm_set1_epi8(PT_EMPH_OFF - PT_LINK1_ON), line_end = _mm_set1_epi8(PT_LINE_END);
  while (position + 16 <= text.size()) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + position));
    __m128i code = _mm_cmpeq_epi8(_mm_min_epu8(v, highest_code), v);
    __m128i style = _mm_sub_epi8(v, first_style);
    style = _mm_cmpeq_epi8(_mm_min_epu8(style, styles), style);
    __m128i ends = _mm_cmpeq_epi8(v, line_end);
    // Bit k is set when byte k is a code below 20h that is neither a written style code nor a line
    // end. This must select the same bytes as breaks_no_rule, or the result would depend on the
    // build.
    unsigned breaking =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(_mm_or_si128(style, ends), code)));
    unsigned ends_mask = static_cast<unsigned>(_mm_movemask_epi8(ends));
    if (breaking != 0) {
      // The lowest set bit is the first breaking byte. The mask keeps only line ends before it:
      // for k = 3 it is 0111b, so a line end at byte 5 is left for a later call.
      unsigned k = static_cast<unsigned>(__builtin_ctz(breaking));
      *line_ends += static_cast<unsigned>(__builtin_popcount(ends_mask & ((1u << k) - 1)));
      return position + k;
    }
    *line_ends += static_cast<unsigned>(__builtin_popcount(ends_mask));
    position += 16;
  }
#endif
  // Finishes the last bytes, fewer than sixteen, after the vector loop, or does the whole text
  // where that loop is not compiled in.
  for (; position < text.size() && breaks_no_rule(text[position]); ++position)
    if (text[position] == PT_LINE_END) ++*line_ends;
  return position;
}

// The page text rules; `at` is the file offset of the text.
void check_page_text(std::span<const std::uint8_t> text, const PageEntry& entry, std::uint16_t page,
                     std::size_t at, ProblemList& problems) {
  unsigned line_ends = 0;
  // Set only by a page end on the very last byte. An earlier one is reported in the loop, and the
  // missing final one again after it.
  bool ends_right = false;
  std::size_t position = 0;
  for (;;) {
    // Most bytes break no rule: a run of them is passed over at once.
    position = rule_free_run_end(text, position, &line_ends);
    PageItem item = page_item_at(text, position);
    // Stepping over the item as a whole keeps its operand bytes from being judged as codes: a
    // space run's count may itself be 0Ah without being a line end.
    position += item.size;
    // Problems carry the offset in the file, while their messages give the byte's position within
    // the page text.
    std::size_t where = at + item.position;
    if (item.size == 0) break;  // the end of the text
    switch (item.token) {
      case PageToken::page_end:
        if (item.position + 1 == text.size())
          ends_right = true;
        else
          problems.add(HelpFileFault::page_end, page, where,
                       "a page end at byte " + std::to_string(item.position) + " of " +
                           std::to_string(text.size()) + ", before the last");
        break;
      case PageToken::line_end:
        ++line_ends;
        break;
      case PageToken::space_run:
        if (!item.intact)
          problems.add(HelpFileFault::space_run, page, where,
                       "a space run at byte " + std::to_string(item.position) + " without its count");
        break;
      case PageToken::glyph:
        if (!item.intact)
          problems.add(HelpFileFault::glyph, page, where,
                       "a glyph at byte " + std::to_string(item.position) + " without its closing 0Fh");
        else if (item.value >= 0x20)
          problems.add(HelpFileFault::glyph, page, where,
                       "a glyph at byte " + std::to_string(item.position) + " of the character " +
                           hex(item.value) + ", which stands as itself");
        break;
      case PageToken::style_code:
        // 10h to 15h are the written style codes; only the reserved 16h to 1Fh are reported.
        if (item.value > PT_EMPH_OFF)
          problems.add(
              HelpFileFault::unwritten_code, page, where,
              "the reserved style code " + hex(item.value) + " at byte " + std::to_string(item.position));
        break;
      case PageToken::other_code:
        problems.add(HelpFileFault::unwritten_code, page, where,
                     "the code " + hex(item.value) + " at byte " + std::to_string(item.position) +
                         " is never written");
        break;
      case PageToken::character:
        break;
    }
  }
  if (!ends_right)
    problems.add(HelpFileFault::page_end, page, at + text.size(),
                 "the page text does not end with a page end");
  if (entry.lines != line_ends + 1)
    problems.add(
        HelpFileFault::lines, page, HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * page + offsetof(PageEntry, lines),
        "lines is " + std::to_string(entry.lines) + " for " + std::to_string(line_ends) + " line ends");
}

}  // namespace

std::vector<HelpFileProblem> find_help_file_problems(std::span<const std::uint8_t> file) {
  // The whole file is in memory, so the lookup always returns a text, if need be an empty one, and
  // never stops the page loop.
  return find_help_file_problems(file, file.size(), [file](const PageEntry& entry) {
    return std::optional(page_text_in_file(file, entry));
  });
}

std::vector<HelpFileProblem> find_help_file_problems(std::span<const std::uint8_t> head,
                                                     std::size_t file_size, const PageTextOf& text_of) {
  std::vector<HelpFileProblem> found;
  find_help_file_problems(head, file_size, text_of,
                          [&found](HelpFileProblem problem) { found.push_back(std::move(problem)); });
  return found;
}

// Does the work for the other overloads. file_size is passed apart from head because head may stop
// at the end of the index; tests against the end of the file must use file_size, not head.size().
void find_help_file_problems(std::span<const std::uint8_t> head, std::size_t file_size,
                             const PageTextOf& text_of, const HelpFileProblemFound& found) {
  ProblemList problems(found);
  HelpFileLayout layout = read_help_layout(head);
  const HelpHeader& header = layout.header;
  check_header(file_size, header, problems);

  // Derived from page_count rather than data_offset, so a wrong data_offset does not shift the
  // limit that page texts are held to.
  std::size_t index_end = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * header.page_count;
  std::size_t total = header.data_offset;
  unsigned largest = 0;
  for (std::size_t n = 0; n < layout.index.size(); ++n) {
    const PageEntry& entry = layout.index[n];
    auto page = static_cast<std::uint16_t>(n);
    std::size_t record = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * n;
    if (record >= file_size) break;  // the records the file lacks were reported as a short index
    if (entry.title[MAX_PAGE_TITLE] != 0)
      problems.add(HelpFileFault::page_title, page, record, "the title is not zero-terminated");
    if (n == 0 && entry.offset != header.data_offset)
      problems.add(HelpFileFault::first_offset, page, record + offsetof(PageEntry, offset),
                   "the first page starts at " + std::to_string(entry.offset) + ", data_offset is " +
                       std::to_string(header.data_offset));
    if (n > 0) {
      const PageEntry& before = layout.index[n - 1];
      // Measured from the previous record's own values, not from a running sum, so one bad offset
      // does not condemn every later page. With page 0 at 184 and 100 bytes long, page 1 belongs
      // at 284; if it says 300 it is reported, and page 2 is then measured from 300.
      std::size_t expected = std::size_t{before.offset} + before.length;
      if (entry.offset != expected)
        problems.add(HelpFileFault::offsets_chain, page, record + offsetof(PageEntry, offset),
                     "the page starts at " + std::to_string(entry.offset) + ", the page before ends at " +
                         std::to_string(expected));
    }
    if (entry.length == 0 || entry.length > MAX_PAGE_TEXT)
      problems.add(HelpFileFault::page_length, page, record + offsetof(PageEntry, length),
                   "length is " + std::to_string(entry.length) + ", not from 1 to 20000");
    // Both totals are updated before the continues below, so a page whose text cannot be checked
    // still counts in them.
    largest = std::max<unsigned>(largest, entry.length);
    total += entry.length;

    // Widened before the addition, as offset alone can fill 32 bits.
    if (std::size_t{entry.offset} + entry.length > file_size) {
      problems.add(HelpFileFault::text_outside_file, page, record + offsetof(PageEntry, offset),
                   "the text at " + std::to_string(entry.offset) + " of " + std::to_string(entry.length) +
                       " bytes reaches past the end of the file at " + std::to_string(file_size));
      continue;
    }
    if (entry.offset < index_end) {
      problems.add(HelpFileFault::text_outside_file, page, record + offsetof(PageEntry, offset),
                   "the text at " + std::to_string(entry.offset) + " lies inside the header or the index");
      continue;
    }
    // Reached only when the text lies after the index and within file_size, so a caller that reads
    // from disk is asked for no other range.
    std::optional<std::span<const std::uint8_t>> text = text_of(entry);
    if (!text) break;  // it cannot be read: the caller says so
    check_page_text(*text, entry, page, entry.offset, problems);
  }
  // With no pages there is no largest length to compare, and page_count has been reported already.
  if (header.page_count != 0 && header.max_page_length != largest)
    problems.add(HelpFileFault::max_page_length, std::nullopt, offsetof(HelpHeader, max_page_length),
                 "max_page_length is " + std::to_string(header.max_page_length) + ", the largest length is " +
                     std::to_string(largest));
  // Bytes after the last text are caught here too: data_offset 184 with lengths 100, 50 and 30
  // demands exactly 364 bytes. A file that ends inside the header is left to short_header.
  if (file_size >= HELP_HEADER_SIZE && file_size != total)
    problems.add(HelpFileFault::file_size, std::nullopt, file_size,
                 "the file holds " + std::to_string(file_size) + " bytes, data_offset + the lengths make " +
                     std::to_string(total));
}
