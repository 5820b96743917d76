// The C header file of page numbers: one #define a page, named after the
// page's title.
#pragma once

namespace tqc {

inline constexpr int HEADER_LINE_SIZE = 200;

// Writes header_name from page_table and header_image's page count (0 after
// a failed compile). 1 when the file was written, 0 after a failed file
// operation, which has been reported.
int write_c_header();

// Turns a 32-byte title field into a macro name in place: blanks become
// underscores and a to z become upper case; every other byte stays.
void title_to_identifier(char* title);

}  // namespace tqc
