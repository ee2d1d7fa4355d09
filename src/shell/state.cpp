/*
 * Defines the three shared state globals and registers a reset returning each to its start values.
 */
#include "shell/state.h"

SystemState g_system;
EngineWords g_words;
GlobalStrings g_strings;

namespace {

void reset_shell_words() {
  g_system = SystemState{};
  g_words = EngineWords{};
  g_strings = GlobalStrings{};
}

const bool shell_words_registered = register_state_reset(reset_shell_words);

}  // namespace
