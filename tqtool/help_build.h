// A help file built in memory from a help source or a help text: checked
// first (an error stops the build), then compiled by the compiler's own
// page compiler and laid out as tqc writes it. `tqtool build` writes what
// it makes; tqview shows it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tqtool/check.h"

namespace tqtool {

struct HelpBuild {
  std::vector<Diagnostic> diagnostics;  // the check's, in the order of the input
  std::string source;                   // the help source compiled: the input, or what help text gives
  std::string compile_problem;  // tqc's problem line, should the compile stop where the check saw no error
  std::string help_file;        // its bytes; empty unless built
  bool built() const { return !help_file.empty(); }
};

// The input is help text when its name ends in .tqt, else a help source.
// An error that the options' budget counts stops the build, also one that
// it does not keep.
HelpBuild build_help(std::string_view name, std::span<const std::uint8_t> input,
                     const CheckOptions& options = {});

// Why a build failed, as one line: its first error as "NAME:LINE:COL: TEXT",
// or the compile's problem line after "NAME: ". Empty for a build that
// succeeded.
std::string build_failure_line(std::string_view name, const HelpBuild& build);

}  // namespace tqtool
