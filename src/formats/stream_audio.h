// Stream music: the engine's one-byte delta-coded "WADY" format, which the
// authoring tool encodes and the engine's stream player decodes.
#pragma once

#include <array>
#include <cstdint>

constexpr int WADY_HEADER_SIZE = 48;
constexpr int WADY_LARGEST_BYTES_PER_SECOND = 88200;  // two channels at 44100 Hz

// The 128 deltas of the code; every step is multiplied by the header's scale.
extern const std::array<int16_t, 128> WadyDeltaTable;

// Decodes frames of channels interleaved bytes; decoders hold the channels'
// values and advance with them. silent writes zeros (music that plays once,
// after its end).
void decode_wady_block(const uint8_t* encoded, int16_t* pcm, int frames, int scale, int channels,
                       std::array<int16_t, 2>& decoders, bool silent);
