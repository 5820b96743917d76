// The help compiler's top level: the command line, the three file names,
// the order in which files are opened, and the clean-up.
#pragma once

#include <cstddef>
#include <string>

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

// The whole program: returns the exit status, 0 after a successful compile
// or the usage text, 1 after any failure.
int run(int argc, char** argv);

// The name up to its first "." (or all of it), then "." and the extension.
std::string make_name(const std::string& name, const char* extension);

void print_usage();

}  // namespace tqc
