/*
 * Checks how terminal_profile_from turns a TERM and a NO_COLOR value into a set of terminal
 * abilities. Each table row pairs the two inputs, null standing for unset, with the fields
 * expected, and one loop compares them.
 */
#include "platform/terminal/terminal_profile.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

TEST(TerminalProfile, FromTermAndNoColor) {
  struct Case {
    const char* term;
    const char* no_color;
    bool colour, mouse;
    CursorStyle cursor;
    // The defaults let a row stop after the cursor style. Values go by position, so a row that
    // sets alternate_screen must give scroll_region first.
    bool scroll_region = true;
    bool alternate_screen = true;
    bool cursor_addressing = true;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, true, true, CursorStyle::DECSCUSR},
      {"tmux-256color", nullptr, true, true, CursorStyle::DECSCUSR},
      {"screen", nullptr, true, true, CursorStyle::DECSCUSR},
      {"rxvt-unicode", nullptr, true, true, CursorStyle::DECSCUSR},
      {"xterm", "1", false, true, CursorStyle::DECSCUSR},
      {"xterm", "", true, true, CursorStyle::DECSCUSR},  // an empty NO_COLOR does not count
      {"vt100", nullptr, false, false, CursorStyle::NONE, false, false},
      {"vt52", nullptr, false, false, CursorStyle::NONE, false, false, false},
      {"vt220", nullptr, false, false, CursorStyle::NONE, true, false},
      {"linux", nullptr, true, false, CursorStyle::LINUX_CONSOLE, true, false},
      {"linux-16color", "yes", false, false, CursorStyle::LINUX_CONSOLE, true, false},
      {nullptr, nullptr, true, true, CursorStyle::DECSCUSR},
      {"dumb", nullptr, true, false, CursorStyle::NONE, false, false, false},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so unset values get a text of their
    // own.
    SCOPED_TRACE(std::string(c.term ? c.term : "(unset)") +
                 " NO_COLOR=" + (c.no_color ? c.no_color : "(unset)"));
    TerminalProfile p = terminal_profile_from(c.term, c.no_color);
    EXPECT_EQ(p.colour, c.colour);
    EXPECT_EQ(p.mouse, c.mouse);
    EXPECT_EQ(p.cursor_style, c.cursor);
    EXPECT_EQ(p.scroll_region, c.scroll_region);
    EXPECT_EQ(p.alternate_screen, c.alternate_screen);
    EXPECT_EQ(p.cursor_addressing, c.cursor_addressing);
    // Expected from the name, not the table: linux-16color gives true even with colour off, and an
    // unset TERM gives false.
    EXPECT_EQ(p.intensity_sgr, std::string(c.term ? c.term : "").starts_with("linux"));
  }
}

}  // namespace
