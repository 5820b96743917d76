#include "tqview/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tqview {

namespace {

// In the folder: the name renamed to or from, made or deleted; the writes
// of other files there (an editor's swap file) do not wake the viewer. On
// the file: written and closed (also when the name is a link to a file
// elsewhere), or its last link gone.
constexpr std::uint32_t FOLDER_EVENTS = IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
constexpr std::uint32_t FILE_EVENTS = IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
// How long a change must be followed by quiet before it is taken, and how
// many such waits a run of events may extend it by.
constexpr int SETTLE_MS = 30;
constexpr int MOST_SETTLE_WAITS = 10;

std::string folder_of(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

}  // namespace

FileWatch::~FileWatch() {
  if (fd_ >= 0) close(fd_);
}

bool FileWatch::watch(const std::string& name) {
  name_ = name;
  std::string::size_type slash = name.rfind('/');
  leaf_ = slash == std::string::npos ? name : name.substr(slash + 1);
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  folder_watch_ = inotify_add_watch(fd_, folder_of(name).c_str(), FOLDER_EVENTS | IN_ONLYDIR);
  if (folder_watch_ < 0) {
    int error = errno;
    close(fd_);
    fd_ = -1;
    errno = error;
    return false;
  }
  watch_file();
  return true;
}

// The file is watched too, for a name that is a link to a file in another
// folder; a name that stands for nothing now is watched through its folder
// alone. inotify gives a file watched again the same number.
void FileWatch::watch_file() { file_watch_ = inotify_add_watch(fd_, name_.c_str(), FILE_EVENTS); }

bool FileWatch::read_events() {
  bool changed = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      if (event->wd == folder_watch_) {
        if (event->len > 0 && std::strcmp(event->name, leaf_.c_str()) == 0) changed = true;
      } else if (event->wd == file_watch_ && !(event->mask & IN_IGNORED)) {
        changed = true;
      }
      p += sizeof(inotify_event) + event->len;
    }
  }
  return changed;
}

bool FileWatch::take_change() {
  if (fd_ < 0) return false;
  bool changed = read_events();
  // A save comes in steps (a rename away and one back, a write and then
  // its close): the change is taken once the file has been quiet for a
  // moment, so that a half-done save is not built.
  for (int waits = 0; changed && waits < MOST_SETTLE_WAITS; ++waits) {
    struct pollfd fd {
      fd_, POLLIN, 0
    };
    if (poll(&fd, 1, SETTLE_MS) <= 0) break;
    read_events();
  }
  if (changed) watch_file();
  return changed;
}

}  // namespace tqview
