#include "viewer/help_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/platform.h"

using namespace platform;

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

int help_file = -1;
HelpHeader help_header{};
std::unique_ptr<PageEntry[]> page_index;
std::unique_ptr<std::uint8_t[]> page_text;
std::size_t page_text_size = 0;
std::uint16_t current_page = 0;
std::uint16_t previous_page = 0;
std::uint16_t last_page = 0;
std::uint16_t help_screen_segment = COLOUR_SEGMENT;

namespace {

// Reads up to count bytes from the current position; stops early at the end
// of the file or on an error and returns how many bytes it got.
std::size_t read_fully(int fd, void* buffer, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, bytes + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

void close_file() {
  if (help_file >= 0) ::close(help_file);
  help_file = -1;
}

}  // namespace

LoadResult open_help_file(const char* name) {
  // Only a regular file holds a help file. O_NONBLOCK keeps a FIFO or a
  // device of that name from stalling the open before it is refused; a
  // regular file reads the same with it.
  help_file = ::open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (help_file < 0) return LOAD_CANNOT_OPEN;
  struct stat status;
  if (::fstat(help_file, &status) != 0 || !S_ISREG(status.st_mode)) {
    close_file();
    return LOAD_CANNOT_OPEN;
  }

  // Header bytes that a short file does not supply read as zero.
  std::memset(&help_header, 0, sizeof help_header);
  if (::lseek(help_file, 0, SEEK_SET) == 0) read_fully(help_file, &help_header, sizeof help_header);

  if (std::memcmp(help_header.magic, HELP_MAGIC, sizeof HELP_MAGIC) != 0) {
    close_file();
    return LOAD_NOT_HELP_FILE;
  }

  // A file without pages asks for an empty index, which is refused.
  std::size_t index_bytes = std::size_t{help_header.page_count} * PAGE_ENTRY_SIZE;
  if (help_header.page_count == 0) {
    close_file();
    return LOAD_NO_BUFFERS;
  }
  page_index.reset(new (std::nothrow) PageEntry[help_header.page_count]());
  if (!page_index) {
    close_file();
    return LOAD_NO_BUFFERS;
  }
  std::size_t text_bytes = std::size_t{help_header.max_page_length} + PAGE_TEXT_SLACK;
  page_text.reset(new (std::nothrow) std::uint8_t[text_bytes]);
  if (!page_text) {
    page_index.reset();
    close_file();
    return LOAD_NO_BUFFERS;
  }
  page_text_size = text_bytes;
  std::memset(page_text.get(), PT_PAGE_END, page_text_size);

  // The index follows the header directly; records a short file does not
  // supply stay zero.
  read_fully(help_file, page_index.get(), index_bytes);

  current_page = 0;
  previous_page = 0;
  last_page = static_cast<std::uint16_t>(help_header.page_count - 1);
  select_help_screen();
  return LOAD_OK;
}

void close_help_file() {
  page_text.reset();
  page_text_size = 0;
  page_index.reset();
  close_file();
}

void select_help_screen() {
  help_screen_segment = video_get_mode() == VIDEO_MODE_MONO ? MONO_SEGMENT : COLOUR_SEGMENT;
}

void read_page_text(const PageEntry& entry) {
  std::size_t wanted = entry.length;
  if (wanted > help_header.max_page_length) wanted = help_header.max_page_length;
  std::size_t got = 0;
  if (help_file >= 0 && ::lseek(help_file, static_cast<off_t>(entry.offset), SEEK_SET) >= 0)
    got = read_fully(help_file, page_text.get(), wanted);
  std::memset(page_text.get() + got, PT_PAGE_END, page_text_size - got);
}

void help_file_reset() {
  close_help_file();
  std::memset(&help_header, 0, sizeof help_header);
  current_page = 0;
  previous_page = 0;
  last_page = 0;
  help_screen_segment = COLOUR_SEGMENT;
}

}  // namespace tqview
