// Driving the gallery in a running engine: clicks that wait for the
// screen's transition to end first (a click during one only ends it).
#pragma once

#include <gtest/gtest.h>

#include "present/transitions.h"
#include "support/engine_driver.h"

namespace gallery_driving {

inline void click(EngineDriver& engine, int x, int y, int buttons = 1) {
  ASSERT_TRUE(engine.run_until([] { return g_transition.kind == 0; }));
  engine.click_at(engine.frames_run(), x, y, buttons);
  engine.run_frames(2);
}

}  // namespace gallery_driving
