// Each screen test runs on a fresh scripted PC with the library's state as
// at program start.
#pragma once

#include <gtest/gtest.h>

#include "screen/library_reset.h"
#include "tests/scripted/scripted_platform.h"

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() { screen::screen_library_reset(); }
  ~ScreenTest() override { screen::screen_library_reset(); }

  ScriptedPlatform pc;
};
