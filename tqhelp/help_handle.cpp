#include "tqhelp/help_handle.h"

#include <algorithm>
#include <cstring>

#include "format/help_file_reader.h"

namespace tqhelp {

namespace {

// Whether the file holds the byte at `offset`.
bool file_holds(tqsys::ReadFile& file, std::uint64_t offset) {
  std::uint8_t byte;
  return file.seek(offset) && file.read(&byte, 1) == 1;
}

}  // namespace

LoadOutcome load_help_handle(const char* path, tqhelp_file* h) {
  tqview::HelpFile& f = h->file;
  switch (f.open_help_file(path)) {
    case tqview::LOAD_OK:
      break;
    case tqview::LOAD_CANNOT_OPEN:
      return LoadOutcome::no_file;
    case tqview::LOAD_NOT_HELP_FILE:
      return LoadOutcome::not_help_file;
    case tqview::LOAD_NO_BUFFERS:
      // The viewer says the same of a file without pages.
      return f.help_header.page_count == 0 ? LoadOutcome::damaged : LoadOutcome::no_memory;
  }
  std::span<const PageEntry> pages = f.pages();
  if (!file_holds(f.help_file, HELP_HEADER_SIZE + pages.size() * PAGE_ENTRY_SIZE - 1))
    return LoadOutcome::damaged;
  h->titles.reserve(pages.size());
  for (const PageEntry& entry : pages) {
    if (entry.length == 0 || !file_holds(f.help_file, std::uint64_t{entry.offset} + entry.length - 1))
      return LoadOutcome::damaged;
    // A title without its zero byte is one that no link or title search
    // can name.
    if (std::memchr(entry.title, 0, sizeof entry.title) == nullptr) return LoadOutcome::damaged;
    h->titles.push_back(field_text(entry.title));
  }
  return LoadOutcome::loaded;
}

bool holds_every_page(tqhelp_file& h) {
  std::span<const PageEntry> pages = h.file.pages();
  std::uint64_t end = HELP_HEADER_SIZE + pages.size() * PAGE_ENTRY_SIZE;
  for (const PageEntry& entry : pages) end = std::max(end, std::uint64_t{entry.offset} + entry.length);
  return file_holds(h.file.help_file, end - 1);
}

}  // namespace tqhelp
