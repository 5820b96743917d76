// tqview's command line: the help file, and the page to open straight into
// (--page N or --title TITLE), for programs that run the viewer as a pager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "viewer/help_file.h"

namespace tqview {

// The status of a command line or a start page that cannot be used.
inline constexpr int EXIT_USAGE = 2;

struct CommandLine {
  const char* file = nullptr;         // the help file's name, as given
  std::optional<unsigned long> page;  // --page N
  std::optional<std::string> title;   // --title TITLE, in the PC character set
  std::string title_given;            // the title as given, for messages
  bool watch = false;                 // --watch: build and show the file again when it changes
  std::string error;                  // why the line cannot be used; empty when it can
  bool opens_a_page() const { return page || title; }
};

// Reads the arguments after the program's name. The first argument is the
// file unless it is --page, --title or --watch; each later argument that starts with
// '-' is an option, and "--" ends them. A title given in UTF-8 is turned
// into the PC characters it names, where the PC has them all; other bytes
// stay as they are.
CommandLine read_command_line(int argc, char** argv);

// The page that the command line asks for in a loaded file, or none with
// the reason in *error: a number beyond the last page, a title that no page
// has. A title names the first page of that title, as a link does.
std::optional<std::uint16_t> start_page(const CommandLine& line, const HelpFile& file, std::string* error);

}  // namespace tqview
