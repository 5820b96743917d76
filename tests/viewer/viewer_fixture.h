// What the viewer's tests share: a scripted PC, help files made by the real
// compiler from small sources, and ways to drive the help window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "screen/library_reset.h"
#include "screen/video.h"
#include "tests/scripted/scripted_platform.h"
#include "viewer/colours.h"
#include "viewer/help_window.h"
#include "viewer/startup.h"

// A source page: an optional title line, then the text; a form feed ends it.
// The compiler stops once fewer than 5 bytes follow a page, so a last page
// needs at least 4 bytes of its own.
std::string page(const std::string& title, const std::string& text);
// A page of `count` lines reading "Line 0", "Line 1", ...
std::string numbered_page(const std::string& title, int count);
// The characters a, b, c, ... z, a, ... of the given length.
std::string letters(int count);

// The page text bytes of page n inside a help file's bytes.
std::size_t page_text_offset(const std::vector<std::uint8_t>& file, int page);

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest();
  ~ViewerTest() override;

  // Compiles the source with tqc; the test fails when that fails.
  std::vector<std::uint8_t> compile(const std::string& source);
  // Writes bytes to a new file in the test's own directory; returns its path.
  std::string write_file(const std::vector<std::uint8_t>& bytes);

  // Loads the help file as start-up does (into viewer.file) and, when that
  // succeeds, makes the viewer's window over it without opening it.
  tqview::LoadResult load(const std::string& path);
  // Loads the help file as start-up does, makes the viewer's window over it
  // and opens it on page 0 as F1 does (help_window_open), without entering
  // its wait loop.
  void open_window(const std::vector<std::uint8_t>& file);
  void open_window(const std::string& source) { open_window(compile(source)); }

  // One event in the open window; true when it closes the window.
  bool key(std::uint16_t code);
  bool mouse(std::uint16_t kind, std::uint16_t col, std::uint16_t row);

  // Runs the whole program on the scripted PC with the file as argument.
  // Each stage runs when the program waits and the script is empty: it may
  // look at the screen and script the next input. When the stages are used
  // up and the program still waits, the test fails.
  int run_viewer(const std::string& path, std::vector<std::function<void(ScriptedPlatform&)>> stages);

  // The text area's row (4 to 19), as text without trailing blanks.
  std::string text_row(int row) const;

  // The viewer's help window, made by open_window or by a run's load; the
  // test ends when there is none.
  tqview::HelpWindow& win();

  ScriptedPlatform pc;
  tqview::Viewer viewer;

 private:
  std::string dir_;
  int files_ = 0;
};
