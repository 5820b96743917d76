// INT 10h AH=0Eh for every character but the bell, in screen memory.
#pragma once

#include <cstdint>

namespace platform {

// Backspace, carriage return and line feed move the cursor; any other
// character is written at the cursor (the cell keeps its attribute) and the
// cursor advances, to the next row after the last column. Past the bottom
// row the screen scrolls up one row, the new row blank in the attribute of
// the cell at the cursor. A cursor off the screen writes nothing.
void teletype_write(std::uint8_t* memory, std::uint8_t* col, std::uint8_t* row, std::uint8_t ch);

}  // namespace platform
