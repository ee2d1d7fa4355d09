// A fixture for tests of the kit alone: the engine's state put back around
// each test, headless on a virtual clock from 0, in a fresh current folder.
#pragma once

#include <gtest/gtest.h>

#include "base/state_reset.h"
#include "kit/headless.h"
#include "support/game_builder.h"

namespace test_support {

class HeadlessKitTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    kit::set_headless(true);
    kit::set_virtual_clock(0);
  }
  void TearDown() override { reset_engine_state(); }

  TempFolder game_;
  InFolder in_game_{game_.path()};
};

}  // namespace test_support
