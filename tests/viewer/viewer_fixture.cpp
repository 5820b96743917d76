/*
 * Turns small help sources into files on disk, loads them and drives the viewer over them, either
 * event by event or as a whole program run. Source text passes through compile and write_file to a
 * path that load or run_viewer reads. The event methods share the global input state and the
 * window in viewer, so a successful load must come before key or mouse. Screen library state is
 * global too, so it is reset both before and after a test.
 */
#include "tests/viewer/viewer_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "screen/input.h"
#include "screen/library_reset.h"
#include "screen/video.h"
#include "tests/support/compile_help_source.h"
#include "viewer/colours.h"
#include "viewer/help_file.h"
#include "viewer/help_window.h"
#include "viewer/page_display.h"
#include "viewer/startup.h"

using namespace platform;
using namespace screen;

std::string page(const std::string& title, const std::string& text) {
  std::string source;
  if (!title.empty()) source += "\\#" + title + "\n";
  return source + text + "\f";
}

std::string numbered_page(const std::string& title, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text.append(i ? "\n" : "").append("Line ").append(std::to_string(i));
  return page(title, text);
}

std::string letters(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

std::size_t page_text_offset(const std::vector<std::uint8_t>& file, int page) {
  std::size_t entry = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * static_cast<std::size_t>(page);
  // The offset is stored low byte first: bytes 10 02 00 00 in hex give 0x210, or 528. The top byte
  // is widened before its shift so that a value of 0x80 or more cannot reach an int's sign bit.
  return file[entry + 36] | file[entry + 37] << 8 | file[entry + 38] << 16 |
         static_cast<std::size_t>(file[entry + 39]) << 24;
}

ViewerTest::ViewerTest() {
  screen_library_reset();
  char templ[] = "/tmp/tqview-test-XXXXXX";
  const char* made = mkdtemp(templ);
  if (made == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
  dir_ = made ? made : "/tmp";
}

ViewerTest::~ViewerTest() {
  // Members are destroyed after this body, so without this line the window would outlive the reset
  // of the screen state.
  viewer.window.reset();
  screen_library_reset();
  std::error_code ignored;
  if (dir_ != "/tmp") std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::uint8_t> ViewerTest::compile(const std::string& source) {
  std::vector<std::uint8_t> file = compile_help_source(source);
  EXPECT_FALSE(file.empty()) << "the compile failed";
  return file;
}

std::string ViewerTest::write_file(const std::vector<std::uint8_t>& bytes) {
  std::string path = dir_ + "/file" + std::to_string(files_++) + ".hlp";
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

void ViewerTest::open_window(const std::vector<std::uint8_t>& file) {
  // A failed ASSERT leaves only this function; the calling test runs on.
  ASSERT_EQ(load(write_file(file)), tqview::LOAD_OK);
  ASSERT_TRUE(viewer.window->help_window_open());
}

tqview::LoadResult ViewerTest::load(const std::string& path) {
  video_detect();
  tqview::HelpColours colours;
  tqview::set_colours(colours);
  // Dropping the old window first means a failed load leaves none, rather than one over an earlier
  // file.
  viewer.window.reset();
  tqview::LoadResult result = viewer.file.open_help_file(path.c_str());
  // On success the window is given the loaded file, and viewer.file is left holding a fresh
  // HelpFile.
  if (result == tqview::LOAD_OK)
    viewer.window.emplace(std::exchange(viewer.file, tqview::HelpFile{}), colours);
  return result;
}

tqview::HelpWindow& ViewerTest::win() {
  if (!viewer.window) {
    ADD_FAILURE() << "no help window: no file was loaded";
    // ADD_FAILURE only records the failure, and there is no window to return a reference to.
    std::abort();
  }
  return *viewer.window;
}

bool ViewerTest::key(std::uint16_t code) {
  input_state.event_kind = EV_KEY;
  input_state.key_code = code;
  return win().help_window_act();
}

bool ViewerTest::mouse(std::uint16_t kind, std::uint16_t col, std::uint16_t row) {
  input_state.event_kind = kind;
  input_state.mouse_col = col;
  input_state.mouse_row = row;
  // Clears the code that an earlier key() may have left behind.
  input_state.key_code = 0;
  return win().help_window_act();
}

int ViewerTest::run_viewer(const std::string& path,
                           std::vector<std::function<void(ScriptedPlatform&)>> stages) {
  std::size_t next = 0;
  pc.set_input_hook([&](ScriptedPlatform& p) {
    if (next < stages.size()) stages[next++](p);
  });
  std::string name = "tqview";
  std::vector<char*> argv = {name.data(), const_cast<char*>(path.c_str()), nullptr};
  int status = -1;
  try {
    status = viewer.run(2, argv.data());
  } catch (const ScriptExhausted& e) {
    ADD_FAILURE() << "the viewer still waits after the last stage: " << e.what();
  }
  // The hook refers to this call's locals, so it must not stay set after the return.
  pc.set_input_hook(nullptr);
  EXPECT_EQ(next, stages.size()) << "the viewer ended before every stage ran";
  return status;
}

std::string ViewerTest::text_row(int row) const {
  std::string text = pc.row_text(row, tqview::TEXT_LEFT_COL, tqview::TEXT_RIGHT_COL);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
