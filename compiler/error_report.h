// How the compiler reports a failed file operation.
#pragma once

#include <string>

namespace tqc {

// The report of a failed file operation on standard error: "Error:", a colon,
// a blank and the system's description of the error.
void report_error(int error);

// The same report as a text, with its line end.
std::string error_text(int error);

}  // namespace tqc
