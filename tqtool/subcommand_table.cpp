#include "tqtool/subcommand_table.h"

#include <array>

namespace tqtool {

namespace {

// One entry for each subcommand; help comes last, after the real work.
const std::array table{
    &check_subcommand,
    &build_subcommand,
    &src_subcommand,
    &text_subcommand,
    &dump_subcommand,
    &export_subcommand,
    &decompile_subcommand,
    &header_subcommand,
    &help_subcommand,
};

}  // namespace

std::span<const Subcommand* const> subcommand_table() { return table; }

const Subcommand* find_subcommand(std::string_view name) {
  for (const Subcommand* subcommand : table)
    if (subcommand->name == name) return subcommand;
  return nullptr;
}

}  // namespace tqtool
