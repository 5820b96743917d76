// Reading a subcommand's input and writing its output file: the output
// appears whole or not at all, and never in the place of the input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tqtool/subcommand.h"

namespace tqtool {

// The whole file; false with the system's description of the failure.
bool read_input_file(const std::string& name, std::string* bytes, std::string* error);

// The whole file that a subcommand was given; when it cannot be read, false
// and "tqtool: cannot read NAME: REASON" on err as one line.
bool read_named_input(const std::string& name, ToolStreams streams, std::string* bytes);

// A file's bytes as the readers take them.
inline std::span<const std::uint8_t> byte_span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// NAME with its extension (after the last '.' of its last part) replaced by
// EXTENSION, or EXTENSION added: "help.tqt" and ".src" give "help.src".
std::string with_extension(const std::string& name, std::string_view extension);

// Writes bytes to a new file beside `name` and renames it to `name`, so a
// reader sees the old file or the new one, never a part; an existing file
// of that name is replaced (a symbolic link there is replaced, not written
// through). Refused when `name` is the same file as `input`. False with a
// description of the failure.
bool write_output_file(const std::string& name, const std::string& input, std::string_view bytes,
                       std::string* error);

// The command line of a conversion: "INPUT [-o OUTPUT]", where OUTPUT "-"
// is standard output and the default is INPUT with the extension given.
struct Conversion {
  std::string input;
  std::string output;
  bool to_standard_output = false;
};
bool parse_conversion(std::span<const std::string_view> args, std::string_view extension, Conversion* c,
                      std::string* error);

}  // namespace tqtool
