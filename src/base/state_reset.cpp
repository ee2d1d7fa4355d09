/*
 * Holds the resets in a function-local vector built on first use, so registrations made during
 * static init find it ready.
 */
#include "base/state_reset.h"

#include <vector>

namespace {

std::vector<StateResetFn>& reset_functions() {
  static std::vector<StateResetFn> functions;
  return functions;
}

}  // namespace

bool register_state_reset(StateResetFn fn) {
  reset_functions().push_back(fn);
  return true;
}

void reset_engine_state() {
  // Resets run in the order they were registered.
  for (StateResetFn fn : reset_functions()) fn();
}
