// Sound files for tests and the demo: RIFF WAVE of 16-bit PCM, and Ogg
// Vorbis encoded with libvorbisenc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Interleaved 16-bit samples of channels channels at rate Hz.
std::vector<uint8_t> wav_file(int rate, int channels, const std::vector<int16_t>& samples);
// Its one logical stream has the serial number given (files put one after
// another with different serials make a chained file).
std::vector<uint8_t> ogg_file(int rate, int channels, const std::vector<int16_t>& samples, int serial = 1);
// The Ogg file with every page moved to the serial number (a copy of a
// stream to chain after others, made without encoding it again).
std::vector<uint8_t> ogg_with_serial(std::vector<uint8_t> ogg, int serial);
// The first stream followed by copies of the next one: a chain of
// 1 + copies streams.
std::vector<uint8_t> ogg_chain(const std::vector<uint8_t>& first, const std::vector<uint8_t>& next, int copies);
// The stream with copies of its first page under other serial numbers right
// after that page: 1 + copies streams side by side from the start.
std::vector<uint8_t> ogg_side_by_side(const std::vector<uint8_t>& stream, int copies);
// Those streams side by side, then the link chained after them under a
// serial number of its own.
std::vector<uint8_t> ogg_side_by_side_then_link(const std::vector<uint8_t>& stream, int copies,
                                                const std::vector<uint8_t>& link);

// A sine tone of that many frames (both channels alike for stereo).
std::vector<int16_t> sine_tone(int rate, int channels, int frames, double hz, double amplitude);

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace test_support
