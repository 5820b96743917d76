// Writing a program's output file: it appears whole or not at all, never in
// the place of the input, and a file the user may not write is kept.
#pragma once

#include <string>
#include <string_view>

namespace tqsys {

struct OutputOptions {
  // Replace a file that the user may not write (as its mode says) too.
  bool force = false;
};

// Writes bytes to the file that `name` stands for:
// - a regular file, or none yet: a new file, unnamed until it is whole
//   (O_TMPFILE; where the file system lacks it, a hidden name beside it),
//   is given its name, so that a reader sees the old file or the new one,
//   never a part, and a program killed on the way leaves nothing. It takes
//   the old file's permission bits and owner (as far as the system lets
//   it), or those that the umask leaves for a new one. A file that the user
//   may not write (access(W_OK)) is refused unless options.force.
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
// Refused when `name` is the same file as `input`. While a named temporary
// file stands, the clean-up guard (clean_up_guard.h), when armed, deletes it
// on a signal. false with a description of the failure in `error`.
bool write_output_file(const std::string& name, const std::string& input, std::string_view bytes,
                       const OutputOptions& options, std::string* error);

// The text that write_output_file gives for a file the user may not write.
inline constexpr char NOT_WRITABLE[] = "Permission denied (--force replaces it)";

}  // namespace tqsys
