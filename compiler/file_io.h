// The compiler's file services: every file operation of tqc goes through
// these routines, so that each result is checked in one place and a test can
// make any single operation fail.
#pragma once

#include <cstddef>
#include <cstdint>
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
  FOP_KIND_COUNT
};

// Each routine returns its result and leaves errno set when it fails.

// Opens an existing file for reading. NO_FILE on failure.
FileHandle file_open_read(const char* name);
// Opens a file for reading and writing, creating it when it does not exist;
// an existing file keeps its content. A symbolic link is not followed, and
// anything but a regular file is refused. NO_FILE on failure.
FileHandle file_open_rw(const char* name);
// Creates a new file for reading and writing, with read and write
// permission. Fails when the name exists (a symbolic link included).
FileHandle file_create(const char* name);
// Reads exactly n bytes at the current position: 1, or 0 on failure (an end
// of file before n bytes is a failure with EIO).
int file_read(FileHandle file, void* data, std::size_t n);
// Writes exactly n bytes at the current position: 1, or 0 on failure.
int file_write(FileHandle file, const void* data, std::size_t n);
// Moves to an absolute position: 1, or 0 on failure.
int file_seek(FileHandle file, std::uint64_t position);
// The file's length in bytes: 1, or 0 on failure.
int file_length(FileHandle file, std::uint64_t* length);
// Whether a directory entry of that name exists (a dangling symbolic link
// included): 1 yes, 0 no, -1 when that cannot be told.
int file_exists(const char* name);
// Whether the name is a regular file (not following a symbolic link): 1 yes,
// 0 no or not there, -1 when that cannot be told.
int file_is_regular(const char* name);
// Removes the directory entry (never a directory): 1, or 0 on failure.
int file_delete(const char* name);
// Empties an open file: 1, or 0 on failure.
int file_truncate(FileHandle file);
// Closes the file: 1, or 0 on failure. NO_FILE is closed without effect.
int file_close(FileHandle file);

// What a name stands for: the file it reaches, or, when nothing is there
// yet, the directory and the last component under which it would be made.
struct FileId {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string leaf;  // only when !exists
};
// With follow, the file that the name reaches through symbolic links; without,
// the directory entry itself (which is what gets replaced). 1, or 0 on failure.
int file_identify(const char* name, bool follow, FileId* id);
int file_identify_handle(FileHandle file, FileId* id);
// Whether two identities name the same file.
bool file_same(const FileId& a, const FileId& b);

// Test seam: the nth operation of kind op (counted from 1 since the seam was
// armed) fails with the given errno. Arming resets the counts.
void file_fault_arm(FileOp op, int nth, int error);
// Disarms the seam and resets the counts.
void file_fault_clear();
// How many operations of that kind ran since the last arm or clear.
int file_op_count(FileOp op);

}  // namespace tqc
