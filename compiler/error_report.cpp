/*
 * Words an errno value as one line, returned or printed.
 */
#include "compiler/error_report.h"

#include <cstdio>
#include <cstring>

namespace tqc {

std::string error_text(int error) { return std::string("Error:: ") + std::strerror(error) + "\n"; }

void report_error(int error) {
  // Buffered progress lines must come out before the unbuffered error.
  std::fflush(stdout);
  std::fprintf(stderr, "Error:: %s\n", std::strerror(error));
}

}  // namespace tqc
