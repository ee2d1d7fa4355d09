// What the kit's sound files share besides the voices.
#pragma once

namespace kit {

// Without a device: mixes up to the kit's clock in blocks, calling
// before_each_block first (long sounds decode ahead there).
void advance_silent_mix(void (*before_each_block)());
// Frees every voice and starts the silent mix at the clock's time.
void reset_mixer();

}  // namespace kit
