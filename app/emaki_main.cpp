#include "base/state_reset.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  // Every word starts from the values the tests start from: some words get
  // theirs only from their registered reset. The resets only release what
  // their part holds, so here they touch no file, kit resource or
  // environment.
  reset_engine_state();
  return engine_main(argc, argv);
}
