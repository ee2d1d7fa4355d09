// Driving the gallery in a running engine: frames until a condition holds,
// and clicks that wait for the screen's transition to end first (a click
// during one only ends it).
#pragma once

#include <gtest/gtest.h>

#include "present/transitions.h"
#include "support/engine_driver.h"

namespace gallery_driving {

// Runs frames until the condition holds; false after limit frames.
template <typename Condition>
bool run_until(EngineDriver& engine, Condition condition, int limit = 300) {
  for (int i = 0; i < limit && !condition(); ++i) engine.run_frames(1);
  return condition();
}

inline void click(EngineDriver& engine, int x, int y, int buttons = 1) {
  ASSERT_TRUE(run_until(engine, [] { return g_transition.kind == 0; }));
  engine.click_at(engine.frames_run(), x, y, buttons);
  engine.run_frames(2);
}

}  // namespace gallery_driving
