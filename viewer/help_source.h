// A help file that the viewer does not open from a file of its own but has
// built for it, anew each time its source changes: the live preview of a
// help source or a help text while its author edits it.
#pragma once

#include <string>

#include "viewer/help_file.h"

namespace tqview {

class HelpSource {
 public:
  virtual ~HelpSource() = default;
  // The help file built from the source as it is now, loaded in `file`;
  // or false, with the first problem as one line for the message box (in
  // the PC character set, without the '~' that the box takes as a mark).
  virtual bool build(HelpFile* file, std::string* problem) = 0;
  // A descriptor that becomes readable when the source may have changed,
  // or -1 when nobody watches it.
  virtual int change_descriptor() const = 0;
  // Empties that descriptor; true when the source changed since the last
  // call (a wake may also come from a change that leaves it as it was).
  virtual bool take_change() = 0;
};

}  // namespace tqview
