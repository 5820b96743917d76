#include "viewer/colours.h"

#include "screen/message.h"

using namespace screen;

namespace tqview {

void set_colours(HelpColours& colours) {
  message_state.status_attr = 0x31;     // blue on cyan
  message_state.status_attr_hi = 0x3F;  // bright white on cyan
  message_state.msgbox_attr = 0x4E;     // yellow on red
  colours.text_attr = 0x31;
  colours.bold_attr = 0x3F;
  colours.frame_attr = 0x74;  // red on light grey
  colours.link_attr = 0x30;   // black on cyan
  colours.link2_attr = 0x3E;  // yellow on cyan
}

}  // namespace tqview
