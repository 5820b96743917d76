// Reading a subcommand's input, and the names of its output.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "system/input_file.h"
#include "tqtool/subcommand.h"

namespace tqtool {

// What a subcommand reads. Each kind has a largest size: no larger input of
// that kind is of use (tqc compiles no larger source, no help file is
// larger), so none is read into memory.
enum class InputKind : std::uint8_t { help_source, help_text, help_file };
std::uint64_t largest_input(InputKind kind);

// The whole file (see tqsys::read_input): a regular file, a pipe (a FIFO, or `<(command)`) or a
// character device (/dev/stdin on a terminal), read to its end. A FIFO
// waits for its writer, as cat does. A directory, a block device or a
// socket is refused, and so is an input larger than largest_input(kind).
// false with a description of the failure.
bool read_input_file(const std::string& name, InputKind kind, std::string* bytes, std::string* error);

// "tqtool: cannot read NAME: REASON" on err as one line, and the status of
// an input that cannot be read.
ExitStatus report_unreadable(ToolStreams streams, const std::string& name, const std::string& reason);

// The whole file that a subcommand was given; when it cannot be read, false
// and "tqtool: cannot read NAME: REASON" on err as one line.
bool read_named_input(const std::string& name, InputKind kind, ToolStreams streams, std::string* bytes);

// The input that a subcommand was given, opened to be read a part at a time
// (see tqsys::InputParts) with the same checks as read_input_file's; when it
// cannot be, false and "tqtool: cannot read NAME: REASON" on err as one line.
bool open_named_input(const std::string& name, InputKind kind, ToolStreams streams, tqsys::InputParts* input);

// What is said of an input that was cut short, or changed otherwise, since
// it was opened.
inline constexpr char CHANGED_WHILE_READ[] = "it changed while it was read";

// The `length` bytes from `offset` of an input read a part at a time; false
// with the reason when they cannot be read, or when the input was cut short
// since it was opened ("it changed while it was read").
bool read_input_exactly(const tqsys::InputParts& input, std::uint64_t offset, std::size_t length, void* into,
                        std::string* error);

// The whole input from its start, parts of `part_size` bytes (the last
// one shorter) at a time, to `part`, until it ends or `part` returns false;
// false with the reason as read_input_exactly gives it.
inline constexpr std::size_t INPUT_PART = std::size_t{1} << 20;
bool read_input_by_parts(const tqsys::InputParts& input, const std::function<bool(std::string_view)>& part,
                         std::string* error, std::size_t part_size = INPUT_PART);

// A file's bytes as the readers take them.
inline std::span<const std::uint8_t> byte_span(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// NAME with its extension (after the last '.' of its last part) replaced by
// EXTENSION, or EXTENSION added: "help.tqt" and ".src" give "help.src".
std::string with_extension(const std::string& name, std::string_view extension);

}  // namespace tqtool
