#include "authoring/stream_audio_encoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/game_files.h"
#include "present/stream_player.h"

namespace authoring {

namespace {

constexpr int kAbsoluteStep = 512;
constexpr int kLargestScale = 255;

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v);
  put16(out, v >> 16);
}

struct DeltaCode {
  int delta;
  uint8_t code;
};

// The delta codes sorted by their delta (code 64, a second zero, left out).
std::vector<DeltaCode> sorted_deltas() {
  std::vector<DeltaCode> deltas;
  for (int code = 0; code < 128; ++code)
    if (code != 64) deltas.push_back({WadyDeltaTable[code], static_cast<uint8_t>(code)});
  std::sort(deltas.begin(), deltas.end(), [](const DeltaCode& a, const DeltaCode& b) { return a.delta < b.delta; });
  return deltas;
}

// The byte whose decoding from value p comes nearest x, and the value it gives.
uint8_t best_byte(int p, int x, int scale, const std::vector<DeltaCode>& deltas, int16_t& result) {
  const int k = std::clamp((x + (x >= 0 ? kAbsoluteStep / 2 : -kAbsoluteStep / 2)) / kAbsoluteStep, -64, 63);
  uint8_t best = static_cast<uint8_t>(0x80 | (k & 0x7F));
  result = static_cast<int16_t>(k * kAbsoluteStep);
  int best_error = std::abs(result - x);
  const int wanted = x - p;
  auto at = std::lower_bound(deltas.begin(), deltas.end(), wanted,
                             [scale](const DeltaCode& d, int w) { return d.delta * scale < w; });
  for (auto it : {at, at == deltas.begin() ? at : at - 1}) {
    if (it == deltas.end()) continue;
    const auto value = static_cast<int16_t>(static_cast<uint16_t>(p + scale * it->delta));
    const int error = std::abs(value - x);
    if (error < best_error) {
      best_error = error;
      best = it->code;
      result = value;
    }
  }
  return best;
}

struct Encoding {
  std::vector<uint8_t> data;
  std::array<int16_t, 2> loop_values{};
  uint64_t error = 0;
};

// Encodes with one scale; gives up (error at the maximum) once the error
// passes the best so far.
Encoding encode_with_scale(const PcmAudio& audio, int scale, uint32_t loop_start, uint64_t give_up_at,
                           const std::vector<DeltaCode>& deltas) {
  Encoding encoding;
  encoding.data.resize(audio.samples.size());
  std::array<int16_t, 2> decoders{};
  for (size_t i = 0; i < audio.samples.size(); ++i) {
    const size_t channel = i % audio.channels;
    if (i / audio.channels == loop_start && channel == 0) encoding.loop_values = decoders;
    int16_t value;
    encoding.data[i] = best_byte(decoders[channel], audio.samples[i], scale, deltas, value);
    decoders[channel] = value;
    const int64_t difference = value - audio.samples[i];
    encoding.error += uint64_t(difference * difference);
    if (encoding.error >= give_up_at) {
      encoding.error = std::numeric_limits<uint64_t>::max();
      return encoding;
    }
  }
  return encoding;
}

}  // namespace

bool parse_wav(const std::vector<uint8_t>& file, PcmAudio& audio, std::string& error) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  bool have_format = false;
  size_t at = 12;
  while (at + 8 <= file.size()) {
    const uint32_t size = le32(&file[at + 4]);
    const uint8_t* body = &file[at + 8];
    if (size > file.size() - at - 8) break;
    if (std::memcmp(&file[at], "fmt ", 4) == 0 && size >= 16) {
      if (le16(body) != 1 || le16(body + 14) != 16) {
        error = "only 16-bit PCM is taken";
        return false;
      }
      audio.channels = le16(body + 2);
      audio.rate = static_cast<int>(le32(body + 4));
      have_format = true;
    } else if (std::memcmp(&file[at], "data", 4) == 0 && have_format) {
      if (audio.channels < 1 || audio.channels > 2 || audio.rate < 1) {
        error = "only mono or stereo audio is taken";
        return false;
      }
      audio.samples.resize(size / 2 / audio.channels * audio.channels);
      for (size_t i = 0; i < audio.samples.size(); ++i) audio.samples[i] = static_cast<int16_t>(le16(body + 2 * i));
      return true;
    }
    at += 8 + size + (size & 1);
  }
  error = "no format and data chunks";
  return false;
}

std::vector<uint8_t> encode_stream_audio(const PcmAudio& audio, uint32_t loop_start_frame, std::string& error) {
  const uint64_t bytes_per_second = uint64_t(audio.rate) * audio.channels;
  if (audio.channels < 1 || audio.channels > 2 || audio.rate < 1 || bytes_per_second > WADY_LARGEST_BYTES_PER_SECOND) {
    error = "the player takes mono or stereo up to 44100 Hz";
    return {};
  }
  if (audio.frames() == 0) {
    error = "no audio";
    return {};
  }
  if (loop_start_frame >= audio.frames()) loop_start_frame = 0;
  const std::vector<DeltaCode> deltas = sorted_deltas();
  Encoding best;
  best.error = std::numeric_limits<uint64_t>::max();
  int best_scale = 1;
  for (int scale = 1; scale <= kLargestScale; ++scale) {
    Encoding encoding = encode_with_scale(audio, scale, loop_start_frame, best.error, deltas);
    if (encoding.error < best.error) {
      best = std::move(encoding);
      best_scale = scale;
    }
  }
  std::vector<uint8_t> out = {'W', 'A', 'D', 'Y', 0, static_cast<uint8_t>(best_scale)};
  put16(out, static_cast<uint32_t>(audio.channels));
  put32(out, static_cast<uint32_t>(audio.rate));
  put32(out, static_cast<uint32_t>(best.data.size()));
  put32(out, 0);
  put32(out, 0);
  put32(out, loop_start_frame * audio.channels);
  put16(out, static_cast<uint16_t>(best.loop_values[0]));
  put16(out, static_cast<uint16_t>(best.loop_values[1]));
  put16(out, 1);  // the output format: 16-bit PCM
  put16(out, static_cast<uint32_t>(audio.channels));
  put32(out, static_cast<uint32_t>(audio.rate));
  put32(out, static_cast<uint32_t>(bytes_per_second * 2));
  put16(out, static_cast<uint32_t>(audio.channels * 2));
  put16(out, 16);
  out.insert(out.end(), best.data.begin(), best.data.end());
  return out;
}

int run_stream_audio_command(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: emaki-make stream-audio IN.wav OUT [--loop-start FRAME]\n");
    return 2;
  }
  uint32_t loop_start = 0;
  for (int i = 3; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--loop-start") == 0) loop_start = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PcmAudio audio;
  std::string error;
  std::vector<uint8_t> encoded;
  if (!in.bad() && parse_wav(file, audio, error)) encoded = encode_stream_audio(audio, loop_start, error);
  if (encoded.empty()) {
    std::fprintf(stderr, "stream-audio: %s: %s\n", argv[1], error.empty() ? "cannot read" : error.c_str());
    return 1;
  }
  if (!platform::write_file_atomically(argv[2], encoded.data(), encoded.size())) {
    std::fprintf(stderr, "stream-audio: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

}  // namespace authoring
