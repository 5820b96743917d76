/*
 * Opens and reads a subcommand's input under a size limit that depends on its kind, and turns each
 * way of failing into a short reason. Whole reads and opens both pass the system layer's result
 * through input_result. The variants for named inputs print the reason through report_unreadable,
 * while the others hand it back to the caller. An input opened to be read in parts goes through
 * read_input_exactly, which takes a short read for a changed file.
 */
#include "tqtool/tool_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "compiler/compile_driver.h"
#include "format/help_format.h"
#include "system/input_file.h"
#include "tqtool/help_text.h"

namespace tqtool {

namespace {

// Every page that tqc compiles comes from one load of the source at most,
// and it stops at MAX_HELP_PAGES pages, with fewer than END_SLACK bytes left.
constexpr std::uint64_t LARGEST_SOURCE =
    std::uint64_t{MAX_HELP_PAGES} * tqc::LOAD_LENGTH + tqc::END_SLACK - 1;
// Follows from the source limit: each source byte may grow to MOST_TEXT_BYTES_PER_SOURCE_BYTE
// bytes of text, and one byte order mark may stand in front.
constexpr std::uint64_t LARGEST_HELP_TEXT =
    LARGEST_SOURCE * MOST_TEXT_BYTES_PER_SOURCE_BYTE + BYTE_ORDER_MARK.size();
// The header, then for each page its entry and a text of full length, multiplied in 64 bits.
constexpr std::uint64_t LARGEST_HELP_FILE =
    HELP_HEADER_SIZE + std::uint64_t{MAX_HELP_PAGES} * (PAGE_ENTRY_SIZE + MAX_PAGE_TEXT);

std::string system_error(int error) { return std::strerror(error); }

// Asks largest_input for the number, so the message quotes the same limit that the read was held
// to.
std::string too_large(InputKind kind) {
  std::string largest = " (" + std::to_string(largest_input(kind)) + " bytes)";
  switch (kind) {
    case InputKind::help_source:
      return "larger than any help source that tqc compiles" + largest;
    case InputKind::help_text:
      return "larger than any help text of a source that tqc compiles" + largest;
    case InputKind::help_file:
      return "larger than any help file" + largest;
  }
  return {};
}

// Whether the input could be read, and if not why.
bool input_result(tqsys::InputResult result, InputKind kind, std::string* error) {
  // The failed case reads errno as the read or open left it, so no call that may set errno belongs
  // between that and this switch.
  switch (result) {
    case tqsys::InputResult::read:
      return true;
    case tqsys::InputResult::failed:
      *error = system_error(errno);
      return false;
    // A directory is a result of its own, not a failed call, so errno is not consulted and EISDIR
    // supplies the wording.
    case tqsys::InputResult::directory:
      *error = system_error(EISDIR);
      return false;
    case tqsys::InputResult::not_a_file:
      *error = "neither a file, a pipe nor a character device";
      return false;
    case tqsys::InputResult::too_large:
      *error = too_large(kind);
      return false;
  }
  return false;
}

}  // namespace

std::uint64_t largest_input(InputKind kind) {
  switch (kind) {
    case InputKind::help_source:
      return LARGEST_SOURCE;
    case InputKind::help_text:
      return LARGEST_HELP_TEXT;
    case InputKind::help_file:
      return LARGEST_HELP_FILE;
  }
  return 0;
}

bool read_input_file(const std::string& name, InputKind kind, std::string* bytes, std::string* error) {
  return input_result(tqsys::read_input(name, largest_input(kind), bytes), kind, error);
}

ExitStatus report_unreadable(ToolStreams streams, const std::string& name, const std::string& reason) {
  streams.err << "tqtool: cannot read " + name + ": " + reason + '\n';
  return ExitStatus::usage_error;
}

bool open_named_input(const std::string& name, InputKind kind, ToolStreams streams,
                      tqsys::InputParts* input) {
  std::string error;
  if (input_result(input->open(name, largest_input(kind)), kind, &error)) return true;
  report_unreadable(streams, name, error);
  return false;
}

bool read_named_input(const std::string& name, InputKind kind, ToolStreams streams, std::string* bytes) {
  std::string error;
  if (read_input_file(name, kind, bytes, &error)) return true;
  report_unreadable(streams, name, error);
  return false;
}

bool read_input_exactly(const tqsys::InputParts& input, std::uint64_t offset, std::size_t length, void* into,
                        std::string* error) {
  std::size_t got = 0;
  if (!input.read(offset, length, into, &got)) {
    *error = std::strerror(errno);
    return false;
  }
  // A read can succeed and still give fewer bytes than asked, say 1808 of 4096. That counts as a
  // failure, and what `into` holds by then is not the whole part.
  if (got != length) {
    *error = CHANGED_WHILE_READ;
    return false;
  }
  return true;
}

bool read_input_by_parts(const tqsys::InputParts& input, const std::function<bool(std::string_view)>& part,
                         std::string* error, std::size_t part_size) {
  // The buffer is never larger than the input. An empty input skips the loop, so `part` is not
  // called and the result is true. part_size must be above 0, or offset would never advance.
  std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(part_size, input.size())));
  for (std::uint64_t offset = 0; offset < input.size();) {
    auto length = static_cast<std::size_t>(std::min<std::uint64_t>(part_size, input.size() - offset));
    if (!read_input_exactly(input, offset, length, buffer.data(), error)) return false;
    offset += length;
    // Stopping early still returns true, so a caller that needs to know must note it in `part`.
    // The view is good only during the call, since the next part overwrites the buffer.
    if (!part({buffer.data(), length})) break;
  }
  return true;
}

std::string with_extension(const std::string& name, std::string_view extension) {
  std::size_t part = name.find_last_of('/');
  part = part == std::string::npos ? 0 : part + 1;
  // This dot may belong to a folder: in "v1.2/help" dot is 2 and part is 5, so ".src" is added to
  // give "v1.2/help.src" and the folder's name stays whole.
  std::size_t dot = name.find_last_of('.');
  // A leading dot names a hidden file rather than starting an extension.
  if (dot == std::string::npos || dot <= part) return name + std::string(extension);
  return name.substr(0, dot) + std::string(extension);
}

}  // namespace tqtool
