// A help source that tqc compiles to a given help file, byte for byte, or
// the place in the file that no source can give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tqtool {

struct Decompiled {
  bool reproducible = false;
  std::string source;  // the help source, when reproducible
  // Otherwise where the file departs from anything tqc writes, and how.
  std::optional<std::uint16_t> page;
  std::size_t offset = 0;  // in the help file
  std::string reason;
};

Decompiled decompile_help_file(std::span<const std::uint8_t> file);

}  // namespace tqtool
