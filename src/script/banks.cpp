/*
 * Defines the variable banks and persistent flags, zeroed together by a registered state reset,
 * and reads settings words clamped to range.
 */
#include "script/banks.h"

#include <algorithm>

#include "shell/state.h"

VariableBank g_banks;
PersistentFlags g_flags;

namespace {

void reset_banks() {
  g_banks = VariableBank{};
  g_flags = PersistentFlags{};
}

const bool banks_registered = register_state_reset(reset_banks);

}  // namespace

int32_t setting_within(int n, int32_t high) { return std::clamp(SettingsBlock()[n], 0, high); }
