// The author's guide as its tests read it: the page's text and its script
// examples, the fenced blocks whose info string begins with "emaki". An
// example may carry "warns" (it shows a mistake the compiler warns of) and
// "play=NAME" (a test plays it and checks what its comments say). Also the
// player's clicks those tests read on with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/engine_driver.h"

namespace author_guide {

struct Example {
  int line = 0;           // the line of the opening fence, from 1
  std::string text;       // the lines between the fences, UTF-8
  bool warns = false;
  std::string play_name;  // empty when no test plays it
};

std::string read_guide();
std::vector<Example> examples();
// The text of the example marked play=name; fails the current test and
// gives "" when the guide has none.
std::string example(const std::string& play_name);

// Clicks at the top left (away from any choice) every 20 frames, as a
// player reading on, until the condition holds; false after limit frames.
bool click_until(EngineDriver& engine, const std::function<bool()>& condition, int limit = 3000);

// The last composed picture's pixel at (x, y) as 0xFFRRGGBB.
uint32_t pixel(const EngineDriver& engine, int x, int y);

}  // namespace author_guide
