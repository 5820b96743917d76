// How the check names bytes and quotes texts of a help source in its
// messages: code page 437 shown as UTF-8, control bytes as C escapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tqtool {

// "81h (ü)"; a control byte has no glyph in parentheses.
std::string byte_name(std::uint8_t b);

// The bytes as an author reads them: characters of code page 437 in UTF-8,
// a line end as \n, other control bytes as \xHH.
std::string quoted_text(std::span<const std::uint8_t> bytes);
std::string quoted_text(const char* zero_terminated);

}  // namespace tqtool
