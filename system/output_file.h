// Writing a program's output file: it appears whole or not at all, never in
// the place of the input, and a file the user may not write is kept.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <streambuf>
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

// The same, written piece by piece: open, write as often as needed, then
// commit, which gives the file its name. A file not committed is never seen
// under the name (an unnamed file vanishes; a hidden one is deleted).
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool open(const std::string& name, const std::string& input, const OutputOptions& options,
            std::string* error);
  // false once a write has failed; commit then reports that failure.
  bool write(std::string_view bytes);
  bool commit(std::string* error);

 private:
  enum class Kind { none, standard_output, straight, unnamed, named };
  bool open_straight(const std::string& name, std::string* error);
  bool open_new(const std::string& target, const struct stat* old, std::string* error);
  bool open_named(std::string* error);
  bool copy_to_named(std::string* error);
  void abandon();
  void start_writeback(std::size_t written);

  Kind kind_ = Kind::none;
  int fd_ = -1;
  int error_ = 0;  // of the first write that failed
  std::string target_;
  bool had_old_ = false;
  struct stat old_ {};
  std::string temporary_;
  int slot_ = -1;
  // Bytes written, and those of them whose writing to the disk has begun.
  std::size_t written_ = 0, written_back_ = 0;
  static constexpr std::size_t WRITEBACK_STEP = std::size_t{8} << 20;
};

// A stream buffer that writes into an OutputFile in large pieces, for an
// std::ostream of the file's bytes.
class OutputFileBuffer : public std::streambuf {
 public:
  explicit OutputFileBuffer(OutputFile* file) : file_(file) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~OutputFileBuffer() override { sync(); }
  OutputFileBuffer(const OutputFileBuffer&) = delete;
  OutputFileBuffer& operator=(const OutputFileBuffer&) = delete;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool drain();
  OutputFile* file_;
  char buffer_[65536];
};

// The text that write_output_file gives for a file the user may not write.
inline constexpr char NOT_WRITABLE[] = "Permission denied (--force replaces it)";

}  // namespace tqsys
