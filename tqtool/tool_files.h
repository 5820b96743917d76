// Reading a subcommand's input and writing its output file: the output
// appears whole or not at all, and never in the place of the input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tqtool/subcommand.h"

namespace tqtool {

// What a subcommand reads. Each kind has a largest size: no larger input of
// that kind is of use (tqc compiles no larger source, no help file is
// larger), so none is read into memory.
enum class InputKind : std::uint8_t { help_source, help_text, help_file };
std::uint64_t largest_input(InputKind kind);

// The whole file: a regular file, a pipe (a FIFO, or `<(command)`) or a
// character device (/dev/stdin on a terminal), read to its end. A FIFO
// waits for its writer, as cat does. A directory, a block device or a
// socket is refused, and so is an input larger than largest_input(kind).
// false with a description of the failure.
bool read_input_file(const std::string& name, InputKind kind, std::string* bytes, std::string* error);

// The whole file that a subcommand was given; when it cannot be read, false
// and "tqtool: cannot read NAME: REASON" on err as one line.
bool read_named_input(const std::string& name, InputKind kind, ToolStreams streams, std::string* bytes);

// A file's bytes as the readers take them.
inline std::span<const std::uint8_t> byte_span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// NAME with its extension (after the last '.' of its last part) replaced by
// EXTENSION, or EXTENSION added: "help.tqt" and ".src" give "help.src".
std::string with_extension(const std::string& name, std::string_view extension);

// Writes bytes to the file that `name` stands for:
// - a regular file, or none yet: a new file is written beside it and renamed
//   to its name, so that a reader sees the old file or the new one, never a
//   part. It takes the old file's permission bits and owner (as far as the
//   system lets it), or those that the umask leaves for a new one.
// - a symbolic link: followed. The file it leads to is replaced as above in
//   its own folder, and the link stays; a link that leads to no file is
//   refused, and so is another user's link in a sticky folder that everyone
//   may write to (/tmp), which the kernel may not stop.
// - a character device or a FIFO (/dev/null, /dev/stdout, a terminal, a
//   named pipe): written straight into, as standard output is. Opening a FIFO
//   waits until it has a reader.
// - the file that standard output is open on (/dev/stdout when standard
//   output goes to a file): written through standard output.
// - a directory, a block device or a socket: refused.
// Refused when `name` is the same file as `input`. While the new file is
// written, SIGINT, SIGTERM, SIGHUP and SIGQUIT delete it and end the program
// by the same signal, and a write past the file size limit fails as an error.
// false with a description of the failure.
bool write_output_file(const std::string& name, const std::string& input, std::string_view bytes,
                       std::string* error);

// From here on, an allocation that fails ends the program: the new file that
// write_output_file is writing is deleted, "tqtool: Cannot allocate memory"
// goes to standard error and the exit status is 2.
void end_on_allocation_failure();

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
