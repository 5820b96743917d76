#include "viewer/colours.h"

#include "screen/message.h"
#include "viewer/viewer_state.h"

using namespace screen;

namespace tqview {

std::uint8_t& text_attr = viewer_state.text_attr;
std::uint8_t& bold_attr = viewer_state.bold_attr;
std::uint8_t& frame_attr = viewer_state.frame_attr;
std::uint8_t& link_attr = viewer_state.link_attr;
std::uint8_t& link2_attr = viewer_state.link2_attr;

void set_colours() {
  message_state.status_attr = 0x31;     // blue on cyan
  message_state.status_attr_hi = 0x3F;  // bright white on cyan
  message_state.msgbox_attr = 0x4E;     // yellow on red
  text_attr = 0x31;
  bold_attr = 0x3F;
  frame_attr = 0x74;  // red on light grey
  link_attr = 0x30;   // black on cyan
  link2_attr = 0x3E;  // yellow on cyan
}

}  // namespace tqview
