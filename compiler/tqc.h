// The help compiler's top level: the command line, the three file names,
// the order in which files are opened, and the clean-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compiler/file_io.h"
#include "compiler/run_state.h"
#include "format/help_format.h"

namespace tqc {

// Records in the page table: room for the page loop's limit of 2001 (the
// usage text's "Max No. Pgs: 2,001"), although a help file describes at most
// MAX_HELP_PAGES (1636) and the driver stops there with a problem line; the
// two numbers are meant to differ.
inline constexpr std::size_t PAGE_TABLE_SIZE = 2001;
inline constexpr char TEMP_NAME[] = "TQC_.TMP";
// On standard error, once, when another compile in the directory holds the
// temporary file.
inline constexpr char TEMP_WAIT_MESSAGE[] = "Waiting for TQC_.TMP, which another compile is using\n";

// The part of the top level's state (run_state.h) that the compile driver
// and the header generator use; run() begins each run with a fresh one.
extern std::string& output_name;
extern std::string& header_name;
extern std::string& header_head;
extern File& input_file;
extern File& temp_file;
extern File& output_file;
extern std::unique_ptr<PageEntry[]>& page_table;
extern std::uint32_t& source_length;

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
