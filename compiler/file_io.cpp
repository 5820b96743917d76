#include "compiler/file_io.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "system/file_descriptor.h"

namespace tqc {

namespace {

// The test seam's state, cleared by one assignment.
struct FaultSeam {
  int op_counts[FOP_KIND_COUNT] = {};
  FileOp fault_op = FOP_KIND_COUNT;  // none
  int fault_nth = 0;
  int fault_error = 0;
  void (*observer)(FileOp, int) = nullptr;
};
FaultSeam seam;
bool kernel_copy_allowed = true;        // apart: clearing the seam leaves it
std::optional<CopyWay> fixed_copy_way;  // apart too

// Counts the operation; true when the seam says it must fail (errno set).
bool faulted(FileOp op) {
  int nth = ++seam.op_counts[op];
  if (seam.observer != nullptr) seam.observer(op, nth);
  if (op == seam.fault_op && nth == seam.fault_nth) {
    errno = seam.fault_error;
    return true;
  }
  return false;
}

using tqsys::open_retrying;

// Opens what stands under the name without following a symbolic link; a
// link fails with EEXIST, since "Too many levels of symbolic links" would
// mislead.
int open_no_link(const char* name, int flags) {
  int fd = open_retrying(name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ELOOP) errno = EEXIST;
  return fd;
}

// Closes a descriptor that is given up, with errno as the failure that gave
// it up: NO_FILE.
FileHandle give_up(int fd, int error) {
  ::close(fd);
  errno = error;
  return NO_FILE;
}

// Keeps an open descriptor only when it is a regular file, with O_NONBLOCK
// cleared; otherwise closes it and fails with EISDIR for a directory and
// EINVAL for anything else. st receives the file's status.
bool keep_if_regular(int fd, struct stat* st) {
  int error = 0;
  if (::fstat(fd, st) != 0)
    error = errno;
  else if (!S_ISREG(st->st_mode))
    error = S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
  if (error == 0 && !tqsys::clear_nonblocking(fd)) error = errno;
  if (error != 0) give_up(fd, error);
  return error == 0;
}

std::string parent_of(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

std::string leaf_of(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

FileHandle file_open_read(const char* name) {
  if (faulted(FOP_OPEN_READ)) return NO_FILE;
  // O_NONBLOCK keeps a FIFO or device from stalling the open; it is refused
  // below, and a regular file reads the same with or without the flag.
  int fd = open_retrying(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return NO_FILE;
  struct stat st;
  return keep_if_regular(fd, &st) ? fd : NO_FILE;
}

FileHandle file_open_rw(const char* name) {
  if (faulted(FOP_OPEN_RW)) return NO_FILE;
  // The name can change between the steps below, as another compile deletes
  // its temporary file or makes one: each step that finds it changed starts
  // again, a few times at most.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open_retrying(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;  // a new file, the compiler's own
    if (errno != EEXIST) return NO_FILE;

    // What stands there is looked at through a handle that cannot write
    // before it is opened for writing.
    int look = open_no_link(name, O_RDONLY | O_NONBLOCK);
    if (look < 0 && errno == ENOENT) continue;
    if (look < 0) return NO_FILE;
    struct stat seen;
    if (!keep_if_regular(look, &seen)) return NO_FILE;
    if (seen.st_nlink == 0) {  // deleted meanwhile
      ::close(look);
      continue;
    }
    if (seen.st_nlink != 1) return give_up(look, EMLINK);
    if (seen.st_uid != ::geteuid()) return give_up(look, EPERM);
    fd = open_no_link(name, O_RDWR);
    ::close(look);
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0) return NO_FILE;
    struct stat now;
    if (::fstat(fd, &now) != 0) return give_up(fd, errno);
    if (now.st_dev == seen.st_dev && now.st_ino == seen.st_ino) return fd;
    ::close(fd);  // another file took the name meanwhile: look again
  }
  errno = EAGAIN;
  return NO_FILE;
}

FileHandle file_create(const char* name) {
  if (faulted(FOP_CREATE)) return NO_FILE;
  int fd = open_retrying(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  return fd < 0 ? NO_FILE : fd;
}

bool file_read(FileHandle file, void* data, std::size_t n) {
  if (faulted(FOP_READ)) return false;
  return tqsys::read_exactly(file, data, n);
}

bool file_write(FileHandle file, const void* data, std::size_t n) {
  if (faulted(FOP_WRITE)) return false;
  return tqsys::write_all(file, static_cast<const char*>(data), n);
}

// Errors by which the kernel says that it cannot copy between two files.
bool copy_unsupported(int error) {
  return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}

CopyResult file_copy(FileHandle to, std::uint64_t to_pos, FileHandle from, std::uint64_t from_pos,
                     std::uint64_t n) {
  // A fault with one of the kernel's "cannot copy" errors is taken as the
  // kernel's answer.
  if (faulted(FOP_COPY)) return copy_unsupported(errno) ? CopyResult::unsupported : CopyResult::failed;
  if (!kernel_copy_allowed) return CopyResult::unsupported;
  auto in = static_cast<off_t>(from_pos), out = static_cast<off_t>(to_pos);
  bool first = true;
  while (n > 0) {
    ssize_t put = ::copy_file_range(from, &in, to, &out, n, 0);
    if (put < 0) {
      if (errno == EINTR) continue;
      // Files that the kernel cannot copy between say so at the first call.
      return first && copy_unsupported(errno) ? CopyResult::unsupported : CopyResult::failed;
    }
    if (put == 0) {  // the source is shorter than it was
      errno = EIO;
      return CopyResult::failed;
    }
    first = false;
    n -= static_cast<std::uint64_t>(put);
  }
  return CopyResult::copied;
}

CopyWay copy_way_for(const CopyFacts& facts) {
  // Between two file systems the kernel can at best move the pages that a
  // copy by hand moves.
  if (!facts.same_file_system) return CopyWay::by_hand;
  switch (facts.file_system_type) {
    // Local file systems whose kernel copy goes through the page cache, as
    // a copy by hand does, but in small pieces: reads and writes of half a
    // mebibyte are faster.
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return CopyWay::by_hand;
    // File systems that can share blocks between files (an overlay, on one
    // of them): they clone a range whose two ends stand on block
    // boundaries, for nothing; any other they copy as the ones above do.
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: {
      bool aligned = facts.block_size > 0 && facts.to_pos % facts.block_size == 0 &&
                     facts.from_pos % facts.block_size == 0;
      return aligned ? CopyWay::kernel : CopyWay::by_hand;
    }
    // Network and user-space file systems copy on the server or by a call
    // of their own, without the bytes coming here; the same is hoped of any
    // not named here.
    default:
      return CopyWay::kernel;
  }
}

CopyWay file_copy_way(FileHandle to, std::uint64_t to_pos, FileHandle from, std::uint64_t from_pos) {
  if (fixed_copy_way) return *fixed_copy_way;
  struct stat to_st, from_st;
  struct statfs to_fs;
  if (::fstat(to, &to_st) != 0 || ::fstat(from, &from_st) != 0 || ::fstatfs(to, &to_fs) != 0)
    return CopyWay::kernel;
  CopyFacts facts;
  facts.same_file_system = to_st.st_dev == from_st.st_dev;
  facts.file_system_type = static_cast<std::uint32_t>(to_fs.f_type);  // the magic numbers are of 32 bits
  facts.block_size = static_cast<std::uint64_t>(to_st.st_blksize);
  facts.to_pos = to_pos;
  facts.from_pos = from_pos;
  return copy_way_for(facts);
}

bool file_seek(FileHandle file, std::uint64_t position) {
  if (faulted(FOP_SEEK)) return false;
  return ::lseek(file, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

bool file_length(FileHandle file, std::uint64_t* length) {
  if (faulted(FOP_LENGTH)) return false;
  struct stat st;
  if (::fstat(file, &st) != 0) return false;
  *length = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool file_make_way(const char* name) {
  if (faulted(FOP_EXISTS)) return false;
  struct stat st;
  // Nothing there; with ENOTDIR nothing can be, and the create that the
  // caller makes next reports that.
  if (::lstat(name, &st) != 0) return errno == ENOENT || errno == ENOTDIR;
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return file_delete(name);
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return false;
}

LockResult file_lock(FileHandle file, bool wait) {
  if (faulted(FOP_LOCK)) return LockResult::failed;
  int rc;
  do rc = ::flock(file, LOCK_EX | (wait ? 0 : LOCK_NB));
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return LockResult::locked;
  return !wait && errno == EWOULDBLOCK ? LockResult::busy : LockResult::failed;
}

NameCheck file_names(const char* name, FileHandle file) {
  if (faulted(FOP_IDENTIFY)) return NameCheck::failed;
  struct stat by_name, open_file;
  if (::fstat(file, &open_file) != 0) return NameCheck::failed;
  if (::lstat(name, &by_name) != 0) return errno == ENOENT ? NameCheck::other : NameCheck::failed;
  return by_name.st_dev == open_file.st_dev && by_name.st_ino == open_file.st_ino ? NameCheck::same
                                                                                  : NameCheck::other;
}

bool file_delete(const char* name) {
  if (faulted(FOP_DELETE)) return false;
  return ::unlink(name) == 0;
}

bool file_truncate(FileHandle file) {
  if (faulted(FOP_TRUNCATE)) return false;
  int rc;
  do rc = ::ftruncate(file, 0);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool file_close(FileHandle file) {
  if (file == NO_FILE) return true;
  if (faulted(FOP_CLOSE)) {
    ::close(file);  // the handle is gone all the same
    return false;
  }
  // After an interrupted close the descriptor is released on Linux: no retry.
  return ::close(file) == 0 || errno == EINTR;
}

bool file_identify(const char* name, bool follow, FileId* id) {
  if (faulted(FOP_IDENTIFY)) return false;
  *id = FileId{};
  struct stat st;
  if ((follow ? ::stat(name, &st) : ::lstat(name, &st)) == 0) {
    id->exists = true;
    id->device = st.st_dev;
    id->inode = st.st_ino;
    return true;
  }
  if (errno != ENOENT) {
    // A path that cannot be looked up (a loop of links, a directory that
    // may not be searched): compare by name alone.
    id->leaf = name;
    return true;
  }
  std::string path = name;
  if (::stat(parent_of(path).c_str(), &st) == 0) {
    id->device = st.st_dev;
    id->inode = st.st_ino;
    id->leaf = leaf_of(path);
  } else {
    id->leaf = path;
  }
  return true;
}

bool file_identify_handle(FileHandle file, FileId* id) {
  if (faulted(FOP_IDENTIFY)) return false;
  *id = FileId{};
  struct stat st;
  if (::fstat(file, &st) != 0) return false;
  id->exists = true;
  id->device = st.st_dev;
  id->inode = st.st_ino;
  return true;
}

bool file_same(const FileId& a, const FileId& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.leaf == b.leaf;
}

void file_fault_arm(FileOp op, int nth, int error) {
  seam = FaultSeam{};
  seam.fault_op = op;
  seam.fault_nth = nth;
  seam.fault_error = error;
}

void file_kernel_copy(bool allowed) { kernel_copy_allowed = allowed; }

void file_copy_way_fixed(std::optional<CopyWay> way) { fixed_copy_way = way; }

void file_fault_observe(void (*observer)(FileOp op, int nth)) { seam.observer = observer; }

void file_fault_clear() { seam = FaultSeam{}; }

int file_op_count(FileOp op) { return seam.op_counts[op]; }

}  // namespace tqc
