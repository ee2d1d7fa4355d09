// Save slot files: the input is slot 1's file. A file is refused whole or
// loaded; a loaded game has its script position inside its code.
#include "fuzz_support.h"
#include "game_setup.h"
#include "screens/saves.h"
#include "script/slot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  fuzz::set_up_small_game();
  fuzz::write_file("save/save01.sav", data, size);
  if (!load_save(1)) return 0;
  const ScriptSlot& slot = g_script.slots[0];
  FUZZ_CHECK(slot.pc >= 0 && slot.pc <= slot.code_size);
  FUZZ_CHECK(g_script.call_stack.depth >= 0 && g_script.call_stack.depth <= CALL_STACK_LEVELS);
  return 0;
}
