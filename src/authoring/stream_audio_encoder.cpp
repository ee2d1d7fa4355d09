#include "authoring/stream_audio_encoder.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "authoring/command_options.h"
#include "base/little_endian.h"
#include "base/report.h"
#include "formats/stream_audio.h"
#include "platform/game_files.h"

namespace authoring {

namespace {

constexpr int kAbsoluteStep = 512;
constexpr int kLargestScale = 255;
// Samples over which the scales are compared to choose the order they are
// tried in: a quarter second of 44.1 kHz stereo.
constexpr int kOrderingSamples = 4096;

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

constexpr int kLargestStep = 65535;  // the farthest one sample is from the decoder's value

// Chooses bytes for one delta scale. For every wanted step (x - p) it keeps
// the position a binary search of the sorted deltas would find: the first
// delta whose multiple reaches the step (the count of deltas when none
// does), so each sample costs a table look-up.
class DeltaChooser {
 public:
  DeltaChooser(const std::vector<DeltaCode>& deltas, int scale)
      : deltas_(&deltas), scale_(scale), first_reaching_(2 * kLargestStep + 1) {
    // Delta `at` is the first to reach the steps above the delta before it,
    // up to its own multiple; the steps above every multiple reach none.
    int from = -kLargestStep;
    for (size_t at = 0; at <= deltas.size(); ++at) {
      const int to = at < deltas.size() ? std::min(deltas[at].delta * scale, kLargestStep) : kLargestStep;
      if (to < from) continue;
      std::memset(&first_reaching_[from + kLargestStep], static_cast<int>(at), size_t(to - from + 1));
      from = to + 1;
    }
  }

  // The byte whose decoding from value p comes nearest x, and the value it
  // gives: the absolute value first, then the deltas on either side of the
  // step, each taken only when strictly nearer.
  uint8_t best_byte(int p, int x, int16_t& result) const {
    const int k = std::clamp((x + (x >= 0 ? kAbsoluteStep / 2 : -kAbsoluteStep / 2)) / kAbsoluteStep, -64, 63);
    uint8_t best = static_cast<uint8_t>(0x80 | (k & 0x7F));
    result = static_cast<int16_t>(k * kAbsoluteStep);
    int best_error = std::abs(result - x);
    const size_t at = first_reaching_[x - p + kLargestStep];
    const size_t below = at == 0 ? at : at - 1;
    for (size_t candidate : {at, below}) {
      if (candidate == deltas_->size()) continue;
      const DeltaCode& code = (*deltas_)[candidate];
      const auto value = static_cast<int16_t>(static_cast<uint16_t>(p + scale_ * code.delta));
      const int error = std::abs(value - x);
      if (error < best_error) {
        best_error = error;
        best = code.code;
        result = value;
      }
    }
    return best;
  }

 private:
  const std::vector<DeltaCode>* deltas_;
  int scale_;
  std::vector<uint8_t> first_reaching_;
};

struct Encoding {
  std::vector<uint8_t> data;
  std::array<int16_t, 2> loop_values{};
  uint64_t error = 0;
};

constexpr uint64_t NO_LIMIT = std::numeric_limits<uint64_t>::max();

// Encodes the first `count` samples with one scale; gives up (error at the
// maximum) once the error passes the limit.
Encoding encode_with_scale(const PcmAudio& audio, const DeltaChooser& chooser, uint32_t loop_start, uint64_t limit,
                           size_t count) {
  Encoding encoding;
  encoding.data.resize(count);
  std::array<int16_t, 2> decoders{};
  const size_t loop_sample = size_t(loop_start) * audio.channels;
  size_t channel = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i == loop_sample) encoding.loop_values = decoders;
    int16_t value;
    encoding.data[i] = chooser.best_byte(decoders[channel], audio.samples[i], value);
    decoders[channel] = value;
    const int64_t difference = value - audio.samples[i];
    encoding.error += uint64_t(difference * difference);
    if (encoding.error > limit) {
      encoding.error = NO_LIMIT;
      return encoding;
    }
    channel = channel + 1 == size_t(audio.channels) ? 0 : channel + 1;
  }
  return encoding;
}

// Plain PCM, or WAVE_FORMAT_EXTENSIBLE whose sub-format is PCM (its GUID
// begins with the format tag 1).
bool is_pcm_format(const uint8_t* format, uint32_t size) {
  constexpr uint16_t PCM = 1, EXTENSIBLE = 0xFFFE;
  constexpr size_t SUB_FORMAT_AT = 24;
  if (read_le16(format) == PCM) return true;
  return read_le16(format) == EXTENSIBLE && size >= SUB_FORMAT_AT + 16 && read_le16(format + SUB_FORMAT_AT) == PCM;
}

// Names the chunk at `at` that declares more bytes than the file holds.
std::string cut_short_chunk(const std::vector<uint8_t>& file, size_t at) {
  const std::string tag(reinterpret_cast<const char*>(&file[at]), 4);
  const std::string name = tag == "data" ? "the data chunk" : tag == "fmt " ? "the fmt chunk" : "a chunk";
  return name + " is cut short: " + std::to_string(file.size() - at - 8) + " of its " +
         std::to_string(read_le32(&file[at + 4])) + " bytes are in the file";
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
    const uint32_t size = read_le32(&file[at + 4]);
    const uint8_t* body = &file[at + 8];
    if (size > file.size() - at - 8) {
      error = cut_short_chunk(file, at);
      return false;
    }
    if (std::memcmp(&file[at], "fmt ", 4) == 0 && size >= 16) {
      if (!is_pcm_format(body, size) || read_le16(body + 14) != 16) {
        error = "only 16-bit PCM is taken";
        return false;
      }
      const uint32_t rate = read_le32(body + 4);
      if (rate == 0 || rate > uint32_t(std::numeric_limits<int>::max())) {
        error = "a sample rate of " + std::to_string(rate) + " Hz is not a rate";
        return false;
      }
      audio.channels = read_le16(body + 2);
      audio.rate = static_cast<int>(rate);
      have_format = true;
    } else if (std::memcmp(&file[at], "data", 4) == 0 && have_format) {
      if (audio.channels < 1 || audio.channels > 2) {
        error = "only mono or stereo audio is taken";
        return false;
      }
      audio.samples.resize(size / 2 / audio.channels * audio.channels);
      for (size_t i = 0; i < audio.samples.size(); ++i)
        audio.samples[i] = static_cast<int16_t>(read_le16(body + 2 * i));
      return true;
    }
    at += 8 + size + (size & 1);
  }
  error = "no format and data chunks";
  return false;
}

std::vector<uint8_t> encode_stream_audio(const PcmAudio& audio, uint32_t loop_start_frame, std::string& error,
                                         const EncodeProgress& progress) {
  const uint64_t bytes_per_second = uint64_t(audio.rate) * audio.channels;
  if (audio.channels < 1 || audio.channels > 2 || audio.rate < 1) {
    error = "the player takes mono or stereo audio";
    return {};
  }
  if (bytes_per_second > WADY_LARGEST_BYTES_PER_SECOND) {
    error = "the player takes at most " + std::to_string(WADY_LARGEST_BYTES_PER_SECOND) +
            " samples a second over all channels (bytes a second of stream music); this audio has " +
            std::to_string(bytes_per_second) + " (" + std::to_string(audio.rate) + " Hz, " +
            std::to_string(audio.channels) + (audio.channels == 1 ? " channel)" : " channels)");
    return {};
  }
  if (audio.frames() == 0) {
    error = "no audio";
    return {};
  }
  if (loop_start_frame >= audio.frames()) loop_start_frame = 0;
  const std::vector<DeltaCode> deltas = sorted_deltas();
  // The scale with the least error wins, the smallest of equals. Scales are
  // tried in the order of their error over the first samples, so the likely
  // winner comes early and the rest give up as soon as they fall behind it;
  // the winner is the same as trying every scale in order.
  std::vector<DeltaChooser> choosers;
  std::vector<std::pair<uint64_t, int>> order;
  const size_t prefix = std::min(audio.samples.size(), size_t(kOrderingSamples));
  for (int scale = 1; scale <= kLargestScale; ++scale) {
    choosers.emplace_back(deltas, scale);
    order.emplace_back(encode_with_scale(audio, choosers.back(), loop_start_frame, NO_LIMIT, prefix).error, scale);
  }
  std::sort(order.begin(), order.end());
  Encoding best;
  best.error = NO_LIMIT;
  int best_scale = kLargestScale + 1;
  int tried = 0;
  for (const auto& [estimate, scale] : order) {
    if (progress) progress(tried++, kLargestScale);
    // A larger scale must do strictly better to win, a smaller one as well.
    if (scale > best_scale && best.error == 0) continue;
    const uint64_t limit = scale < best_scale ? best.error : best.error - 1;
    Encoding encoding =
        encode_with_scale(audio, choosers[scale - 1], loop_start_frame, limit, audio.samples.size());
    if (encoding.error == NO_LIMIT) continue;
    best = std::move(encoding);
    best_scale = scale;
  }
  std::vector<uint8_t> out = {'W', 'A', 'D', 'Y', 0, static_cast<uint8_t>(best_scale)};
  append_le16(out, static_cast<uint32_t>(audio.channels));
  append_le32(out, static_cast<uint32_t>(audio.rate));
  append_le32(out, static_cast<uint32_t>(best.data.size()));
  append_le32(out, 0);
  append_le32(out, 0);
  append_le32(out, loop_start_frame * audio.channels);
  append_le16(out, static_cast<uint16_t>(best.loop_values[0]));
  append_le16(out, static_cast<uint16_t>(best.loop_values[1]));
  append_le16(out, 1);  // the output format: 16-bit PCM
  append_le16(out, static_cast<uint32_t>(audio.channels));
  append_le32(out, static_cast<uint32_t>(audio.rate));
  append_le32(out, static_cast<uint32_t>(bytes_per_second * 2));
  append_le16(out, static_cast<uint32_t>(audio.channels * 2));
  append_le16(out, 16);
  out.insert(out.end(), best.data.begin(), best.data.end());
  return out;
}

const char STREAM_AUDIO_USAGE[] = "stream-audio IN.wav OUT [--loop-start FRAME]";

const char STREAM_AUDIO_HELP[] =
    "  encodes a 16-bit PCM WAVE file, mono or stereo, as stream music for kr_bgm.kru:\n"
    "  at most 88200 samples a second over all channels (44100 Hz stereo, 88200 Hz mono)\n"
    "  --loop-start FRAME   where a looping track starts again, in sample frames (default 0)\n";

bool encode_stream_audio_file(const std::string& in_path, const std::string& out_path, uint32_t loop_start) {
  const auto fail = [&](const std::string& message) {
    report_failure("stream-audio", in_path + ": " + message);
    return false;
  };
  std::ifstream in(in_path, std::ios::binary);
  if (!in) return fail(std::string("cannot open: ") + std::strerror(errno));
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("cannot read");
  PcmAudio audio;
  std::string error;
  if (!parse_wav(file, audio, error)) return fail(error);
  if (loop_start >= audio.frames() && loop_start != 0)
    return fail("the loop start " + std::to_string(loop_start) + " is past the end (" +
                std::to_string(audio.frames()) + " frames)");
  // A long track takes a while: after the first second, one line a second.
  const auto start = std::chrono::steady_clock::now();
  auto next_line = start + std::chrono::seconds(1);
  const auto progress = [&](int tried, int total) {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_line) return;
    next_line = now + std::chrono::seconds(1);
    print_report_on("stream-audio", "%s: %d of %d delta scales tried", in_path.c_str(), tried, total);
  };
  const std::vector<uint8_t> encoded = encode_stream_audio(audio, loop_start, error, progress);
  if (encoded.empty()) return fail(error);
  errno = 0;
  if (!platform::write_file_atomically(out_path, encoded.data(), encoded.size())) {
    report_failure("stream-audio", "cannot write " + out_path + ": " + write_failure_reason(errno));
    return false;
  }
  return true;
}

int run_stream_audio_command(int argc, char** argv) {
  const auto arguments = parse_command_arguments(argc, argv, {{"--loop-start", true}}, 2, 2, STREAM_AUDIO_USAGE);
  if (!arguments) return 2;
  const std::string loop_text = arguments->value("--loop-start").value_or("0");
  const auto loop_start = parse_whole_number(loop_text);
  if (!loop_start || *loop_start > std::numeric_limits<uint32_t>::max())
    return usage_error("stream-audio", "--loop-start takes a frame number, not '" + loop_text + "'", STREAM_AUDIO_USAGE);
  return encode_stream_audio_file(arguments->positional[0], arguments->positional[1],
                                  static_cast<uint32_t>(*loop_start))
             ? 0
             : 1;
}

}  // namespace authoring
