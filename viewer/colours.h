// The help window's attributes, set once at start-up.
#pragma once

#include <cstdint>

namespace tqview {

extern std::uint8_t& text_attr;   // page text and the window's interior
extern std::uint8_t& bold_attr;   // emphasis and the status line's highlighted words
extern std::uint8_t& frame_attr;  // frame, title, scroll arrows and status line
extern std::uint8_t& link_attr;   // first link style
extern std::uint8_t& link2_attr;  // second link style

inline constexpr std::uint8_t HOST_SCREEN_ATTR = 0x1F;  // bright white on blue
inline constexpr std::uint8_t HELP_SHADOW_ATTR = 0x08;  // dark grey on black

// Sets the help window's five attributes and the screen library's three.
void set_colours();

}  // namespace tqview
