// emaki-make's commands say what is wrong: options they do not know or that
// lack their value, names the archives cannot hold, and input they cannot
// take, each naming the argument or the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "authoring/stream_audio_encoder.h"
#include "base/little_endian.h"
#include "formats/config_layout.h"
#include "formats/kit_archive.h"
#include "support/audio_writers.h"
#include "support/game_builder.h"
#include "support/jpeg_writer.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::run_emaki_make;
using test_support::TempFolder;
using test_support::write_text;

bool mentions(const test_support::ProgramRun& run, const std::string& text) {
  return run.all_text().find(text) != std::string::npos;
}

// The text with its line breaks made blanks and each run of blanks one.
std::string run_together(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  text.erase(std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }), text.end());
  return text;
}

TEST(ToolArguments, UnknownOptionsAndMissingValuesAreRefusedByEveryCommand) {
  TempFolder folder;
  const std::string out = folder.file("out");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"kit-archive", out, folder.path(), "--verison", "2"}, "unknown option '--verison'"},
      {{"kit-archive", out, folder.path(), "--version"}, "option '--version' needs a value"},
      {{"kit-archive", out, folder.path(), "--version", "7"}, "--version takes 0 to 4, not '7'"},
      {{"stream-audio", "in.wav", out, "--loop"}, "unknown option '--loop'"},
      {{"stream-audio", "in.wav", out, "--loop-start", "x"}, "--loop-start takes a frame number, not 'x'"},
      {{"pack", "graphic", out, "--bogus"}, "unknown option '--bogus'"},
      {{"pack", "pictures", out}, "unknown kind 'pictures'"},
      {{"config", "a.cfg"}, "missing arguments"},
      {{"config", "a.cfg", out, "extra"}, "unexpected argument 'extra'"},
      {{"build", folder.path(), out, "--work"}, "option '--work' needs a value"},
      {{"build", folder.path(), out, "--source-encoding", "latin1"}, "takes shift-jis or utf-8, not 'latin1'"},
      {{"compile", folder.path(), "--text-flow-mode", "x"}, "--text-flow-mode takes a number, not 'x'"},
      {{"compile", folder.path(), "--source-encoding", "sjis"}, "takes shift-jis or utf-8, not 'sjis'"},
  };
  for (const auto& [arguments, named] : cases) {
    const test_support::ProgramRun run = run_emaki_make(arguments);
    EXPECT_EQ(run.exit_code, 2) << arguments[0] << " " << named;
    EXPECT_TRUE(mentions(run, named)) << run.all_text();
    EXPECT_TRUE(mentions(run, "usage: emaki-make " + arguments[0])) << run.all_text();
  }
  for (const char* command : {"build", "compile", "config", "pack", "kit-archive", "stream-audio"}) {
    const test_support::ProgramRun help = run_emaki_make({command, "--help"});
    EXPECT_EQ(help.exit_code, 0) << command;
    ASSERT_FALSE(help.output_lines.empty()) << command;
    EXPECT_EQ(help.output_lines[0].rfind(std::string("usage: emaki-make ") + command, 0), 0u) << command;
  }
}

// Each command's usage line names all its options: `emaki-make --help`
// lists it, `COMMAND --help` starts with it, and the README shows it.
TEST(ToolArguments, HelpAndTheReadmeShowEveryOptionOfEveryCommand) {
  std::ifstream readme_file(fs::path(EMAKI_SOURCE_DIR) / "README.md");
  const std::string readme((std::istreambuf_iterator<char>(readme_file)), std::istreambuf_iterator<char>());
  const test_support::ProgramRun overview = run_emaki_make({"--help"});
  EXPECT_EQ(overview.exit_code, 0);
  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {"build", {"--work", "--force", "--source-encoding"}},
      {"compile", {"--force", "--text-flow-mode", "--bracket-name-mode", "--config", "--source-encoding"}},
      {"config", {}},
      {"pack", {"--after"}},
      {"kit-archive", {"--version"}},
      {"stream-audio", {"--loop-start"}},
  };
  for (const auto& [command, options] : commands) {
    const test_support::ProgramRun help = run_emaki_make({command, "--help"});
    ASSERT_FALSE(help.output_lines.empty()) << command;
    const std::string usage = help.output_lines[0].substr(std::string("usage: ").size());
    EXPECT_TRUE(mentions(overview, usage)) << usage;
    EXPECT_NE(readme.find(usage + "\n"), std::string::npos) << usage;
    for (const std::string& option : options) {
      EXPECT_NE(usage.find(option), std::string::npos) << usage << " " << option;
      EXPECT_GE(help.occurrences(option), 2u) << command << ": " << option << " is not explained";
    }
  }
}

// The guide and `build --help` send authors to `config --help` for the
// entries' names: it lists every one, a line each with its kind.
TEST(ToolArguments, ConfigHelpListsEveryEntry) {
  const test_support::ProgramRun help = run_emaki_make({"config", "--help"});
  ASSERT_EQ(help.exit_code, 0);
  // The line of an entry, its blanks run together; "" when none.
  auto entry_line = [&help](std::string_view name) {
    for (const std::string& output : help.output_lines) {
      const std::string line = run_together(output);
      if (line.starts_with(" " + std::string(name) + " ")) return line;
    }
    return std::string();
  };
  for (const NumericField& field : numeric_fields()) EXPECT_NE(entry_line(field.name), "") << field.name;
  for (const TextField& field : text_fields()) EXPECT_NE(entry_line(field.name), "") << field.name;
  EXPECT_EQ(entry_line("bgm_loop_points"), " bgm_loop_points 32 x uint16");
  EXPECT_EQ(entry_line("window_title"), " window_title char[64]");
  EXPECT_EQ(entry_line("default_names"), " default_names 4 x char[16]");
  EXPECT_EQ(entry_line("face_offset_x"), " face_offset_x int8");
  EXPECT_NE(entry_line("config_items"), "");
}

// The guide's music/ row and `stream-audio --help` give the one limit the
// encoder holds to: 88200 samples a second over all channels.
TEST(ToolArguments, TheGuideAndStreamAudioHelpGiveTheEncodersRateLimit) {
  std::ifstream guide_file(fs::path(EMAKI_SOURCE_DIR) / "docs/making-a-game.md");
  // The guide's lines run together, as a reader reads them.
  const std::string guide = run_together({std::istreambuf_iterator<char>(guide_file), std::istreambuf_iterator<char>()});
  const std::string limit = "at most 88200 samples a second over all channels (44100 Hz stereo, 88200 Hz mono)";
  EXPECT_EQ(guide.find("at most 44100 Hz"), std::string::npos);
  size_t in_guide = 0;
  for (size_t at = guide.find(limit); at != std::string::npos; at = guide.find(limit, at + 1)) ++in_guide;
  EXPECT_EQ(in_guide, 2u) << "the layout's music/ row and the list of formats";
  EXPECT_TRUE(mentions(run_emaki_make({"stream-audio", "--help"}), limit));
  TempFolder folder;
  for (const auto& [rate, channels, taken] : {std::tuple{88200, 1, true}, std::tuple{44100, 2, true},
                                              std::tuple{88200, 2, false}, std::tuple{48000, 2, false}}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
    ASSERT_TRUE(test_support::write_bytes(folder.file("in.wav"), test_support::wav_file(rate, channels,
                                          test_support::sine_tone(rate, channels, 400, 440, 0.5))));
    EXPECT_EQ(run_emaki_make({"stream-audio", folder.file("in.wav"), folder.file("out")}).exit_code, taken ? 0 : 1);
  }
}

TEST(ToolArguments, ConfigSaysWhyItCannotWrite) {
  TempFolder folder;
  write_text(folder.file("game.cfg"), test_support::read_fixture("minimal-game.cfg"));
  const test_support::ProgramRun run = run_emaki_make({"config", folder.file("game.cfg"), folder.file("no/such/_CONFIG.KRU")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(mentions(run, "No such file or directory")) << run.all_text();
}

// A save layout larger than the game is written as asked, with a warning
// for each part the engine will make smaller.
TEST(ToolArguments, ConfigWarnsOfASaveLayoutLargerThanTheGame) {
  TempFolder folder;
  write_text(folder.file("game.cfg"), test_support::read_fixture("minimal-game.cfg") +
                                          "thumb_width = 8192\nthumb_height = 100\n");
  const test_support::ProgramRun run = run_emaki_make({"config", folder.file("game.cfg"), folder.file("_CONFIG.KRU")});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(mentions(run, "warning: save thumbnails of 8192 x 100 are larger than the 640 x 480 game screen"))
      << run.all_text();
  EXPECT_TRUE(fs::exists(folder.file("_CONFIG.KRU")));
}

// Names the engine's archives cannot hold, or that become one name there,
// are refused naming the files, and so is a file too large for an entry.
TEST(ToolArguments, PackersRefuseNamesTheArchivesCannotHold) {
  TempFolder folder;
  write_text(folder.file("media/\xF0\x9F\x98\x80.bin"), "a");
  const test_support::ProgramRun pack = run_emaki_make({"pack", "media", folder.file("m.kru"), folder.file("media")});
  EXPECT_EQ(pack.exit_code, 1);
  EXPECT_TRUE(mentions(pack, "no Shift-JIS form")) << pack.all_text();
  EXPECT_FALSE(fs::exists(folder.file("m.kru")));

  const test_support::ProgramRun emoji =
      run_emaki_make({"kit-archive", folder.file("k.kru"), folder.file("media")});
  EXPECT_EQ(emoji.exit_code, 1);
  EXPECT_TRUE(mentions(emoji, "no Shift-JIS form")) << emoji.all_text();

  write_text(folder.file("se/a.bin"), "1");
  write_text(folder.file("se/A.bin"), "2");
  const test_support::ProgramRun cased = run_emaki_make({"kit-archive", folder.file("se.kru"), folder.file("se")});
  EXPECT_EQ(cased.exit_code, 1);
  EXPECT_TRUE(mentions(cased, "A.bin and ")) << cased.all_text();
  EXPECT_TRUE(mentions(cased, "a.bin are one name in the archive")) << cased.all_text();
  EXPECT_FALSE(fs::exists(folder.file("se.kru")));

  // A file larger than an entry may hold (sparse: nothing large is written).
  write_text(folder.file("cv/BIG.ogg"), "");
  fs::resize_file(folder.file("cv/BIG.ogg"), kit::DXA_LARGEST_ENTRY + 1ull);
  const test_support::ProgramRun big = run_emaki_make({"kit-archive", folder.file("cv.kru"), folder.file("cv")});
  EXPECT_EQ(big.exit_code, 1);
  EXPECT_TRUE(mentions(big, "BIG.ogg: 268435457 bytes, more than the 268435456 an archive entry may hold"))
      << big.all_text();
  EXPECT_FALSE(fs::exists(folder.file("cv.kru")));
}

TEST(ToolArguments, PackRefusesJpegsTheEngineCannotShowAndScriptsWithoutRecords) {
  TempFolder folder;
  test_support::write_bytes(folder.file("good.jpg"), test_support::encode_test_jpeg(8, 8, 200, 100, 50));
  test_support::write_bytes(folder.file("cmyk.jpg"), test_support::encode_cmyk_test_jpeg(8, 8, 200, 100, 50));
  EXPECT_EQ(run_emaki_make({"pack", "jpeg", folder.file("j.kru"), folder.file("good.jpg")}).exit_code, 0);
  const test_support::ProgramRun cmyk = run_emaki_make({"pack", "jpeg", folder.file("k.kru"), folder.file("cmyk.jpg")});
  EXPECT_EQ(cmyk.exit_code, 1);
  EXPECT_TRUE(mentions(cmyk, "cmyk.jpg: the engine cannot show this JPEG")) << cmyk.all_text();

  fs::create_directories(folder.file("empty"));
  const test_support::ProgramRun scripts = run_emaki_make({"pack", "script", folder.file("s.kru"), folder.file("empty")});
  EXPECT_EQ(scripts.exit_code, 1);
  EXPECT_TRUE(mentions(scripts, "no compiled script")) << scripts.all_text();
}

TEST(ToolArguments, StreamAudioSaysWhatItCannotTake) {
  TempFolder folder;
  const std::vector<int16_t> tone = test_support::sine_tone(8000, 1, 800, 440, 0.5);
  test_support::write_bytes(folder.file("tone.wav"), test_support::wav_file(8000, 1, tone));
  const std::string out = folder.file("out.wady");
  const auto encode = [&](std::vector<std::string> extra, const std::string& in) {
    std::vector<std::string> arguments = {"stream-audio", in, out};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_emaki_make(arguments);
  };
  EXPECT_EQ(encode({"--loop-start", "799"}, folder.file("tone.wav")).exit_code, 0);
  const test_support::ProgramRun past = encode({"--loop-start", "800"}, folder.file("tone.wav"));
  EXPECT_EQ(past.exit_code, 1);
  EXPECT_TRUE(mentions(past, "the loop start 800 is past the end (800 frames)")) << past.all_text();
  const test_support::ProgramRun missing = encode({}, folder.file("none.wav"));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_TRUE(mentions(missing, "none.wav: cannot open")) << missing.all_text();
}

// A WAVE header with a chosen format tag, rate and channel count; an
// extensible header carries the PCM sub-format.
std::vector<uint8_t> wave_with(uint16_t tag, uint32_t rate, uint16_t channels) {
  std::vector<uint8_t> file = test_support::wav_file(8000, 1, {1, 2, 3, 4});
  write_le16(&file[20], tag);
  write_le16(&file[22], channels);
  write_le32(&file[24], rate);
  if (tag != 0xFFFE) return file;
  // The extensible format chunk is 40 bytes: 24 more after the plain 16.
  std::vector<uint8_t> extension(24, 0);
  extension[0] = 22;  // cbSize
  extension[8] = 1;   // the sub-format GUID begins with the PCM tag
  file.insert(file.begin() + 36, extension.begin(), extension.end());
  write_le32(&file[16], 40);
  write_le32(&file[4], uint32_t(file.size() - 8));
  return file;
}

TEST(StreamAudioReading, TakesExtensiblePcmAndRefusesBadRatesByName) {
  struct Case {
    uint16_t tag;
    uint32_t rate;
    uint16_t channels;
    const char* error;  // empty: taken, and encodable
  };
  const Case cases[] = {
      {1, 8000, 1, ""},
      {0xFFFE, 8000, 1, ""},
      {1, 0, 1, "a sample rate of 0 Hz is not a rate"},
      {1, 0xFFFFFFFF, 1, "a sample rate of 4294967295 Hz is not a rate"},
      {1, 8000, 3, "only mono or stereo audio is taken"},
      {3, 8000, 1, "only 16-bit PCM is taken"},
  };
  for (const Case& c : cases) {
    authoring::PcmAudio audio;
    std::string error;
    const bool taken = authoring::parse_wav(wave_with(c.tag, c.rate, c.channels), audio, error);
    EXPECT_EQ(taken, std::string(c.error).empty()) << c.tag << " " << c.rate << " " << error;
    if (!taken) {
      EXPECT_EQ(error, c.error);
    }
  }
  // 48 kHz mono passes and 48 kHz stereo does not: the limit is samples a
  // second over all channels, and the message says so.
  std::string error;
  EXPECT_FALSE(authoring::encode_stream_audio({48000, 1, std::vector<int16_t>(100)}, 0, error).empty()) << error;
  EXPECT_TRUE(authoring::encode_stream_audio({48000, 2, std::vector<int16_t>(200)}, 0, error).empty());
  EXPECT_NE(error.find("at most 88200 samples a second over all channels"), std::string::npos) << error;
  EXPECT_NE(error.find("this audio has 96000"), std::string::npos) << error;
}

// A file cut inside a chunk is refused naming that chunk and how much of it
// is there, not as a file without its chunks.
TEST(StreamAudioReading, NamesAChunkCutShort) {
  const std::vector<uint8_t> whole = test_support::wav_file(8000, 1, {1, 2, 3, 4});  // 44 + 8 bytes
  const struct {
    size_t size;
    const char* error;
  } cases[] = {
      {50, "the data chunk is cut short: 6 of its 8 bytes are in the file"},
      {44, "the data chunk is cut short: 0 of its 8 bytes are in the file"},
      {30, "the fmt chunk is cut short: 10 of its 16 bytes are in the file"},
      {40, "no format and data chunks"},
  };
  for (const auto& c : cases) {
    authoring::PcmAudio audio;
    std::string error;
    EXPECT_FALSE(authoring::parse_wav({whole.begin(), whole.begin() + static_cast<long>(c.size)}, audio, error));
    EXPECT_EQ(error, c.error) << c.size;
  }
}

// Integer signals rebuilt the same anywhere; the encoded bytes of each are
// pinned by their FNV-1a hash, so a faster encoder must write exactly what
// the first one did.
TEST(StreamAudioEncoding, EncodedBytesArePinned) {
  const auto noisy = [](int i, int channel) {
    const int64_t k = int64_t(i) * 2 + channel;
    return int((int64_t(i) * 37 + channel * 5000) % 20000) - 10000 + int(k * k * 13 % 2001) - 1000;
  };
  const auto steep = [](int i, int channel) {
    const int p = i * (3 + channel) % 40;
    const int triangle = (p < 20 ? p : 40 - p) * 1500 - 20 * 1500 / 2;
    return triangle + int((int64_t(i) * i * 7 + channel) % 61) - 30;
  };
  struct Pin {
    int (*sample)(int, int);
    uint64_t hash;
    int scale;
  };
  const Pin pins[] = {{+noisy, 0xd414b06e57d05ce2ull, 3}, {+steep, 0x4e40dba02ed3101eull, 15}};
  for (const Pin& pin : pins) {
    authoring::PcmAudio audio{44100, 2, std::vector<int16_t>(44100 * 2)};
    for (int i = 0; i < 44100; ++i)
      for (int channel = 0; channel < 2; ++channel)
        audio.samples[size_t(i) * 2 + channel] = static_cast<int16_t>(std::clamp(pin.sample(i, channel), -32768, 32767));
    std::string error;
    const std::vector<uint8_t> encoded = authoring::encode_stream_audio(audio, 1000, error);
    ASSERT_EQ(encoded.size(), 48u + 88200u) << error;
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t byte : encoded) hash = (hash ^ byte) * 0x100000001b3ull;
    EXPECT_EQ(encoded[5], pin.scale);
    EXPECT_EQ(hash, pin.hash);
  }
}

}  // namespace
