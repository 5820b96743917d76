#include "tqtool/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tqtool {

namespace {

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

}  // namespace

bool read_input_file(const std::string& name, std::string* bytes, std::string* error) {
  Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) {
    *error = system_error(errno);
    return false;
  }
  struct stat status;
  if (::fstat(file.get(), &status) != 0) {
    *error = system_error(errno);
    return false;
  }
  // A directory, a FIFO or a device is no text to convert (and a FIFO could
  // block forever).
  if (!S_ISREG(status.st_mode)) {
    *error = S_ISDIR(status.st_mode) ? system_error(EISDIR) : "not a regular file";
    return false;
  }
  bytes->clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = system_error(errno);
      return false;
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

bool read_named_input(const std::string& name, ToolStreams streams, std::string* bytes) {
  std::string error;
  if (read_input_file(name, bytes, &error)) return true;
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
  struct stat in, out;
  if (::stat(input.c_str(), &in) == 0 && ::stat(name.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
      in.st_ino == out.st_ino) {
    *error = "it is the input file";
    return false;
  }
  std::size_t slash = name.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string temporary = dir + "." + base + ".XXXXXX";
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) {
    *error = system_error(errno);
    return false;
  }
  // A new file gets the permissions that the umask leaves, as any file made
  // by a program does.
  mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(file.get(), 0666 & ~mask) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(file.get()) == 0;
  int saved = ok ? 0 : errno;
  if (!file.close() && ok) {
    ok = false;
    saved = errno;
  }
  if (ok) {
    if (::rename(temporary.c_str(), name.c_str()) == 0) return true;
    saved = errno;
  }
  *error = system_error(saved);
  ::unlink(temporary.c_str());
  return false;
}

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
