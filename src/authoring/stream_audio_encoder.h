// Encodes 16-bit PCM as the engine's stream music ("WADY"): one byte per
// sample, each either an absolute value in steps of 512 or a delta from the
// player's own decoder value, chosen with the decoder in the loop so errors
// never pile up. The delta scale is the one with the least total error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace authoring {

struct PcmAudio {
  int rate = 0;
  int channels = 0;               // 1 or 2
  std::vector<int16_t> samples;  // interleaved
  uint32_t frames() const { return channels ? static_cast<uint32_t>(samples.size() / channels) : 0; }
};

// A RIFF WAVE file of 16-bit PCM, mono or stereo; false with the reason.
bool parse_wav(const std::vector<uint8_t>& file, PcmAudio& audio, std::string& error);

// The whole stream entry (header and data); the loop starts at that frame
// (0 when past the end). Empty with the reason when the audio cannot be encoded.
// progress, when given, hears how many of the delta scales have been tried.
using EncodeProgress = std::function<void(int tried, int total)>;
std::vector<uint8_t> encode_stream_audio(const PcmAudio& audio, uint32_t loop_start_frame, std::string& error,
                                         const EncodeProgress& progress = {});

// Encodes a WAVE file to a stream entry; false (with the reason naming the
// file on stderr) when it cannot. A loop start past the end is refused.
bool encode_stream_audio_file(const std::string& in_path, const std::string& out_path, uint32_t loop_start);

// emaki-make stream-audio IN.wav OUT [--loop-start FRAME]
int run_stream_audio_command(int argc, char** argv);
extern const char STREAM_AUDIO_USAGE[];
extern const char STREAM_AUDIO_HELP[];

}  // namespace authoring
