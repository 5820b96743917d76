// The help file that tqview shows for a help text or a help source: built in
// memory, as `tqtool build` builds it, from the file as it is now, and
// built again whenever the file changes when it is watched.
#pragma once

#include <string>

#include "tqview/file_watch.h"
#include "viewer/help_source.h"

namespace tqview {

// Whether the viewer is to build the file rather than open it as a help
// file: a help text (.tqt) or a help source (.src).
bool is_buildable_name(const std::string& name);

// The message box's form of a line of UTF-8: each character in the PC
// character set, or a stand-in for one it lacks, and no '~'.
std::string message_box_text(const std::string& utf8);

class LiveSource : public HelpSource {
 public:
  explicit LiveSource(std::string name) : name_(std::move(name)) {}
  // Watches the file from now on; false with errno set when the system
  // refuses.
  bool watch() { return watch_.watch(name_); }

  bool build(HelpFile* file, std::string* problem) override;
  int change_descriptor() const override { return watch_.descriptor(); }
  bool take_change() override { return watch_.take_change(); }

 private:
  std::string name_;
  FileWatch watch_;
};

}  // namespace tqview
