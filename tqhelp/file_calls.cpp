// The help file calls of tqhelp.h and tqhelp_show.
#include "tqhelp/tqhelp.h"

#include <new>
#include <string_view>

#include "format/page_links.h"
#include "tqhelp/help_handle.h"
#include "tqhelp/pc_screen.h"
#include "tqhelp/show_window.h"

namespace {

// A loaded file leaves the switch and gives 0, which tqhelp_open takes as success.
int load_error_code(tqhelp::LoadOutcome outcome) {
  switch (outcome) {
    case tqhelp::LoadOutcome::no_file:
      return TQHELP_E_NO_FILE;
    case tqhelp::LoadOutcome::not_help_file:
      return TQHELP_E_NOT_HELP_FILE;
    case tqhelp::LoadOutcome::damaged:
      return TQHELP_E_DAMAGED;
    case tqhelp::LoadOutcome::no_memory:
      return TQHELP_E_NO_MEMORY;
    case tqhelp::LoadOutcome::loaded:
      break;
  }
  return 0;
}

// The handle must not be null, so callers test that first. With 3 titles, pages 0 to 2 exist; a
// negative page is turned away before the cast could make it a huge unsigned number.
bool page_exists(const tqhelp_file* file, int page) {
  return page >= 0 && static_cast<std::size_t>(page) < file->titles.size();
}

}  // namespace

// No exception may reach a C caller: what the library's code could throw is
// an allocation failure, which becomes TQHELP_E_NO_MEMORY.
extern "C" {

tqhelp_file* tqhelp_open(const char* path, int* error) {
  // This code stands when path is null, as no load is tried then.
  int code = TQHELP_E_INVALID;
  tqhelp_file* file = nullptr;
  if (path != nullptr) {
    try {
      file = new tqhelp_file;
      code = load_error_code(tqhelp::load_help_handle(path, file));
    } catch (...) {
      code = TQHELP_E_NO_MEMORY;
    }
    if (code != 0) {
      // Reached with a null pointer when the allocation itself threw, which delete accepts, or
      // with a handle whose load failed or threw. Either way the caller gets null and owns
      // nothing.
      delete file;
      file = nullptr;
    }
  }
  if (error != nullptr) *error = code;
  return file;
}

// The texts are string literals, so they stay valid and the caller must not free them.
const char* tqhelp_strerror(int error) {
  switch (error) {
    case 0:
      return "no error";
    case TQHELP_E_NO_FILE:
      return "the help file cannot be opened";
    case TQHELP_E_NOT_HELP_FILE:
      return "not a help file";
    case TQHELP_E_DAMAGED:
      return "the help file is damaged";
    case TQHELP_E_NO_MEMORY:
      return "not enough memory";
    case TQHELP_E_INVALID:
      return "no help file or title given";
    case TQHELP_E_PAGE_RANGE:
      return "no such page in the help file";
    case TQHELP_E_WINDOW_OPEN:
      return "a help window is open already";
    case TQHELP_E_NO_TERMINAL:
      return "no terminal to show help in";
    case TQHELP_E_SCREEN_STARTED:
      return "the screen is started already";
    default:
      return "unknown error";
  }
}

int tqhelp_page_count(const tqhelp_file* file) {
  if (file == nullptr) return TQHELP_E_INVALID;
  return static_cast<int>(file->titles.size());
}

const char* tqhelp_page_title(const tqhelp_file* file, int page) {
  if (file == nullptr || !page_exists(file, page)) return nullptr;
  // The pointer leads into the handle's own title, so it must not be used after tqhelp_close.
  return file->titles[static_cast<std::size_t>(page)].c_str();
}

int tqhelp_find_page(const tqhelp_file* file, const char* title) {
  if (file == nullptr || title == nullptr) return TQHELP_E_INVALID;
  std::optional<std::uint16_t> page = file->file.page_titles.link_target(std::string_view(title));
  // Page numbers are unsigned 16-bit values, so -1 for an unknown title cannot be mistaken for a
  // page.
  return page ? *page : -1;
}

int tqhelp_show(tqhelp_file* file, int page) {
  if (file == nullptr) return TQHELP_E_INVALID;
  // One flag covers the shared screen and the other this handle. Both are tested before the page,
  // so a bad page number given while a window is open still yields TQHELP_E_WINDOW_OPEN.
  if (tqhelp::pc_screen().window_open || file->window_open) return TQHELP_E_WINDOW_OPEN;
  if (!page_exists(file, page)) return TQHELP_E_PAGE_RANGE;
  if (!tqhelp::holds_every_page(*file)) return TQHELP_E_DAMAGED;
  try {
    return tqhelp::show_window(*file, static_cast<std::uint16_t>(page));
  } catch (...) {
    return TQHELP_E_NO_MEMORY;
  }
}

void tqhelp_close(tqhelp_file* file) {
  // With its window open the handle is kept, so the file is not freed under the window; the caller
  // must close it again later.
  if (file == nullptr || file->window_open) return;
  delete file;
}

}  // extern "C"
