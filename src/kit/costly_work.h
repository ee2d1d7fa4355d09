// Work that costs far more than an instruction: a picture decoded, a sound
// opened and decoded, the screen captured, every graph rebuilt. Each piece is
// counted where it happens, so a headless script turn, whose clock stands
// still, can end after a bounded amount of it and still repeat exactly on
// any machine.
#pragma once

#include <cstdint>

namespace kit {

// Counts one piece of costly work.
void charge_costly_work();
// The pieces of costly work done since the program started.
uint64_t costly_work_done();

}  // namespace kit
