// Every subcommand of tqtool, in the order `tqtool --help` lists them.
#pragma once

#include <span>
#include <string_view>

#include "tqtool/subcommand.h"

namespace tqtool {

// Each subcommand is defined in a file of its own (tqtool/NAME.cpp).
extern const Subcommand check_subcommand;
extern const Subcommand build_subcommand;
extern const Subcommand src_subcommand;
extern const Subcommand text_subcommand;
extern const Subcommand dump_subcommand;
extern const Subcommand export_subcommand;
extern const Subcommand decompile_subcommand;
extern const Subcommand header_subcommand;
extern const Subcommand help_subcommand;

std::span<const Subcommand* const> subcommand_table();

// The subcommand of that name, or nullptr.
const Subcommand* find_subcommand(std::string_view name);

}  // namespace tqtool
