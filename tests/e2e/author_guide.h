// The author's guide as its tests read it: the page's text and its script
// examples, the fenced blocks whose info string begins with "emaki". An
// example may carry "warns" (it shows a mistake the compiler warns of) and
// "play=NAME" (a test plays it and checks what its comments say).
#pragma once

#include <string>
#include <vector>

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

}  // namespace author_guide
