/*
 * Chooses what one call of the program does from its first argument: print the overview, print the
 * version, or find a subcommand and hand it the remaining arguments. A subcommand's exit status is
 * passed on unchanged.
 */
#include "tqtool/tqtool.h"

#include <cstddef>
#include <string>

#include "tqtool/subcommand_table.h"
#include "tqtool/version.h"

namespace tqtool {

void print_overview(std::ostream& out) {
  out << "usage: tqtool SUBCOMMAND [ARGUMENTS]\n"
         "       tqtool --help | --version\n"
         "\n"
         "Checks help sources and reads help files.\n"
         "\n"
         "Subcommands:\n";
  // The longest name sets the column: if it has 9 letters, "text" is followed by 9 - 4 + 2 = 7
  // spaces.
  std::size_t width = 0;
  for (const Subcommand* subcommand : subcommand_table())
    if (subcommand->name.size() > width) width = subcommand->name.size();
  for (const Subcommand* subcommand : subcommand_table())
    out << "  " << subcommand->name << std::string(width - subcommand->name.size() + 2, ' ')
        << subcommand->summary << '\n';
  out << "\n"
         "'tqtool help SUBCOMMAND' describes one of them.\n"
         "Exit status: 0 success, 1 errors found, 2 usage error or unreadable file.\n";
}

ExitStatus usage_error(ToolStreams streams, std::string_view text) {
  streams.err << "tqtool: " << text << "\n"
              << "Try 'tqtool --help'.\n";
  return ExitStatus::usage_error;
}

ExitStatus run(Arguments args, ToolStreams streams) {
  // The same overview as for --help, but on err and with a failing status. Returning here also
  // makes args.front() below valid.
  if (args.empty()) {
    print_overview(streams.err);
    return ExitStatus::usage_error;
  }
  std::string_view first = args.front();
  if (first == "--help" || first == "-h") {
    print_overview(streams.out);
    return ExitStatus::success;
  }
  if (first == "--version") {
    streams.out << "tqtool " << tool_version() << '\n';
    return ExitStatus::success;
  }
  const Subcommand* subcommand = find_subcommand(first);
  if (subcommand == nullptr) return usage_error(streams, "unknown subcommand '" + std::string(first) + "'");
  // Only a lone --help is answered here; beside other arguments it goes to the subcommand's own
  // parsing.
  Arguments rest = args.subspan(1);
  // Every subcommand answers --help the same way.
  if (rest.size() == 1 && rest.front() == "--help") {
    streams.out << subcommand->help;
    return ExitStatus::success;
  }
  return subcommand->run(rest, streams);
}

}  // namespace tqtool
