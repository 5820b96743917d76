// The help compiler's top level: the command line, the three file names,
// the order in which files are opened, and the clean-up.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/file_io.h"
#include "format/help_format.h"

namespace tqc {

inline constexpr std::size_t PAGE_TABLE_SIZE = 2001;
inline constexpr char TEMP_NAME[] = "TQC_.TMP";
// On standard error, once, when another compile in the directory holds the
// temporary file.
inline constexpr char TEMP_WAIT_MESSAGE[] = "Waiting for TQC_.TMP, which another compile is using\n";

// State of the run; run() sets it up afresh each time it is called.
extern std::string input_name;
extern std::string output_name;
extern std::string header_name;
extern std::string header_head;  // the header's head line, made before the compile
extern bool header_wanted;
extern FileHandle input_file;
extern FileHandle temp_file;
extern FileHandle output_file;
extern PageEntry* page_table;  // PAGE_TABLE_SIZE records while a compile runs
extern std::uint32_t source_length;

// The whole program: returns the exit status, 0 after a successful compile
// or the usage text, 1 after any failure.
int run(int argc, char** argv);

// The name up to its first "." (or all of it), then "." and the extension.
std::string make_name(const std::string& name, const char* extension);

void print_usage();

// The report of a failed file operation on standard error: "Error:", a colon,
// a blank and the system's description of the error.
void report_error(int error);

}  // namespace tqc
