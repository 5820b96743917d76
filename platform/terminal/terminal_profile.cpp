/*
 * Derives capability flags from prefix and exact matches on the terminal name, so a null, empty or
 * unrecognised name gets mouse, DECSCUSR, scroll region and alternate screen.
 */
#include "platform/terminal/terminal_profile.h"

#include <cstring>
#include <string_view>

namespace platform {

namespace {

bool starts_with(const char* s, const char* prefix) { return std::string_view(s).starts_with(prefix); }

}  // namespace

TerminalProfile terminal_profile_from(const char* term, const char* no_color) {
  if (term == nullptr) term = "";
  // Each test runs only if the one before it held, so a short name is not read past its
  // terminating NUL: "vt220" matches, "vte" does not.
  bool vt = term[0] == 'v' && term[1] == 't' && term[2] >= '0' && term[2] <= '9';
  bool linux_console = starts_with(term, "linux");
  bool dumb = std::strcmp(term, "dumb") == 0;
  TerminalProfile p;
  p.cursor_addressing = !dumb && !starts_with(term, "vt52");
  p.colour = !vt && !(no_color != nullptr && no_color[0] != '\0');
  p.mouse = !vt && !linux_console && !dumb;
  p.cursor_style = linux_console ? CursorStyle::LINUX_CONSOLE
                   : vt || dumb  ? CursorStyle::NONE
                                 : CursorStyle::DECSCUSR;
  p.scroll_region = !dumb && !starts_with(term, "vt100") && !starts_with(term, "vt52");
  p.alternate_screen = !vt && !linux_console && !dumb;
  p.intensity_sgr = linux_console;
  return p;
}

}  // namespace platform
