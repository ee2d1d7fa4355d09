/*
 * Defines the shared script words, registers their reset to defaults, and fills each slot's code
 * buffer with zeros.
 */
#include "script/slot.h"

#include "shell/state.h"

ScriptWords g_script;

namespace {

void reset_script_words() { g_script = ScriptWords{}; }

const bool script_words_registered = register_state_reset(reset_script_words);

}  // namespace

void allocate_script_slots() {
  for (ScriptSlot& slot : g_script.slots) slot.code.assign(SCRIPT_CODE_CAPACITY, 0);
}
