// The C header of page numbers that `tqtool header` writes: one #define a
// page, named after its title so that any C or C++ compiler accepts it,
// inside an include guard. `tqtool build -h` writes the same.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tqtool {

inline constexpr std::string_view DEFAULT_MACRO_PREFIX = "HELP_";

struct PageHeader {
  std::string text;    // the header
  std::string report;  // a line for each page renamed after an earlier one's name, for standard error
};

// The header at header_path for the page titles of `input` (in the PC
// character set, in page order), each macro named PREFIX and the title.
PageHeader page_number_header(const std::string& input, const std::string& header_path,
                              const std::vector<std::string>& titles, const std::string& prefix);

}  // namespace tqtool
