/*
 * Checks teletype_write against a screen held in plain memory: printing, control codes, wrapping,
 * scrolling and a cursor out of range. The fixture gives each row its own letter and attribute, so
 * a cell shows which row its contents came from. The cursor is passed by pointer, so each type()
 * call goes on where the last one stopped.
 */
#include "platform/terminal/teletype.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

using namespace platform;

namespace {

struct Memory {
  std::uint8_t bytes[SCREEN_BYTES];
  std::uint8_t col = 0, row = 0;
  Memory() {
    for (int i = 0; i < SCREEN_CELLS; ++i) {
      bytes[i * 2] = static_cast<std::uint8_t>('a' + (i / SCREEN_COLUMNS) % 26);  // each row its letter
      bytes[i * 2 + 1] = static_cast<std::uint8_t>(i / SCREEN_COLUMNS);           // each row its attribute
    }
  }
  void type(const std::string& text) {
    for (char c : text) teletype_write(bytes, &col, &row, static_cast<std::uint8_t>(c));
  }
  std::uint8_t ch(int c, int r) const { return bytes[(r * SCREEN_COLUMNS + c) * 2]; }
  std::uint8_t attr(int c, int r) const { return bytes[(r * SCREEN_COLUMNS + c) * 2 + 1]; }
};

TEST(Teletype, WritesAtTheCursorAndKeepsTheAttribute) {
  Memory m;
  m.col = 5;
  m.row = 2;
  m.type("XY");
  EXPECT_EQ(m.ch(5, 2), 'X');
  EXPECT_EQ(m.ch(6, 2), 'Y');
  EXPECT_EQ(m.attr(5, 2), 2);
  EXPECT_EQ(m.col, 7);
  // Two backspaces take the column from 7 back to 5, so Z replaces the X.
  m.type("\b\bZ");
  EXPECT_EQ(m.ch(5, 2), 'Z');
  m.type("\r\n");
  EXPECT_EQ(m.col, 0);
  EXPECT_EQ(m.row, 3);
  m.col = 0;
  m.type("\b");  // no further left than column 0
  EXPECT_EQ(m.col, 0);
}

TEST(Teletype, TheLastColumnWrapsAndTheBottomScrolls) {
  Memory m;
  m.col = 79;
  m.row = 3;
  m.type("W");
  EXPECT_EQ(m.ch(79, 3), 'W');
  EXPECT_EQ(m.col, 0);
  EXPECT_EQ(m.row, 4);

  m.col = 10;
  m.row = 24;
  m.type("\n");
  EXPECT_EQ(m.row, 24);
  EXPECT_EQ(m.col, 10);
  EXPECT_EQ(m.ch(0, 0), 'b');   // row 1 moved up
  // Row 24 was filled with 'a' + 24, which is 'y'.
  EXPECT_EQ(m.ch(0, 23), 'y');  // the old bottom row
  for (int c = 0; c < SCREEN_COLUMNS; ++c) {
    EXPECT_EQ(m.ch(c, 24), ' ');
    EXPECT_EQ(m.attr(c, 24), 24);  // the attribute that stood at the cursor
  }
}

TEST(Teletype, ACursorOffTheScreenWritesNothing) {
  Memory m;
  // The constructor's pattern is fixed, so this untouched twin shows any cell that was written or
  // scrolled.
  Memory before;
  m.col = 80;
  m.row = 3;
  m.type("Q\n");
  m.col = 0;
  m.row = 25;
  m.type("Q\n");
  EXPECT_EQ(std::memcmp(m.bytes, before.bytes, SCREEN_BYTES), 0);
}

}  // namespace
