// The compiler's file services: every file operation of tqc goes through
// these routines, so that each result is checked in one place and a test can
// make any single operation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tqc {

using FileHandle = int;
inline constexpr FileHandle NO_FILE = -1;

// The kinds of operation, for the fault seam and the operation counts.
enum FileOp : int {
  FOP_OPEN_READ,
  FOP_OPEN_RW,
  FOP_CREATE,
  FOP_READ,
  FOP_WRITE,
  FOP_SEEK,
  FOP_LENGTH,
  FOP_EXISTS,
  FOP_DELETE,
  FOP_TRUNCATE,
  FOP_CLOSE,
  FOP_IDENTIFY,
  FOP_LOCK,
  FOP_COPY,
  FOP_KIND_COUNT
};

// Each routine returns its result and leaves errno set when it fails.

// Opens an existing regular file for reading. Anything else (a directory,
// FIFO, socket or device) is refused without waiting for it, with EISDIR or
// EINVAL. NO_FILE on failure.
FileHandle file_open_read(const char* name);
// Opens a file for reading and writing, creating it when it does not exist;
// an existing file keeps its content. Only a file that nobody else can have
// a hand in is used: a symbolic link is not followed (EEXIST), anything but
// a regular file is refused (EISDIR, EINVAL), and so is a file with more than
// one link (EMLINK) or of another owner (EPERM); a refused file is never
// opened for writing. NO_FILE on failure.
FileHandle file_open_rw(const char* name);
// Creates a new file for reading and writing, with read and write
// permission. Fails when the name exists (a symbolic link included).
FileHandle file_create(const char* name);
// Reads exactly n bytes at the current position: false on failure (an end
// of file before n bytes is a failure with EIO).
bool file_read(FileHandle file, void* data, std::size_t n);
// Writes exactly n bytes at the current position: false on failure.
bool file_write(FileHandle file, const void* data, std::size_t n);
// Copies n bytes from position from_pos of one file to position to_pos of
// another inside the kernel, leaving both file positions as they were:
// copied; unsupported when the kernel cannot copy between these files
// (nothing was copied, the caller copies by hand); failed on failure.
enum class CopyResult { copied, unsupported, failed };
CopyResult file_copy(FileHandle to, std::uint64_t to_pos, FileHandle from, std::uint64_t from_pos,
                     std::uint64_t n);
// How bytes are best copied from position from_pos of one open file to
// to_pos of another: by the kernel's copy (file_copy) where the file system
// can share the blocks or copies by itself, by reads and writes in large
// pieces where the kernel would only move the same pages through the page
// cache, more slowly. See copy_way_for. Looks at the files only; a look that
// fails gives kernel, whose copy says itself when it cannot.
enum class CopyWay { kernel, by_hand };
CopyWay file_copy_way(FileHandle to, std::uint64_t to_pos, FileHandle from, std::uint64_t from_pos);
// The rule of file_copy_way, on what it finds out about the two files.
struct CopyFacts {
  bool same_file_system = true;
  std::uint32_t file_system_type = 0;  // of the file copied to: statfs's f_type
  std::uint64_t block_size = 0;        // of the file copied to
  std::uint64_t to_pos = 0;
  std::uint64_t from_pos = 0;
};
CopyWay copy_way_for(const CopyFacts& facts);
// Moves to an absolute position: false on failure.
bool file_seek(FileHandle file, std::uint64_t position);
// The file's length in bytes: false on failure. Every file that the
// routines here open is a regular file, whose length is its size.
bool file_length(FileHandle file, std::uint64_t* length);
// Makes way for a file that the compiler makes under that name: a regular
// file or a symbolic link (dangling or not) that stands there is deleted.
// true when nothing stands there now; false when something else does (a
// directory, FIFO, socket or device, which is never replaced: EISDIR or
// EINVAL), when that cannot be told, or when the deletion failed. The look
// at the name counts as FOP_EXISTS, the deletion as FOP_DELETE.
bool file_make_way(const char* name);
// An exclusive lock on the open file, held until it is closed: locked when
// it is had; busy when another open file holds it and wait is false
// (nothing is reported then); failed on failure. With wait, waits until it
// is free.
enum class LockResult { locked, busy, failed };
LockResult file_lock(FileHandle file, bool wait);
// Whether the name (not following a symbolic link) still stands for the open
// file: same; other when another file or none is there; failed when that
// cannot be told. Counted as FOP_IDENTIFY.
enum class NameCheck { same, other, failed };
NameCheck file_names(const char* name, FileHandle file);
// Removes the directory entry (never a directory): false on failure.
bool file_delete(const char* name);
// Empties an open file: false on failure.
bool file_truncate(FileHandle file);
// Closes the file: false on failure. NO_FILE is closed without effect.
bool file_close(FileHandle file);

// What a name stands for: the file it reaches, or, when nothing is there
// yet, the directory and the last component under which it would be made.
struct FileId {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string leaf;  // only when !exists
};
// With follow, the file that the name reaches through symbolic links; without,
// the directory entry itself (which is what gets replaced). false on failure.
bool file_identify(const char* name, bool follow, FileId* id);
bool file_identify_handle(FileHandle file, FileId* id);
// Whether two identities name the same file.
bool file_same(const FileId& a, const FileId& b);

// An open file, owned: it is closed when the handle goes, at the latest.
// A run closes its files itself, with close(), which says whether the close
// succeeded. The handle stands for its descriptor wherever the routines
// above take one.
class File {
 public:
  File() = default;
  explicit File(FileHandle fd) : fd_(fd) {}
  File(File&& other) noexcept : fd_(other.release()) {}
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      drop();
      fd_ = other.release();
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { drop(); }

  operator FileHandle() const { return fd_; }
  bool is_open() const { return fd_ != NO_FILE; }
  // Closes the file: false when the close failed (errno set); it is closed
  // either way. A handle without a file closes without effect.
  bool close() { return file_close(release()); }
  FileHandle release() {
    FileHandle fd = fd_;
    fd_ = NO_FILE;
    return fd;
  }

 private:
  void drop() {
    if (fd_ != NO_FILE) file_close(release());
  }
  FileHandle fd_ = NO_FILE;
};

// Test seam: the nth operation of kind op (counted from 1 since the seam was
// armed) fails with the given errno. Arming resets the counts.
void file_fault_arm(FileOp op, int nth, int error);
// Test seam: observer is called before every operation, with its kind and
// its number among the operations of that kind (nullptr: none).
void file_fault_observe(void (*observer)(FileOp op, int nth));
// Test seam: whether file_copy may use the kernel's copy (true at start);
// without it every copy is left to the caller. Not changed by the calls
// above.
void file_kernel_copy(bool allowed);
// Test seam: the way that file_copy_way gives for any files, or, without
// one (as at start), the way its rule gives. Not changed by the calls above.
void file_copy_way_fixed(std::optional<CopyWay> way);
// Disarms the seam, drops the observer and resets the counts.
void file_fault_clear();
// How many operations of that kind ran since the last arm or clear.
int file_op_count(FileOp op);

}  // namespace tqc
