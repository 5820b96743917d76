/*
 * Lays out compiled pages as one help file. A first pass over the pages fills the index and the
 * largest page length, and a second appends the texts. Both passes must take the pages in the same
 * order, or the offsets would point at the wrong texts.
 */
#include "tqtool/help_file_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "format/help_format.h"
#include "format/page_text_reader.h"

namespace tqtool {

namespace {

// Line ends + 1, counted by the items of the text: a space run's count or
// a glyph's character may be the line end's byte.
std::uint16_t page_lines(std::span<const std::uint8_t> text) {
  unsigned lines = 1;
  PageTextReader reader(text);
  for (PageItem item = reader.next(); item.token != PageToken::page_end; item = reader.next())
    lines += item.token == PageToken::line_end;
  return static_cast<std::uint16_t>(lines);
}

// At most N - 1 bytes are copied and no terminator is written. The field must be zeroed
// beforehand, as the header and index are here, so that the text ends in a zero.
template <std::size_t N>
void put_text(char (&field)[N], const std::string& text) {
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

std::string help_file_image(const HelpContent& content) {
  const auto page_count = static_cast<std::uint16_t>(content.pages.size());
  HelpHeader header{};
  put_text(header.file_title, content.file_title);
  header.ctrl_z = HELP_CTRL_Z;
  std::memcpy(header.magic, HELP_MAGIC, sizeof header.magic);
  std::memcpy(header.version, HELP_VERSION, std::strlen(HELP_VERSION));
  header.data_offset = static_cast<std::uint16_t>(HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * page_count);
  header.page_count = page_count;

  std::vector<PageEntry> index(page_count);
  // Each page starts where the one before it ends: lengths of 100 and 50 give data_offset, then
  // data_offset + 100, and leave offset at data_offset + 150, the size of the whole image.
  std::uint32_t offset = header.data_offset;
  for (std::size_t n = 0; n < page_count; ++n) {
    const HelpPageContent& page = content.pages[n];
    PageEntry& entry = index[n];
    put_text(entry.title, page.title);
    entry.length = static_cast<std::uint16_t>(page.text.size());
    entry.lines = page_lines(page.text);
    entry.offset = offset;
    offset += entry.length;
    header.max_page_length = std::max(header.max_page_length, entry.length);
  }

  std::string image;
  image.reserve(offset);
  image.append(reinterpret_cast<const char*>(&header), sizeof header);
  image.append(reinterpret_cast<const char*>(index.data()), index.size() * sizeof(PageEntry));
  for (const HelpPageContent& page : content.pages)
    image.append(reinterpret_cast<const char*>(page.text.data()), page.text.size());
  return image;
}

}  // namespace tqtool
