// Watching a file by its name: a change of what the name stands for,
// whether the file is written in place, replaced by a rename (as editors
// save), deleted or made again, makes a descriptor readable.
#pragma once

#include <string>

namespace tqview {

class FileWatch {
 public:
  FileWatch() = default;
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;
  ~FileWatch();

  // Starts watching `name`, which need not exist now; its folder must.
  // false with errno set when the system refuses.
  bool watch(const std::string& name);
  // Readable when a change may have come; -1 before watch().
  int descriptor() const { return fd_; }
  // Reads what the descriptor holds: true when one of the events concerns
  // the watched name, and then only once the name has been quiet for a
  // moment (at most a few tenths of a second). Watches the file anew when
  // another file stands under the name now.
  bool take_change();

 private:
  void watch_file();
  bool read_events();  // without waiting

  int fd_ = -1;
  int folder_watch_ = -1;
  int file_watch_ = -1;
  std::string name_;
  std::string leaf_;  // the name's last part, as the folder's events name it
};

}  // namespace tqview
