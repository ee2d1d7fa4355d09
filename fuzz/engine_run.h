// Runs the whole engine in-process and headless on a small built game whose
// "_START" is the given record: the start-up, then frames with clicks, key
// presses, wheel turns and choice picks chosen from a seed, every frame
// composed. The back buffer keeps the game's size throughout.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzz {

void run_game_with_start(const std::vector<uint8_t>& start_record, int frames, uint32_t input_seed);

}  // namespace fuzz
