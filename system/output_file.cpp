#include "system/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "system/clean_up_guard.h"
#include "system/file_descriptor.h"

namespace tqsys {

namespace {

constexpr int CLEAN_UP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::string system_error(int error) { return std::strerror(error); }

bool fail(std::string* error, int code) {
  *error = system_error(code);
  return false;
}

// No clean-up signal while a temporary name is made and told to the guard.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t clean_up;
    sigemptyset(&clean_up);
    for (int sig : CLEAN_UP_SIGNALS) sigaddset(&clean_up, sig);
    ::sigprocmask(SIG_BLOCK, &clean_up, &before_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// The folder part of a name, with its slash ("" for none).
std::string folder_of(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

// Whether the links that lead on from `name` may be followed, by the rule of
// the kernel's protected_symlinks, which not every system applies: a link in
// a sticky folder that everyone may write to (/tmp) is followed only when it
// is the user's own or the folder owner's. Another user's link there could
// point the output at any file that the user may write.
bool links_may_be_followed(const std::string& name) {
  std::string at = name;
  for (int hop = 0; hop < 40; ++hop) {  // a longer chain fails later with ELOOP
    struct stat link;
    if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
    std::string folder = folder_of(at);
    if (link.st_uid != ::geteuid()) {
      struct stat shared;
      if (::stat(folder.empty() ? "." : folder.c_str(), &shared) != 0) return false;
      if ((shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH) && shared.st_uid != link.st_uid)
        return false;
    }
    char target[PATH_MAX];
    ssize_t n = ::readlink(at.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof target)
      return true;  // left to the calls that follow it
    at = target[0] == '/' ? std::string(target, static_cast<std::size_t>(n))
                          : folder + std::string(target, static_cast<std::size_t>(n));
  }
  return true;
}

// A hidden name beside `target`, unique by its suffix; cut so that it is a
// name too. The X's are for mkostemp or for hidden_name_try.
std::string hidden_name(const std::string& target) {
  std::string dir = folder_of(target);
  std::string base = target.substr(dir.size());
  constexpr std::string_view SUFFIX = ".XXXXXX";
  if (1 + base.size() + SUFFIX.size() > NAME_MAX) base.resize(NAME_MAX - 1 - SUFFIX.size());
  return dir + "." + base + std::string(SUFFIX);
}

// The X's of a hidden name filled in anew for each try.
void hidden_name_try(std::string* name, unsigned attempt) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned long v = static_cast<unsigned long>(::getpid()) * 2654435761UL ^
                    static_cast<unsigned long>(std::rand()) ^ (static_cast<unsigned long>(attempt) << 20);
  for (std::size_t i = name->size() - 6; i < name->size(); ++i) {
    (*name)[i] = letters[v % (sizeof letters - 1)];
    v = v / (sizeof letters - 1) + attempt * 7919UL + i;
  }
}

// Gives the new file the old one's owner and permission bits, or those the
// umask leaves for a new file.
bool take_permissions(int fd, const struct stat* old) {
  if (old != nullptr) {
    // The owner first: a change of owner may clear permission bits. Where the
    // system does not let the owner be kept, the group may still be.
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      int refused = ::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
      static_cast<void>(refused);  // the file is then the writer's, as a new one is
    }
    return ::fchmod(fd, old->st_mode & 0777) == 0;
  }
  mode_t mask = ::umask(0);
  ::umask(mask);
  return ::fchmod(fd, 0666 & ~mask) == 0;
}

// Gives the unnamed file open on fd the name `name`; false with errno set.
bool link_unnamed(int fd, const std::string& name) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // Without /proc: the call that needs the right to find files by handle.
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// The unnamed file named in the place of `target`: straight under its name
// when there is no file there, else under a hidden name that is renamed to
// it at once (the guard deletes that name on a signal in between).
bool name_unnamed(int fd, const std::string& target, const struct stat* old, int* error) {
  if (old == nullptr) {
    if (link_unnamed(fd, target)) return true;
    if (errno != EEXIST) {
      *error = errno;
      return false;
    }
    // Something took the name meanwhile: it is replaced, as it would be.
  }
  std::string temporary = hidden_name(target);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    hidden_name_try(&temporary, attempt);
    int slot = -1;
    {
      SignalsHeld held;
      if (!link_unnamed(fd, temporary)) {
        if (errno == EEXIST) continue;
        *error = errno;
        return false;
      }
      slot = guard_temporary(temporary.c_str(), fd);
    }
    if (::rename(temporary.c_str(), target.c_str()) == 0) {
      guard_forget_temporary(slot);
      return true;
    }
    *error = errno;
    ::unlink(temporary.c_str());
    guard_forget_temporary(slot);
    return false;
  }
  *error = EEXIST;
  return false;
}

// Whether the user may not write the file (EACCES): a regular file of mode
// 444, or another user's file.
bool not_writable(const std::string& name) { return ::access(name.c_str(), W_OK) != 0 && errno == EACCES; }

}  // namespace

OutputFile::~OutputFile() { abandon(); }

void OutputFile::abandon() {
  if (kind_ == Kind::named) {
    ::unlink(temporary_.c_str());  // before the guard forgets it: no moment without a clean-up
    guard_forget_temporary(slot_);
  }
  if (kind_ != Kind::standard_output && fd_ >= 0) ::close(fd_);  // an unnamed file vanishes
  kind_ = Kind::none;
  fd_ = -1;
}

bool OutputFile::open(const std::string& name, const std::string& input, const OutputOptions& options,
                      std::string* error) {
  abandon();
  error_ = 0;
  if (!links_may_be_followed(name)) {
    *error = "it is a symbolic link that another user owns in a shared folder";
    return false;
  }
  struct stat in, out;
  bool exists = ::stat(name.c_str(), &out) == 0;
  if (!exists && errno != ENOENT) return fail(error, errno);
  if (exists && ::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    *error = "it is the input file";
    return false;
  }
  // The file that standard output writes to already (-o /dev/stdout with
  // standard output sent to a file): written as standard output, from where
  // it stands, so that `>> log` adds to the log instead of replacing it.
  struct stat standard_output;
  if (exists && S_ISREG(out.st_mode) && ::fstat(STDOUT_FILENO, &standard_output) == 0 &&
      standard_output.st_dev == out.st_dev && standard_output.st_ino == out.st_ino) {
    kind_ = Kind::standard_output;
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (exists) {
    // What the user named, as standard output is: /dev/null stays /dev/null.
    if (S_ISCHR(out.st_mode) || S_ISFIFO(out.st_mode)) return open_straight(name, error);
    if (!S_ISREG(out.st_mode)) {
      *error = S_ISDIR(out.st_mode)    ? system_error(EISDIR)
               : S_ISBLK(out.st_mode)  ? "it is a block device"
               : S_ISSOCK(out.st_mode) ? "it is a socket"
                                       : "it is not a regular file";
      return false;
    }
    // A file the user could not write is kept, as cp and the shell keep it.
    if (!options.force && not_writable(name)) {
      *error = NOT_WRITABLE;
      return false;
    }
  }
  struct stat entry;
  if (::lstat(name.c_str(), &entry) != 0) {
    if (errno != ENOENT) return fail(error, errno);
    return open_new(name, nullptr, error);
  }
  if (!S_ISLNK(entry.st_mode)) return open_new(name, exists ? &out : nullptr, error);
  // A link is followed, as a copy or a compiler's output follows it: the
  // file it leads to is replaced in its own folder, and the link stays.
  if (!exists) {
    *error = "it is a symbolic link to no file";
    return false;
  }
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return fail(error, errno);
  std::string target = resolved;
  std::free(resolved);
  return open_new(target, &out, error);
}

bool OutputFile::open_straight(const std::string& name, std::string* error) {
  int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(error, errno);
  kind_ = Kind::straight;
  fd_ = fd;
  // Something else may have taken the name since it was looked at; a file
  // opened without O_TRUNC has not been changed yet.
  struct stat opened;
  if (::fstat(fd, &opened) != 0) {
    int e = errno;
    abandon();
    return fail(error, e);
  }
  if (!S_ISCHR(opened.st_mode) && !S_ISFIFO(opened.st_mode)) {
    abandon();
    *error = "it changed while it was opened";
    return false;
  }
  return true;
}

bool OutputFile::open_new(const std::string& target, const struct stat* old, std::string* error) {
  target_ = target;
  had_old_ = old != nullptr;
  if (old != nullptr) old_ = *old;
  std::string dir = folder_of(target);
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    kind_ = Kind::unnamed;
    fd_ = fd;
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // A file system without unnamed files, or a kernel too old for them:
    // a hidden name beside the target.
    if (!open_named(error)) return false;
  } else {
    return fail(error, errno);
  }
  if (!take_permissions(fd_, old)) {
    int e = errno;
    abandon();
    return fail(error, e);
  }
  return true;
}

bool OutputFile::open_named(std::string* error) {
  temporary_ = hidden_name(target_);
  SignalsHeld held;
  int fd = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd < 0) return fail(error, errno);
  kind_ = Kind::named;
  fd_ = fd;
  slot_ = guard_temporary(temporary_.c_str(), fd);
  return true;
}

bool OutputFile::write(std::string_view bytes) {
  if (error_ != 0) return false;
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  if (!write_all(fd_, bytes.data(), bytes.size())) {
    error_ = errno;
    return false;
  }
  if (kind_ == Kind::unnamed || kind_ == Kind::named) start_writeback(bytes.size());
  return true;
}

// The bytes written so far go to the disk while the rest is made, a few
// megabytes at a time, so that the sync at the end waits only for the last
// of them: a large output costs little more than its writing.
void OutputFile::start_writeback(std::size_t written) {
  written_ += written;
  if (written_ - written_back_ < WRITEBACK_STEP) return;
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(fd_, static_cast<off_t>(written_back_), static_cast<off_t>(written_ - written_back_),
                    SYNC_FILE_RANGE_WRITE);
#endif
  written_back_ = written_;
}

// The unnamed file's bytes, copied into a named temporary file: where it
// can be given no name (no /proc, and no right to link by handle).
bool OutputFile::copy_to_named(std::string* error) {
  int unnamed = fd_;
  fd_ = -1;
  kind_ = Kind::none;
  Descriptor source(unnamed);
  if (!open_named(error)) return false;
  if (!take_permissions(fd_, had_old_ ? &old_ : nullptr)) return fail(error, errno);
  char block[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(source.get(), block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(error, errno);
    if (n == 0) return true;
    if (!write_all(fd_, block, static_cast<std::size_t>(n))) return fail(error, errno);
    at += n;
  }
}

bool OutputFile::commit(std::string* error) {
  if (error_ != 0) {
    int e = error_;
    abandon();
    return fail(error, e);
  }
  switch (kind_) {
    case Kind::none:
      return fail(error, EBADF);
    case Kind::standard_output:
      kind_ = Kind::none;
      fd_ = -1;
      return true;
    case Kind::straight: {
      int fd = fd_;
      kind_ = Kind::none;
      fd_ = -1;
      if (::close(fd) != 0) return fail(error, errno);
      return true;
    }
    case Kind::unnamed: {
      if (::fsync(fd_) != 0) {
        int e = errno;
        abandon();
        return fail(error, e);
      }
      int linked = 0;
      if (name_unnamed(fd_, target_, had_old_ ? &old_ : nullptr, &linked)) {
        int fd = fd_;
        kind_ = Kind::none;
        fd_ = -1;
        if (::close(fd) != 0) return fail(error, errno);
        return true;
      }
      if (linked != ENOENT && linked != EPERM) {
        abandon();
        return fail(error, linked);
      }
      if (!copy_to_named(error)) {
        abandon();
        return false;
      }
      [[fallthrough]];
    }
    case Kind::named: {
      bool ok = ::fsync(fd_) == 0;
      int saved = ok ? 0 : errno;
      int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
      }
      if (ok && ::rename(temporary_.c_str(), target_.c_str()) == 0) {
        guard_forget_temporary(slot_);
        kind_ = Kind::none;
        return true;
      }
      if (ok) saved = errno;
      abandon();
      return fail(error, saved);
    }
  }
  return false;
}

bool OutputFileBuffer::drain() {
  std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + sizeof buffer_);
  return size == 0 || file_->write({buffer_, size});
}

OutputFileBuffer::int_type OutputFileBuffer::overflow(int_type ch) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

// A piece larger than the buffer goes to the file as it is, not copied
// through the buffer a buffer's worth at a time.
std::streamsize OutputFileBuffer::xsputn(const char* s, std::streamsize n) {
  if (n < static_cast<std::streamsize>(sizeof buffer_)) return std::streambuf::xsputn(s, n);
  if (!drain() || !file_->write({s, static_cast<std::size_t>(n)})) return 0;
  return n;
}

int OutputFileBuffer::sync() { return drain() ? 0 : -1; }

bool write_output_file(const std::string& name, const std::string& input, std::string_view bytes,
                       const OutputOptions& options, std::string* error) {
  OutputFile file;
  if (!file.open(name, input, options, error)) return false;
  file.write(bytes);
  return file.commit(error);
}

}  // namespace tqsys
