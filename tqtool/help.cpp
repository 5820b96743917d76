// tqtool help [SUBCOMMAND]: the overview, or one subcommand's help text.
#include <string>

#include "tqtool/subcommand_table.h"
#include "tqtool/tqtool.h"

namespace tqtool {

namespace {

ExitStatus run_help(Arguments args, ToolStreams streams) {
  if (args.empty()) {
    // A bare "tqtool help" is a valid request, so the overview goes to the normal output and
    // counts as success.
    print_overview(streams.out);
    return ExitStatus::success;
  }
  if (args.size() > 1) return usage_error(streams, "help takes one subcommand");
  const Subcommand* subcommand = find_subcommand(args.front());
  if (subcommand == nullptr)
    return usage_error(streams, "unknown subcommand '" + std::string(args.front()) + "'");
  // The text goes out as it stands, with no newline added, so each subcommand's help has to end
  // with its own.
  streams.out << subcommand->help;
  return ExitStatus::success;
}

}  // namespace

const Subcommand help_subcommand = {
    "help",
    "describe tqtool or one of its subcommands",
    "usage: tqtool help [SUBCOMMAND]\n"
    "\n"
    "Without a subcommand, lists the subcommands; with one, describes it.\n",
    run_help,
};

}  // namespace tqtool
