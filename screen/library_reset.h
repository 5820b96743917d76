// Puts every variable of the screen library back to its value at program
// start, for tests that run several programs' worth of screens in one
// process: no windows (their saved cells released), no saved screen, the
// three attributes 0, the cursor variables 0, beep_enabled 1,
// screen_segment B800h, no mouse, pointer hidden, no zone, the event
// variables 0 and the keyboard input routine installed. The platform's
// screen memory and back end are not touched.
#pragma once

namespace screen {

void screen_library_reset();

}  // namespace screen
