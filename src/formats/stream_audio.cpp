/*
 * Decodes WADY stream music: each byte either sets a channel's value outright or adds a scaled
 * delta from a 128-entry table of 64 magnitudes and their negatives.
 */
#include "formats/stream_audio.h"

namespace {

constexpr std::array<int16_t, 64> kDeltas = {
    0,   2,   4,   6,   8,   10,  12,  15,  18,  21,  24,  28,  32,  36,  40,  44,  49,  54,  59,  64,  70,  76,
    82,  88,  95,  102, 109, 116, 124, 132, 140, 148, 160, 170, 180, 190, 200, 210, 220, 230, 240, 255, 270, 285,
    300, 320, 340, 360, 380, 400, 425, 450, 475, 500, 525, 550, 580, 610, 650, 700, 750, 800, 900, 1000};

constexpr std::array<int16_t, 128> build_delta_table() {
  std::array<int16_t, 128> table{};
  for (int i = 0; i < 64; ++i) {
    table[i] = kDeltas[i];
    // Index 64 + i holds the negated step, so bit 6 of a code selects the sign.
    table[64 + i] = static_cast<int16_t>(-kDeltas[i]);
  }
  return table;
}

}  // namespace

const std::array<int16_t, 128> WadyDeltaTable = build_delta_table();

void decode_wady_block(const uint8_t* encoded, int16_t* pcm, int frames, int scale, int channels,
                       std::array<int16_t, 2>& decoders, bool silent) {
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const uint8_t b = *encoded++;
      int16_t& p = decoders[c];
      // With bit 7 set, the value becomes (b & 0x7F) << 9 as a signed 16-bit number: 0x81 gives
      // 512 and 0xC0 gives -32768.
      if (b & 0x80) p = static_cast<int16_t>(static_cast<uint16_t>(b * 512));
      else p = static_cast<int16_t>(static_cast<uint16_t>(p + scale * WadyDeltaTable[b]));
      *pcm++ = silent ? 0 : p;
    }
  }
}
