// Positions, message texts and the printed form of the check's diagnostics.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tqtool/check.h"
#include "tqtool/check_text.h"
#include "tqtool/page_pieces.h"

namespace tqtool {

// A control byte or 7Fh comes back as its hex form alone, as it has no printable character to show
// in the brackets.
std::string byte_name(std::uint8_t b) {
  std::string name = hex_byte(b);
  if (b < 0x20 || b == 0x7F) return name;
  return name + " (" + pc_char_utf8(b) + ")";
}

// Escapes text to stand between double quotes in a message: the bytes 41h 0Ah 22h become A\n\". A
// backslash is doubled, so that a backslash before an n in the source does not read as a line
// feed.
std::string quoted_text(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b == '\n') {
      text += "\\n";
    } else if (b < 0x20) {
      // An escape such as \x1B takes four characters and the closing zero, so eight bytes are
      // enough.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", unsigned{b});
      text += escape;
    } else if (b == '"' || b == '\\') {
      text += '\\';
      text += static_cast<char>(b);
    } else if (b < 0x7F) {
      text += static_cast<char>(b);
    } else {
      text += pc_char_utf8(b);
    }
  }
  return text;
}

// Stops at the first zero byte, so a title that holds one is quoted only up to there.
std::string quoted_text(const char* zero_terminated) {
  return quoted_text(
      std::span(reinterpret_cast<const std::uint8_t*>(zero_terminated), std::strlen(zero_terminated)));
}

void DiagnosticPrinter::print(const Diagnostic& d) {
  constexpr std::size_t BATCH = 64 * 1024;
  lines_.append(file_name_);
  lines_ += ':' + std::to_string(d.position.line) + ':' + std::to_string(d.position.column) + ": ";
  lines_ += d.severity == Severity::error ? "error: " : "warning: ";
  lines_ += d.text;
  lines_ += " [";
  lines_ += kind_name(d.kind);
  lines_ += "]\n";
  // Tested only after a whole line is added, so a batch may run past 64 KiB but ends with a
  // complete diagnostic; a smaller remainder stays in lines_ until a flush.
  if (lines_.size() >= BATCH) flush();
}

void DiagnosticPrinter::flush() {
  if (lines_.empty()) return;
  out_ << lines_;
  lines_.clear();
}

void print_diagnostics(std::ostream& out, std::string_view file_name,
                       const std::vector<Diagnostic>& diagnostics) {
  DiagnosticPrinter printer(out, file_name);
  for (const Diagnostic& d : diagnostics) printer.print(d);
}

// Empty when nothing was found; otherwise both counts are given, so 1 and 0 make "1 error, 0
// warnings".
std::string summary_line(std::size_t errors, std::size_t warnings) {
  if (errors == 0 && warnings == 0) return {};
  return std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
         (warnings == 1 ? " warning" : " warnings");
}

}  // namespace tqtool
