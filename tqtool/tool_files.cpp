#include "tqtool/tool_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "compiler/compile_driver.h"
#include "compiler/run_guard.h"
#include "format/help_format.h"
#include "tqtool/exit_status.h"
#include "tqtool/help_text.h"

namespace tqtool {

namespace {

// Every page that tqc compiles comes from one load of the source at most,
// and it stops at MAX_HELP_PAGES pages, with fewer than END_SLACK bytes left.
constexpr std::uint64_t LARGEST_SOURCE =
    std::uint64_t{MAX_HELP_PAGES} * tqc::LOAD_LENGTH + tqc::END_SLACK - 1;
constexpr std::uint64_t LARGEST_HELP_TEXT =
    LARGEST_SOURCE * MOST_TEXT_BYTES_PER_SOURCE_BYTE + BYTE_ORDER_MARK.size();
constexpr std::uint64_t LARGEST_HELP_FILE =
    HELP_HEADER_SIZE + std::uint64_t{MAX_HELP_PAGES} * (PAGE_ENTRY_SIZE + MAX_PAGE_TEXT);

// A file descriptor that is closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, reporting the result (a close can fail on some file systems).
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string system_error(int error) { return std::strerror(error); }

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

// The new file being written, for the clean-up after a signal or a failed
// allocation: its name and its identity, which the handlers read. The name
// is published last and withdrawn first, so a handler that sees it sees the
// identity that goes with it.
struct TemporaryFile {
  const char* volatile name = nullptr;
  volatile dev_t device = 0;
  volatile ino_t inode = 0;
};
TemporaryFile temporary;

// Deletes the new file while its name still stands for it; async-signal-safe.
void delete_temporary() {
  const char* name = temporary.name;
  if (name == nullptr) return;
  struct stat by_name;
  if (::lstat(name, &by_name) == 0 && by_name.st_dev == temporary.device && by_name.st_ino == temporary.inode)
    ::unlink(name);
}

constexpr int CLEAN_UP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_clean_up_signal(int sig) {
  delete_temporary();
  tqc::end_by_signal(sig);
}

// While it lives, the signals above delete the new file (unless they were
// ignored, as in a background job or under nohup), and a write past the file
// size limit fails with EFBIG instead of ending the program.
class TemporaryFileGuard {
 public:
  TemporaryFileGuard() {
    struct sigaction action {};
    action.sa_handler = on_clean_up_signal;
    sigemptyset(&action.sa_mask);
    for (int sig : CLEAN_UP_SIGNALS) sigaddset(&action.sa_mask, sig);  // one clean-up at a time
    for (std::size_t i = 0; i < std::size(CLEAN_UP_SIGNALS); ++i) {
      ::sigaction(CLEAN_UP_SIGNALS[i], nullptr, &saved_[i]);
      caught_[i] = saved_[i].sa_handler != SIG_IGN;
      if (caught_[i]) ::sigaction(CLEAN_UP_SIGNALS[i], &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &saved_file_size_);
  }
  ~TemporaryFileGuard() {
    forget();
    ::sigaction(SIGXFSZ, &saved_file_size_, nullptr);
    for (std::size_t i = 0; i < std::size(CLEAN_UP_SIGNALS); ++i)
      if (caught_[i]) ::sigaction(CLEAN_UP_SIGNALS[i], &saved_[i], nullptr);
  }
  TemporaryFileGuard(const TemporaryFileGuard&) = delete;
  TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

  // The file just made under `name`, which must live until forget().
  void keep(const char* name, int fd) {
    struct stat made;
    if (::fstat(fd, &made) != 0) return;
    temporary.device = made.st_dev;
    temporary.inode = made.st_ino;
    temporary.name = name;
  }
  void forget() { temporary.name = nullptr; }

 private:
  struct sigaction saved_[std::size(CLEAN_UP_SIGNALS)];
  bool caught_[std::size(CLEAN_UP_SIGNALS)];
  struct sigaction saved_file_size_;
};

void on_allocation_failure() {
  delete_temporary();
  const char* what = std::strerror(ENOMEM);
  // Nothing here may allocate: the pieces go out as they are.
  bool ok = ::write(STDERR_FILENO, "tqtool: ", 8) == 8;
  ok = ok && ::write(STDERR_FILENO, what, std::strlen(what)) >= 0;
  ok = ok && ::write(STDERR_FILENO, "\n", 1) == 1;
  static_cast<void>(ok);  // nothing more can be said
  ::_exit(exit_code(ExitStatus::usage_error));
}

// The whole of bytes; false with errno set.
bool write_all(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A character device or a FIFO: the bytes go straight into it.
bool write_into(const std::string& name, std::string_view bytes, std::string* error) {
  Descriptor file(::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    *error = system_error(errno);
    return false;
  }
  // Something else may have taken the name since it was looked at; a file
  // opened without O_TRUNC has not been changed yet.
  struct stat opened;
  if (::fstat(file.get(), &opened) != 0) {
    *error = system_error(errno);
    return false;
  }
  if (!S_ISCHR(opened.st_mode) && !S_ISFIFO(opened.st_mode)) {
    *error = "it changed while it was opened";
    return false;
  }
  if (!write_all(file.get(), bytes)) {
    *error = system_error(errno);
    return false;
  }
  if (!file.close()) {
    *error = system_error(errno);
    return false;
  }
  return true;
}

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

// A new file beside `target`, renamed to it. `old` is the file that stands
// there now, if any.
bool replace_file(const std::string& target, const struct stat* old, std::string_view bytes,
                  std::string* error) {
  std::string dir = folder_of(target);
  std::string base = target.substr(dir.size());
  // Hidden, and unique by its suffix; the name is cut so that the temporary
  // one is a name too.
  constexpr std::string_view SUFFIX = ".XXXXXX";
  if (1 + base.size() + SUFFIX.size() > NAME_MAX) base.resize(NAME_MAX - 1 - SUFFIX.size());
  std::string temporary_name = dir + "." + base + std::string(SUFFIX);
  TemporaryFileGuard guard;
  // No signal between the making of the file and its being known to the guard.
  sigset_t clean_up, before;
  sigemptyset(&clean_up);
  for (int sig : CLEAN_UP_SIGNALS) sigaddset(&clean_up, sig);
  ::sigprocmask(SIG_BLOCK, &clean_up, &before);
  Descriptor file(::mkostemp(temporary_name.data(), O_CLOEXEC));
  int made = errno;
  if (file.get() >= 0) guard.keep(temporary_name.c_str(), file.get());
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (file.get() < 0) {
    *error = system_error(made);
    return false;
  }
  bool ok;
  if (old != nullptr) {
    // The owner first: a change of owner may clear permission bits. Where the
    // system does not let the owner be kept, the group may still be.
    if (::fchown(file.get(), old->st_uid, old->st_gid) != 0) {
      int refused = ::fchown(file.get(), static_cast<uid_t>(-1), old->st_gid);
      static_cast<void>(refused);  // the file is then the writer's, as a new one is
    }
    ok = ::fchmod(file.get(), old->st_mode & 0777) == 0;
  } else {
    // A new file gets the permissions that the umask leaves, as any file
    // made by a program does.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(file.get(), 0666 & ~mask) == 0;
  }
  ok = ok && write_all(file.get(), bytes) && ::fsync(file.get()) == 0;
  int saved = ok ? 0 : errno;
  if (!file.close() && ok) {
    ok = false;
    saved = errno;
  }
  if (ok) {
    if (::rename(temporary_name.c_str(), target.c_str()) == 0) {
      guard.forget();
      return true;
    }
    saved = errno;
  }
  *error = system_error(saved);
  ::unlink(temporary_name.c_str());  // before the guard forgets it: no moment without a clean-up
  guard.forget();
  return false;
}

// Reads fd to its end into bytes, which is refused past `largest`.
bool read_to_end(int fd, std::uint64_t largest, InputKind kind, std::size_t expected, std::string* bytes,
                 std::string* error) {
  bytes->clear();
  bytes->reserve(expected);
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = system_error(errno);
      return false;
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
    // A pipe, a device, or a file that grows while it is read.
    if (bytes->size() > largest) {
      bytes->clear();
      *error = too_large(kind);
      return false;
    }
  }
  return true;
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
  // A FIFO is opened as cat opens it, waiting for its writer: opened
  // without waiting, it would read as empty until a writer comes. Anything
  // else is opened without waiting, since what it is is not known yet.
  struct stat named;
  bool fifo = ::stat(name.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
  Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (fifo ? 0 : O_NONBLOCK)));
  if (file.get() < 0) {
    *error = system_error(errno);
    return false;
  }
  struct stat status;
  if (::fstat(file.get(), &status) != 0) {
    *error = system_error(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    *error = system_error(EISDIR);
    return false;
  }
  if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) {
    *error = "neither a file, a pipe nor a character device";
    return false;
  }
  const std::uint64_t largest = largest_input(kind);
  if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > largest) {
    *error = too_large(kind);
    return false;
  }
  // A pipe or a device is read as it gives its bytes, waiting for them.
  int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ((flags & O_NONBLOCK) && ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)) {
    *error = system_error(errno);
    return false;
  }
  std::size_t expected = S_ISREG(status.st_mode) ? static_cast<std::size_t>(status.st_size) : 0;
  return read_to_end(file.get(), largest, kind, expected, bytes, error);
}

bool read_named_input(const std::string& name, InputKind kind, ToolStreams streams, std::string* bytes) {
  std::string error;
  if (read_input_file(name, kind, bytes, &error)) return true;
  streams.err << "tqtool: cannot read " + name + ": " + error + '\n';
  return false;
}

std::string with_extension(const std::string& name, std::string_view extension) {
  std::size_t part = name.find_last_of('/');
  part = part == std::string::npos ? 0 : part + 1;
  std::size_t dot = name.find_last_of('.');
  // A leading dot names a hidden file rather than starting an extension.
  if (dot == std::string::npos || dot <= part) return name + std::string(extension);
  return name.substr(0, dot) + std::string(extension);
}

bool write_output_file(const std::string& name, const std::string& input, std::string_view bytes,
                       std::string* error) {
  if (!links_may_be_followed(name)) {
    *error = "it is a symbolic link that another user owns in a shared folder";
    return false;
  }
  struct stat in, out;
  bool exists = ::stat(name.c_str(), &out) == 0;
  if (!exists && errno != ENOENT) {
    *error = system_error(errno);
    return false;
  }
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
    if (write_all(STDOUT_FILENO, bytes)) return true;
    *error = system_error(errno);
    return false;
  }
  if (exists) {
    // What the user named, as standard output is: /dev/null stays /dev/null.
    if (S_ISCHR(out.st_mode) || S_ISFIFO(out.st_mode)) return write_into(name, bytes, error);
    if (!S_ISREG(out.st_mode)) {
      *error = S_ISDIR(out.st_mode)    ? system_error(EISDIR)
               : S_ISBLK(out.st_mode)  ? "it is a block device"
               : S_ISSOCK(out.st_mode) ? "it is a socket"
                                       : "it is not a regular file";
      return false;
    }
  }
  struct stat entry;
  if (::lstat(name.c_str(), &entry) != 0) {
    if (errno != ENOENT) {
      *error = system_error(errno);
      return false;
    }
    return replace_file(name, nullptr, bytes, error);
  }
  if (!S_ISLNK(entry.st_mode)) return replace_file(name, exists ? &out : nullptr, bytes, error);
  // A link is followed, as a copy or a compiler's output follows it: the
  // file it leads to is replaced in its own folder, and the link stays.
  if (!exists) {
    *error = "it is a symbolic link to no file";
    return false;
  }
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (resolved == nullptr) {
    *error = system_error(errno);
    return false;
  }
  std::string target = resolved;
  std::free(resolved);
  return replace_file(target, &out, bytes, error);
}

void end_on_allocation_failure() { std::set_new_handler(on_allocation_failure); }

bool parse_conversion(std::span<const std::string_view> args, std::string_view extension, Conversion* c,
                      std::string* error) {
  *c = Conversion{};
  bool have_input = false, have_output = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "-o") {
      if (i + 1 == args.size()) {
        *error = "-o needs a file name (or - for standard output)";
        return false;
      }
      if (have_output) {
        *error = "-o is given twice";
        return false;
      }
      have_output = true;
      std::string_view name = args[++i];
      if (name == "-")
        c->to_standard_output = true;
      else
        c->output = name;
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option '" + std::string(a) + "'";
      return false;
    } else if (have_input) {
      *error = "one input file only";
      return false;
    } else {
      have_input = true;
      c->input = a;
    }
  }
  if (!have_input) {
    *error = "no input file";
    return false;
  }
  if (!have_output) c->output = with_extension(c->input, extension);
  return true;
}

}  // namespace tqtool
