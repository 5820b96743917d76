// The C header file of page numbers: one #define a page, named after the
// page's title.
#pragma once

#include <string>

#include "compiler/run_state.h"

namespace tqc {

inline constexpr int HEADER_LINE_SIZE = 200;

// The header's first two lines, with its name.
std::string c_header_head_line(const std::string& name);

// Writes the run's header_name, with header_head as its head line, from its
// page_table and header_image's page count (0 after a failed compile). true
// when the file was written, false after a failed file operation, which has
// been reported.
bool write_c_header(RunState& run);

// The text as it stands inside a C comment without ending it: a backslash
// goes between the characters of each "*/" and "/*".
std::string comment_text(const std::string& text);

// Turns a 32-byte title field into a macro name in place: blanks become
// underscores and a to z become upper case; every other byte stays.
void title_to_identifier(char* title);

}  // namespace tqc
