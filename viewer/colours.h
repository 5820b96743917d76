// The help window's attributes, set once at start-up.
#pragma once

#include <cstdint>

namespace tqview {

// The five attributes the help window draws in.
struct HelpColours {
  std::uint8_t text_attr = 0;   // page text and the window's interior
  std::uint8_t bold_attr = 0;   // emphasis and the status line's highlighted words
  std::uint8_t frame_attr = 0;  // frame, title, scroll arrows and status line
  std::uint8_t link_attr = 0;   // first link style
  std::uint8_t link2_attr = 0;  // second link style
};

inline constexpr std::uint8_t HOST_SCREEN_ATTR = 0x1F;  // bright white on blue
inline constexpr std::uint8_t HELP_SHADOW_ATTR = 0x08;  // dark grey on black

// Sets the help window's five attributes and the screen library's three.
void set_colours(HelpColours& colours);

}  // namespace tqview
