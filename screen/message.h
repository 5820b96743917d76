// The status line and the message box, both showing '~'-marked text.
#pragma once

#include <cstdint>

namespace screen {

// The colours of the status line and the message box, with their start
// values; the program sets them once.
struct MessageState {
  std::uint8_t status_attr = 0;
  std::uint8_t status_attr_hi = 0;
  std::uint8_t msgbox_attr = 0;
};
extern MessageState message_state;

void status_line(const char* text);
void message_box(const char* text);

}  // namespace screen
