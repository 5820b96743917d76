// The tqhelp library on arbitrary help file bytes, on the scripted PC.
//
// tqhelp_open either refuses the bytes with one of its codes or gives a
// handle whose every page has a title, which tqhelp_find_page finds at that
// page or an earlier one of the same title. The help window is then shown
// over a host screen at the first, the last and a chosen page, with a few
// keys and Esc; after the file is cut short at a place the input chooses
// (byte 55, reserved in the header, picks it), once more. Each show must
// return a page of the file (or, once the file is cut, refuse it as
// damaged) and give the host screen back cell for cell.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "tests/scripted/scripted_platform.h"
#include "tqhelp/pc_screen.h"
#include "tqhelp/tqhelp.h"

using namespace platform;

namespace {

constexpr char FILE_NAME[] = "fuzz.hlp";

ScriptedPlatform* pc = nullptr;

PlatformBackend* take_scripted() { return pc; }
void give_back_scripted() {}
bool scripted_lost() { return false; }
const tqhelp::TerminalSource scripted_source{take_scripted, give_back_scripted, scripted_lost};

bool known_error(int code) {
  return code == TQHELP_E_NO_FILE || code == TQHELP_E_NOT_HELP_FILE || code == TQHELP_E_DAMAGED ||
         code == TQHELP_E_NO_MEMORY;
}

// cut: the file may have been cut short since its open, which a show may
// refuse as damaged.
void show(tqhelp_file* help, int page, int count, bool cut) {
  std::vector<std::uint8_t> host = pc->snapshot();
  pc->keys({bios_key::CTRL_PGUP, bios_key::DOWN, bios_key::ENTER, bios_key::PGDN, bios_key::END,
            bios_key::ENTER, bios_key::ALT_F1, bios_key::ESC});
  int shown = tqhelp_show(help, page);
  bool refused_as_cut = cut && shown == TQHELP_E_DAMAGED;
  if (!refused_as_cut && (shown < 0 || shown >= count))
    finding("tqhelp_show at page " + std::to_string(page) + " gave " + std::to_string(shown));
  if (pc->snapshot() != host)
    finding("the host screen was not given back after page " + std::to_string(page));
  while (!pc->script_empty()) {
    // Keys the window did not take (Esc came early): used up here.
    tqhelp_event event;
    tqhelp_screen_event(&event);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory("tqhelp");
  pc = new ScriptedPlatform();
  tqhelp::use_terminal_source(&scripted_source);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The one scripted PC serves every input: what it logged for the last
  // one is of no use to this one, and kept it would grow without end.
  pc->clear_log();
  write_whole_file(FILE_NAME, data, size);
  int error = 1;
  tqhelp_file* help = tqhelp_open(FILE_NAME, &error);
  if (help == nullptr) {
    if (!known_error(error)) finding("tqhelp_open refused the file with " + std::to_string(error));
    return 0;
  }
  if (error != 0) finding("tqhelp_open gave a handle and the code " + std::to_string(error));
  int count = tqhelp_page_count(help);
  if (count < 1) finding("a handle with " + std::to_string(count) + " pages");
  for (int page = 0; page < count; ++page) {
    const char* title = tqhelp_page_title(help, page);
    if (title == nullptr) finding("no title for page " + std::to_string(page));
    if (std::strlen(title) > 32) finding("a title longer than its field");
    int found = tqhelp_find_page(help, title);
    if (found < 0 || found > page || std::strcmp(tqhelp_page_title(help, found), title) != 0)
      finding("the title of page " + std::to_string(page) + " finds page " + std::to_string(found));
  }
  if (tqhelp_page_title(help, count) != nullptr) finding("a title past the last page");

  if (tqhelp_screen_start() != 0) finding("the screen does not start");
  pc->fill_pattern();
  int chosen = size > 56 ? data[56] % count : 0;
  for (int page : {0, count - 1, chosen}) show(help, page, count, false);
  // The file shrinks while its handle is open.
  std::size_t cut = size > 55 ? size * data[55] / 256 : 0;
  if (truncate(FILE_NAME, static_cast<off_t>(cut)) != 0) finding("cannot cut the file short");
  for (int page : {0, count - 1}) show(help, page, count, true);
  tqhelp_screen_end();
  tqhelp_close(help);
  return 0;
}
