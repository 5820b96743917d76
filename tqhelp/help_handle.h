// What a tqhelp_file handle holds: the loaded help file, which a help window
// borrows while it is on show, and each page's title as a C string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/help_file.h"

struct tqhelp_file {
  tqview::HelpFile file;            // open until tqhelp_close
  std::vector<std::string> titles;  // each page's title, up to its zero byte
  bool window_open = false;         // this handle's window is on show
};

namespace tqhelp {

// The outcomes of load_help_handle, as the public TQHELP_E_* codes name
// them.
enum class LoadOutcome : std::uint8_t { loaded, no_file, not_help_file, damaged, no_memory };

// Loads the help file as the viewer does, and checks it more strictly: a
// file with no pages, an index that does not fit in the file, a page text
// that reaches past its end (the viewer would show zero bytes in their
// place) or a title without its zero byte is damaged.
LoadOutcome load_help_handle(const char* path, tqhelp_file* handle);

// Whether the open file still holds its index and every page text: a file
// cut short after its open is refused before a window shows it.
bool holds_every_page(tqhelp_file& handle);

}  // namespace tqhelp
