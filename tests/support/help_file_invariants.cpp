#include "tests/support/help_file_invariants.h"

#include <cstring>

#include "format/help_format.h"

namespace {

std::uint16_t u16(const std::vector<std::uint8_t>& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] | f[at + 1] << 8);
}

std::uint32_t u32(const std::vector<std::uint8_t>& f, std::size_t at) {
  return static_cast<std::uint32_t>(f[at] | f[at + 1] << 8 | f[at + 2] << 16) | std::uint32_t{f[at + 3]}
                                                                                    << 24;
}

// The page text rules; an empty string when they hold.
std::string page_text_fault(const std::uint8_t* text, std::size_t length, unsigned lines) {
  unsigned line_ends = 0;
  std::size_t i = 0;
  while (i < length) {
    std::uint8_t b = text[i];
    if (b == PT_SPACE_RUN) {
      if (i + 1 >= length - 1) return "a space run without its count at byte " + std::to_string(i);
      i += 2;
    } else if (b == PT_GLYPH) {
      if (i + 2 >= length - 1 || text[i + 2] != PT_GLYPH)
        return "a glyph without its closing 0Fh at byte " + std::to_string(i);
      if (text[i + 1] >= 0x20) return "a glyph of a character from 20h up at byte " + std::to_string(i);
      i += 3;
    } else if (b == PT_PAGE_END) {
      if (i != length - 1) return "a page end before the last byte, at byte " + std::to_string(i);
      ++i;
    } else {
      if (b == PT_LINE_END)
        ++line_ends;
      else if (b < 0x20 && !(b >= PT_LINK1_ON && b <= PT_EMPH_OFF))
        return "code " + std::to_string(b) + " at byte " + std::to_string(i) + " is never written";
      ++i;
    }
  }
  if (length == 0 || text[length - 1] != PT_PAGE_END) return "the last byte is not a page end";
  if (lines != line_ends + 1)
    return "lines is " + std::to_string(lines) + " for " + std::to_string(line_ends) + " line ends";
  return "";
}

}  // namespace

testing::AssertionResult help_file_invariants_hold(const std::vector<std::uint8_t>& f) {
  auto fail = [](const std::string& why) { return testing::AssertionFailure() << "help file: " << why; };
  if (f.size() < HELP_HEADER_SIZE)
    return fail("only " + std::to_string(f.size()) + " bytes, shorter than the header");
  if (f[24] != 0) return fail("file_title is not zero-terminated");
  if (f[25] != HELP_CTRL_Z) return fail("byte 25 is not 1Ah");
  if (std::memcmp(&f[26], HELP_MAGIC, 16) != 0)
    return fail("magic is not \"TidalQuill Help\" and a zero byte");
  static const std::uint8_t version[8] = {'V', '1', '.', '0', '.', '0', 0, 0};
  if (std::memcmp(&f[42], version, 8) != 0) return fail("version is not \"V1.0.0\" and two zero bytes");
  if (u16(f, 54) != 0) return fail("bytes 54-55 are not zero");
  for (std::size_t i = 58; i < 64; ++i)
    if (f[i] != 0) return fail("bytes 58-63 are not zero");

  std::size_t page_count = u16(f, 52);
  std::size_t data_offset = u16(f, 50);
  if (page_count < 1 || page_count > MAX_HELP_PAGES) return fail("page_count " + std::to_string(page_count));
  if (data_offset != HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * page_count)
    return fail("data_offset " + std::to_string(data_offset) + " for " + std::to_string(page_count) +
                " pages");
  if (f.size() < data_offset) return fail("the file ends inside the page index");

  std::size_t expected_offset = data_offset;
  unsigned max_length = 0;
  for (std::size_t n = 0; n < page_count; ++n) {
    std::size_t at = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * n;
    std::string page = "page " + std::to_string(n) + ": ";
    if (f[at + 31] != 0) return fail(page + "title is not zero-terminated");
    unsigned length = u16(f, at + 32);
    unsigned lines = u16(f, at + 34);
    std::size_t offset = u32(f, at + 36);
    if (offset != expected_offset)
      return fail(page + "offset " + std::to_string(offset) + ", expected " +
                  std::to_string(expected_offset));
    if (length < 1 || length > MAX_PAGE_TEXT) return fail(page + "length " + std::to_string(length));
    if (offset + length > f.size()) return fail(page + "text reaches past the end of the file");
    std::string fault = page_text_fault(&f[offset], length, lines);
    if (!fault.empty()) return fail(page + fault);
    if (length > max_length) max_length = length;
    expected_offset += length;
  }
  if (u16(f, 56) != max_length)
    return fail("max_page_length " + std::to_string(u16(f, 56)) + ", largest length " +
                std::to_string(max_length));
  if (f.size() != expected_offset)
    return fail("size " + std::to_string(f.size()) + ", data_offset + lengths " +
                std::to_string(expected_offset));
  return testing::AssertionSuccess();
}
