// The checks of a help source, made on the source that help text becomes and
// reported in the lines and columns (characters) of the help text, with the
// help text's own errors and warnings among them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tqtool/check.h"

namespace tqtool {

// Whether a file is help text rather than a help source, by its name.
bool is_help_text_name(std::string_view name);

// Every diagnostic, in the order of the help text.
std::vector<Diagnostic> check_help_text(std::span<const std::uint8_t> text, const CheckOptions& options);

}  // namespace tqtool
