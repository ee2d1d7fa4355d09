// A 1280 x 720 game whose first script repeats costly commands for ever:
// each loop once held one headless frame for seconds or minutes, as a
// headless script turn was bounded by its count of instructions alone.
// Shared by the headless turn tests and the frame benchmark.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct CostlyLoop {
  const char* name;
  const char* script;  // the first script, a loop that never ends
};

// The loops, each of costly commands alone: pictures decoded (the picture
// cache emptied between), pictures shown from the cache, effects opened,
// the screen captured for a transition, a picture scrolled.
const std::vector<CostlyLoop>& costly_loops();

// Writes the game into folder with that first script: pictures BIG and
// BIG2 (1280 x 720), TALL (1280 x 1440), effects THREE (3 s, 22.05 kHz
// mono), CHAIN (16 streams chained) and LONG (14 s, 44.1 kHz stereo).
void make_costly_loop_game(const std::string& folder, const std::string& start_script);
// Gives the game another first script.
void write_costly_loop_start(const std::string& folder, const std::string& start_script);

}  // namespace test_support
