#include "shell/state.h"

#include <vector>

SystemState g_system;
EngineWords g_words;
GlobalStrings g_strings;

namespace {

std::vector<StateResetFn>& reset_functions() {
  static std::vector<StateResetFn> functions;
  return functions;
}

void reset_shell_words() {
  g_system = SystemState{};
  g_words = EngineWords{};
  g_strings = GlobalStrings{};
}

const bool shell_words_registered = register_state_reset(reset_shell_words);

}  // namespace

bool register_state_reset(StateResetFn fn) {
  reset_functions().push_back(fn);
  return true;
}

void reset_engine_state() {
  for (StateResetFn fn : reset_functions()) fn();
}
