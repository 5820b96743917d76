/*
 * Loads a help file from disk or from bytes in memory into the same state: header, page index,
 * title table and page text buffer. Both ways in first close what was loaded, then share
 * load_after_header and differ only in how they supply bytes. Later page reads use the disk file
 * if it is open and the kept bytes otherwise, so at most one of the two is in use at a time.
 */
#include "viewer/help_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "format/help_file_reader.h"

namespace tqview {

const char* load_error_message(LoadResult result) {
  switch (result) {
    case LOAD_CANNOT_OPEN:
      return "Could not open help file.";
    case LOAD_NOT_HELP_FILE:
      return "Help file not TQHC type.";
    case LOAD_NO_BUFFERS:
      return "Could not allocate help buffers.";
    case LOAD_OK:
      break;
  }
  return nullptr;
}

template <typename ReadIndex>
LoadResult HelpFile::load_after_header(std::span<const std::uint8_t> head, ReadIndex read_index) {
  // Header bytes that a short file does not supply read as zero.
  help_header = read_help_header(head);
  if (!help_magic_matches(help_header)) {
    drop_source();
    return LOAD_NOT_HELP_FILE;
  }

  // A file without pages asks for an empty index, which is refused.
  std::size_t index_bytes = std::size_t{help_header.page_count} * PAGE_ENTRY_SIZE;
  // Refusing zero also keeps last_page, set below, from wrapping to 65535.
  if (help_header.page_count == 0) {
    drop_source();
    return LOAD_NO_BUFFERS;
  }
  page_index.reset(new (std::nothrow) PageEntry[help_header.page_count]());
  if (!page_index) {
    drop_source();
    return LOAD_NO_BUFFERS;
  }
  std::size_t text_bytes = std::size_t{help_header.max_page_length} + PAGE_TEXT_SLACK;
  page_text.reset(new (std::nothrow) std::uint8_t[text_bytes]);
  if (!page_text) {
    page_index.reset();
    drop_source();
    return LOAD_NO_BUFFERS;
  }
  page_text_size = text_bytes;
  std::memset(page_text.get(), PT_PAGE_END, page_text_size);

  // The index follows the header directly; records a short file does not
  // supply stay zero.
  read_index(page_index.get(), index_bytes);
  // Built from the index, so it has to follow read_index.
  page_titles = TitleTable(pages());

  last_page = static_cast<std::uint16_t>(help_header.page_count - 1);
  return LOAD_OK;
}

// The header keeps its values after this; pages() therefore goes by page_index, which is null when
// nothing is loaded.
void HelpFile::drop_source() {
  help_file.close();
  help_image = {};
}

LoadResult HelpFile::open_help_file(const char* name) {
  close_help_file();
  // Only a regular file holds a help file; the file layer opens anything
  // else without waiting on it, so that it can be refused here.
  if (!help_file.open(name)) return LOAD_CANNOT_OPEN;
  if (!help_file.is_regular()) {
    help_file.close();
    return LOAD_CANNOT_OPEN;
  }
  std::uint8_t head[HELP_HEADER_SIZE] = {};
  // A failed seek counts as an empty header. The read leaves the file at the index, which the
  // callback reads without another seek.
  std::size_t head_got = help_file.seek(0) ? help_file.read(head, sizeof head) : 0;
  return load_after_header({head, head_got},
                           [this](void* index, std::size_t bytes) { help_file.read(index, bytes); });
}

LoadResult HelpFile::open_help_image(std::vector<std::uint8_t> bytes) {
  close_help_file();
  help_image = std::move(bytes);
  std::span<const std::uint8_t> image{help_image};
  return load_after_header(image.first(std::min(image.size(), HELP_HEADER_SIZE)),
                           [image](void* index, std::size_t wanted) {
                             // For an image shorter than the header this is its whole size, so the
                             // subtraction below gives 0 instead of wrapping.
                             std::size_t from = std::min(image.size(), HELP_HEADER_SIZE);
                             std::size_t got = std::min(wanted, image.size() - from);
                             if (got > 0) std::memcpy(index, image.data() + from, got);
                           });
}

void HelpFile::close_help_file() {
  page_text.reset();
  page_text_size = 0;
  page_titles = TitleTable();
  page_index.reset();
  drop_source();
}

std::size_t HelpFile::read_page_record(const PageEntry& entry, std::uint8_t* buffer) {
  std::size_t wanted = entry.length;
  // The length comes from the file and may exceed the buffer: with a maximum of 500, a record of
  // 800 is cut to 500.
  if (wanted > help_header.max_page_length) wanted = help_header.max_page_length;
  std::size_t got = 0;
  if (help_file.is_open()) {
    if (help_file.seek(entry.offset)) got = help_file.read(buffer, wanted);
  } else if (entry.offset < help_image.size()) {
    // The offset test above keeps this subtraction from wrapping: 1000 bytes, offset 900 and 300
    // wanted give 100.
    got = std::min(wanted, help_image.size() - entry.offset);
    std::memcpy(buffer, help_image.data() + entry.offset, got);
  }
  return got;
}

void HelpFile::read_page_text(const PageEntry& entry) {
  std::size_t got = read_page_record(entry, page_text.get());
  // Also wipes what a longer page left behind. As got is at most max_page_length, at least
  // PAGE_TEXT_SLACK page ends follow: a 300-byte page in a buffer of 1020 gets 720.
  std::memset(page_text.get() + got, PT_PAGE_END, page_text_size - got);
}

}  // namespace tqview
