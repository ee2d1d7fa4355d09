// Sound: the mixer's second of output with 20 voices beside SDL's own mixing
// of the same 20 sources (goal: at most 20 ms, 2% of a core); stream-music
// decoding in bytes of PCM beside a plain copy of the same output (goal:
// 1 GB/s); Ogg through LoadSoundMem beside libvorbisfile alone (goal: 0.9 x);
// LoadSoundMem of a four-minute Ogg (goal: under 5 ms); LoadSoundMem of an
// Ogg chain of 30000 streams beside its first stream alone, in time and in
// the memory a load adds at its peak; a sound played again and again from a
// kit archive, a large chain and a file of maximum-size pages, stored and
// packed, against the first play of each; and the memory emaki-make
// kit-archive holds while it packs that file.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <ogg/ogg.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/kit_archive_writer.h"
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

// A line of a process's status in kB ("VmRSS", "VmHWM"); 0 when it has none.
long status_kb(const std::string& key, const std::string& process = "self") {
  std::ifstream status("/proc/" + process + "/status");
  std::string word;
  long kb = 0;
  while (status >> word)
    if (word == key + ":" && status >> kb) return kb;
  return 0;
}

// The memory a load adds at its peak, in MB: the load runs in a child
// process, which first gives back the free memory the allocator kept (the
// load would otherwise reuse it unseen) and puts its peak resident size back
// to what it now holds (it would otherwise start from this process's peak).
double load_peak_mb(const std::string& name) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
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

// A one-second stream with pages of the largest size after its headers:
// 254 full segments and one of 254 bytes, one packet a page, of bytes that
// pack to about half, up to about size bytes. The pages' positions make it
// a long sound, so loading it decodes nothing.
std::vector<uint8_t> maximum_page_ogg(size_t size) {
  const std::vector<uint8_t> stream =
      test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8000, 300, 0.5));
  size_t headers = 0;
  for (int page = 0; page < 2; ++page) {
    size_t page_size = 27 + stream[headers + 26];
    for (size_t i = 0; i < stream[headers + 26]; ++i) page_size += stream[headers + 27 + i];
    headers += page_size;
  }
  std::vector<uint8_t> out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(headers));
  uint32_t noise = 12345;
  for (uint32_t sequence = 2; out.size() < size; ++sequence) {
    std::vector<uint8_t> page(27 + 255, 255);
    const uint8_t capture[6] = {'O', 'g', 'g', 'S', 0, 0};  // version 0, no flags
    std::copy(capture, capture + 6, page.begin());
    const uint64_t granule = uint64_t(sequence) * 8000;
    for (int i = 0; i < 8; ++i) page[6 + i] = static_cast<uint8_t>(granule >> (8 * i));
    std::copy(stream.begin() + 14, stream.begin() + 18, page.begin() + 14);  // the stream's serial
    for (int i = 0; i < 4; ++i) page[18 + i] = static_cast<uint8_t>(sequence >> (8 * i));
    page[26] = 255;
    page[27 + 254] = 254;
    const size_t body = 254 * 255 + 254;
    for (size_t i = 0; i < body; ++i) {
      noise = noise * 1103515245u + 12345u;
      page.push_back((i / 32) % 2 ? page[page.size() - 32] : static_cast<uint8_t>(noise >> 24));
    }
    ogg_page checked{page.data(), 27 + 255, page.data() + 27 + 255, static_cast<long>(body)};
    ogg_page_checksum_set(&checked);
    out.insert(out.end(), page.begin(), page.end());
  }
  return out;
}

// The sound NAME.ogg in a kit archive of its own, stored (version 1) or
// packed where that makes it smaller (version 4): its path for LoadSoundMem.
// (The kit keeps an archive open, so one archive is never written twice.)
std::string archived_sound(const std::string& name, const std::vector<uint8_t>& bytes, bool packed) {
  bench_folder();
  const std::string folder = name + (packed ? "_PACKED" : "_STORED");
  authoring::KitArchiveOptions options;
  options.version = packed ? 4 : 1;
  test_support::write_bytes(folder + ".DXA", authoring::write_kit_archive({{name + ".ogg", bytes}}, options));
  return folder + "\\" + name + ".ogg";
}

const std::vector<uint8_t>& large_chain() {
  static const std::vector<uint8_t> bytes = [] {
    const auto tone = [](int frames) {
      return test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, frames, 300, 0.5));
    };
    return test_support::ogg_chain(tone(8000), tone(800), 29999);
  }();
  return bytes;
}

const std::vector<uint8_t>& maximum_pages() {
  static const std::vector<uint8_t> bytes = maximum_page_ogg(64 << 20);
  return bytes;
}

// Plays the sound again and again, as a script of @SE in a loop does; the
// first play, which judges the file, is counted apart, and so is the memory
// a first load adds at its peak.
void play_again_and_again(benchmark::State& state, const std::string& path, size_t file_size) {
  kit::InitSoundMem();
  const auto play = [&path] {
    const int sound = kit::LoadSoundMem(path.c_str());
    kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_BACK);
    kit::DeleteSoundMem(sound);
    return sound;
  };
  const auto start = std::chrono::steady_clock::now();
  if (play() == -1) {
    static std::string error;
    error = "the sound does not load: " + kit::last_sound_load_problem();
    state.SkipWithError(error.c_str());
  }
  const double first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (auto _ : state) benchmark::DoNotOptimize(play());
  kit::InitSoundMem();
  state.counters["first_play_ms"] = first_ms;
  state.counters["file_MB"] = static_cast<double>(file_size) / (1 << 20);
  const std::string archive = path.substr(0, path.find('\\')) + ".DXA";
  state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(archive)) / (1 << 20);
  state.counters["peak_MB"] = load_peak_mb(path);
}

void BM_PlayLargeChainAgain(benchmark::State& state) {
  const bool packed = state.range(0) != 0;
  play_again_and_again(state, archived_sound("CHAIN", large_chain(), packed), large_chain().size());
}
BENCHMARK(BM_PlayLargeChainAgain)->ArgName("packed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlayMaximumPagesAgain(benchmark::State& state) {
  const bool packed = state.range(0) != 0;
  play_again_and_again(state, archived_sound("PAGES", maximum_pages(), packed), maximum_pages().size());
}
BENCHMARK(BM_PlayMaximumPagesAgain)->ArgName("packed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// emaki-make kit-archive over a folder holding the file of maximum-size
// pages: the most memory it holds, against the file's size. The child's peak
// is read while it runs: its own count of the peak would start from this
// process's, which the files above have made large.
void BM_KitArchivePeakMemory(benchmark::State& state) {
  bench_folder();
  std::filesystem::create_directories("pages-source");
  test_support::write_bytes("pages-source/PAGES.ogg", maximum_pages());
  std::vector<std::string> arguments = {EMAKI_MAKE_PATH, "kit-archive", "pages.dxa", "pages-source"};
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  long peak_kb = 0;
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0) break;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      peak_kb = std::max(peak_kb, status_kb("VmHWM", std::to_string(child)));
      usleep(1000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("emaki-make kit-archive failed");
  }
  state.counters["file_MB"] = static_cast<double>(maximum_pages().size()) / (1 << 20);
  state.counters["peak_MB"] = peak_kb / 1024.0;
}
BENCHMARK(BM_KitArchivePeakMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
