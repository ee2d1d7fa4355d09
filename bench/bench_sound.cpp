// Sound: the mixer's second of output with 20 voices beside SDL's own mixing
// of the same 20 sources (goal: at most 20 ms, 2% of a core); stream-music
// decoding in bytes of PCM beside a plain copy of the same output (goal:
// 1 GB/s); Ogg through LoadSoundMem beside libvorbisfile alone (goal: 0.9 x);
// LoadSoundMem of a four-minute Ogg (goal: under 5 ms); and LoadSoundMem of
// an Ogg chain of 30000 streams beside its first stream alone, in time and in
// the memory a load adds at its peak.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/headless.h"
#include "kit/sound.h"
#include "kit/sound_mixer.h"
#include "present/stream_player.h"
#include "support/audio_writers.h"

namespace {

constexpr int kVoices = 20;
constexpr int kBlock = 1024;

std::string folder_made;

// A folder for the benchmark's files, made once, made the current one and
// removed at exit.
const std::string& bench_folder() {
  if (folder_made.empty()) {
    char name[] = "/tmp/emaki-bench-sound-XXXXXX";
    folder_made = mkdtemp(name);
    std::filesystem::current_path(folder_made);
    kit::set_headless(true);
    std::atexit([] { std::filesystem::remove_all(folder_made); });
  }
  return folder_made;
}

void BM_MixTwentyVoices(benchmark::State& state) {
  bench_folder();
  kit::InitSoundMem();
  std::vector<int16_t> tone(44100 * 2);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
  for (int v = 0; v < kVoices; ++v) {
    const int sound = kit::MakeStreamSoundMem(44100, 2, 44100);
    kit::WriteStreamSoundMem(sound, 0, tone.data(), 44100);
    kit::ChangeVolumeSoundMem(200, sound);
    kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_LOOP);
  }
  std::vector<float> block(2 * kBlock);
  for (auto _ : state) {
    for (int done = 0; done < kit::MIXER_RATE; done += kBlock) {
      std::fill(block.begin(), block.end(), 0.0f);
      kit::mix_voices(block.data(), kBlock);
    }
    benchmark::DoNotOptimize(block.data());
  }
  kit::InitSoundMem();
}
BENCHMARK(BM_MixTwentyVoices)->Unit(benchmark::kMillisecond);

void BM_SdlMixAudioFormatTwentySources(benchmark::State& state) {
  std::vector<std::vector<float>> sources(kVoices, std::vector<float>(2 * kit::MIXER_RATE));
  for (auto& source : sources)
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>((i * 37) % 20000) / 40000.0f - 0.25f;
  std::vector<float> out(2 * kit::MIXER_RATE);
  const auto bytes = static_cast<Uint32>(out.size() * sizeof(float));
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.0f);
    for (const auto& source : sources)
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(source.data()),
                         AUDIO_F32SYS, bytes, SDL_MIX_MAXVOLUME * 3 / 4);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SdlMixAudioFormatTwentySources)->Unit(benchmark::kMillisecond);

void BM_StreamDecodeSecond(benchmark::State& state) {
  std::vector<uint8_t> encoded(88200);
  for (size_t i = 0; i < encoded.size(); ++i) encoded[i] = static_cast<uint8_t>(i % 7 == 0 ? 0x90 : (i * 13) % 128);
  std::vector<int16_t> pcm(88200);
  std::array<int16_t, 2> decoders{};
  for (auto _ : state) {
    decode_wady_block(encoded.data(), pcm.data(), 44100, 3, 2, decoders, false);
    benchmark::DoNotOptimize(pcm.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(pcm.size() * sizeof(int16_t)));
}
BENCHMARK(BM_StreamDecodeSecond);

void BM_MemcpySecondOfPcm(benchmark::State& state) {
  std::vector<int16_t> from(88200, 7), to(88200);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(to.size() * sizeof(int16_t)));
}
BENCHMARK(BM_MemcpySecondOfPcm);

// Ten seconds of stereo at 44100 Hz: short enough to be decoded at loading.
const std::string& ten_second_ogg() {
  static const std::string name = [] {
    bench_folder();
    test_support::write_bytes("ten.ogg", test_support::ogg_file(44100, 2, test_support::sine_tone(44100, 2, 441000, 440, 0.5)));
    return std::string("ten.ogg");
  }();
  return name;
}

void BM_LoadSoundMemOgg(benchmark::State& state) {
  const std::string& name = ten_second_ogg();
  for (auto _ : state) {
    const int sound = kit::LoadSoundMem(name.c_str());
    benchmark::DoNotOptimize(sound);
    kit::DeleteSoundMem(sound);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(441000 * 4));
}
BENCHMARK(BM_LoadSoundMemOgg)->Unit(benchmark::kMillisecond);

void BM_OvReadAlone(benchmark::State& state) {
  const std::string& name = ten_second_ogg();
  std::vector<char> pcm(441000 * 4);
  for (auto _ : state) {
    OggVorbis_File file;
    ov_fopen(name.c_str(), &file);
    size_t got = 0;
    int link = 0;
    long bytes;
    while ((bytes = ov_read(&file, pcm.data() + got, static_cast<int>(pcm.size() - got), 0, 2, 1, &link)) > 0)
      got += static_cast<size_t>(bytes);
    ov_clear(&file);
    benchmark::DoNotOptimize(pcm.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(pcm.size()));
}
BENCHMARK(BM_OvReadAlone)->Unit(benchmark::kMillisecond);

void BM_LoadSoundMemFourMinuteOgg(benchmark::State& state) {
  bench_folder();
  static const bool written = test_support::write_bytes(
      "four.ogg", test_support::ogg_file(22050, 1, test_support::sine_tone(22050, 1, 22050 * 240, 330, 0.5)));
  benchmark::DoNotOptimize(written);
  for (auto _ : state) {
    const int sound = kit::LoadSoundMem("four.ogg");
    benchmark::DoNotOptimize(sound);
    kit::DeleteSoundMem(sound);
  }
}
BENCHMARK(BM_LoadSoundMemFourMinuteOgg)->Unit(benchmark::kMillisecond);

// A one-second stream alone, or followed by 29999 copies of a tenth of a
// second: the kit plays the chain as its first stream alone.
std::string chained_ogg(int streams) {
  bench_folder();
  const std::string name = "chain" + std::to_string(streams) + ".ogg";
  if (!std::filesystem::exists(name)) {
    const auto tone = [](int frames) {
      return test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, frames, 300, 0.5));
    };
    test_support::write_bytes(name, test_support::ogg_chain(tone(8000), tone(800), streams - 1));
  }
  return name;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long status_kb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  long kb = 0;
  while (status >> word)
    if (word == key + ":" && status >> kb) return kb;
  return 0;
}

// The memory a load adds at its peak, in MB: the load runs in a child
// process, whose peak resident size starts from what the fork gave it.
double load_peak_mb(const std::string& name) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const long before = status_kb("VmRSS");
    kit::LoadSoundMem(name.c_str());
    const long added = status_kb("VmHWM") - before;
    _exit(write(report[1], &added, sizeof added) == sizeof added ? 0 : 1);
  }
  long added = 0;
  if (read(report[0], &added, sizeof added) != sizeof added) added = -1024;
  close(report[0]);
  close(report[1]);
  waitpid(child, nullptr, 0);
  return added / 1024.0;
}

void BM_LoadSoundMemChainedOgg(benchmark::State& state) {
  const std::string name = chained_ogg(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const int sound = kit::LoadSoundMem(name.c_str());
    benchmark::DoNotOptimize(sound);
    kit::DeleteSoundMem(sound);
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(name)) / (1 << 20);
  state.counters["peak_MB"] = load_peak_mb(name);
}
BENCHMARK(BM_LoadSoundMemChainedOgg)->Arg(1)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
