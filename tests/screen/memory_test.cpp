// The library's memory: one buffer of exactly its rectangle for each window,
// nothing for drawing. And when the memory for saved cells cannot be had:
// a window is not opened (nothing drawn) and its close does nothing; the
// whole screen is still cleared but cannot be given back.
#include <new>
#include <vector>

#include "screen/input.h"

#include "screen/message.h"
#include "screen/windows.h"
#include "tests/screen/screen_fixture.h"

using namespace platform;
using namespace screen;

namespace {
bool refuse_arrays = false;
std::vector<std::size_t>* array_sizes = nullptr;  // while set, the sizes asked for
}  // namespace

// The library takes its cell buffers with the non-throwing array new.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (refuse_arrays) return nullptr;
  if (array_sizes) array_sizes->push_back(size);
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

class ScreenMemory : public ScreenTest {
 protected:
  ScreenMemory() { array_sizes = &sizes; }
  ~ScreenMemory() override { array_sizes = nullptr; }
  std::vector<std::size_t> sizes;
};

TEST_F(ScreenMemory, EachWindowTakesOneBufferOfExactlyItsRectangle) {
  window_open(10, 5, 30, 10, 0x4E, 1, "Shadow");  // 22 x 7 cells with the shadow
  window_open(0, 0, 2, 2, 0x70, 0, "");           // 3 x 3
  EXPECT_EQ(sizes, (std::vector<std::size_t>{22 * 7 * 2, 3 * 3 * 2}));
  window_close();
  window_close();
  screen_save_all(0x1F);
  EXPECT_EQ(sizes.back(), 4000u);
  screen_restore_all();
}

TEST_F(ScreenMemory, DrawingAndInputTakeNoMemory) {
  input_init();
  message_state.status_attr = 0x31;
  Cell cells[4];
  frame_draw(10, 5, 30, 10, 0x4E, 1, "T");
  status_line(" ~F1~ Help");
  screen_save_rect(0, 0, 3, 0, cells);
  screen_restore_rect(0, 0, 3, 0, cells);
  screen_clear(0x1F);
  pc.key_now(bios_key::F1);
  input_state.input_event();
  EXPECT_TRUE(sizes.empty());

  pc.key_now(bios_key::ESC);
  message_box("Only its window");
  EXPECT_EQ(sizes, std::vector<std::size_t>{(23 + 1) * (4 + 1) * 2});
}

class ScreenNoMemory : public ScreenTest {
 protected:
  ScreenNoMemory() { refuse_arrays = true; }
  ~ScreenNoMemory() override { refuse_arrays = false; }
};

TEST_F(ScreenNoMemory, WindowIsNotOpenedAndItsCloseDoesNothing) {
  pc.fill_pattern();
  pc.set_cursor(7, 8);
  const std::vector<std::uint8_t> before = pc.snapshot();
  window_open(10, 5, 30, 10, 0x4E, 1, "Lost");
  EXPECT_EQ(pc.snapshot(), before);
  pc.set_cursor(1, 2);
  window_close();
  EXPECT_EQ(pc.snapshot(), before);
  EXPECT_TRUE(pc.cursor_position_log().empty());
  EXPECT_EQ(windows_state.window_count, 0);
}

TEST_F(ScreenNoMemory, OnlyTheWindowWithoutMemoryIsSkipped) {
  pc.fill_pattern();
  const std::vector<std::uint8_t> before = pc.snapshot();
  refuse_arrays = false;
  window_open(0, 0, 20, 10, 0x1E, 0, "Outer");
  const std::vector<std::uint8_t> with_outer = pc.snapshot();
  refuse_arrays = true;
  window_open(5, 5, 40, 15, 0x4E, 1, "Inner");
  EXPECT_EQ(pc.snapshot(), with_outer);
  window_close();  // the inner one: nothing
  EXPECT_EQ(pc.snapshot(), with_outer);
  window_close();  // the outer one is taken away
  EXPECT_EQ(pc.snapshot(), before);
}

TEST_F(ScreenNoMemory, MessageBoxStillBeepsAndWaitsButDrawsNothing) {
  message_state.msgbox_attr = 0x4E;
  pc.fill_pattern();
  const std::vector<std::uint8_t> before = pc.snapshot();
  pc.set_input_hook([&](ScriptedPlatform& p) {
    EXPECT_EQ(p.snapshot(), before);
    p.key_now(bios_key::ESC);
  });
  message_box("Could not open help file.");
  EXPECT_EQ(pc.snapshot(), before);
  EXPECT_EQ(pc.teletype_log().size(), 1u);
  EXPECT_EQ(pc.keys_waiting(), 0u);
  EXPECT_EQ(windows_state.window_count, 0);
}

TEST_F(ScreenNoMemory, WholeScreenSaveStillClearsAndRestorePutsOnlyTheCursorBack) {
  pc.fill_pattern();
  pc.set_cursor(5, 6);
  screen_save_all(0x1F);
  EXPECT_EQ(pc.cell(40, 12), (CellValue{' ', 0x1F}));
  EXPECT_EQ(windows_state.saved_screen.cells, nullptr);
  pc.set_cell(0, 0, 'Q', 0x70);
  cursor_set(60, 20);
  screen_restore_all();
  EXPECT_EQ(pc.cell(0, 0), (CellValue{'Q', 0x70}));
  EXPECT_EQ(pc.cursor_col(), 5);
  EXPECT_EQ(pc.cursor_row(), 6);
}

}  // namespace
