// The status line and the message box, both showing '~'-marked text.
#pragma once

#include <cstdint>

extern std::uint8_t status_attr;
extern std::uint8_t status_attr_hi;
extern std::uint8_t msgbox_attr;

void status_line(const char* text);
void message_box(const char* text);
