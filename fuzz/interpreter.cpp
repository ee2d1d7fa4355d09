// The interpreter: the input is a compiled record, run as a game's "_START"
// for 60 frames of the whole engine with clicks, keys, wheel turns and
// choice picks chosen from the input.
#include "engine_run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  uint32_t seed = 2166136261u;
  for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  fuzz::run_game_with_start(fuzz::Bytes(data, data + size), 60, seed);
  return 0;
}
