// emaki-make build: a game folder from the conventional source layout, its
// records in the work folder, a second run building only what changed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "formats/kit_archive.h"
#include "support/audio_writers.h"
#include "support/jpeg_writer.h"
#include "support/game_builder.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramRun;
using test_support::run_emaki_make;
using test_support::TempFolder;
using test_support::write_text;

// Collects the bare names of the entries directly inside a folder, without going into subfolders,
// so tests can compare a folder's contents as a set whatever order the listing comes in.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A short Ogg Vorbis sound.
std::vector<uint8_t> chime() { return test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 80, 880, 0.5)); }

// Each test gets fresh source, game and work folders. SetUp writes a minimal game: two scripts, a
// patch script, one PNG picture, one WAV music track with its loop file and one Ogg effect, so a
// first build has six targets to make.
class BuildCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path src = sources.path();
    write_text(src / "game.cfg", test_support::read_fixture("minimal-game.cfg"));
    // The first script plays music 1 and jumps to next, which shows SKY; the patch folder holds
    // its own next.S.
    write_text(src / "scripts/_start.S", "@MUSIC 1\r\n>花子\r\nこんにちは。\r\n@JMP next\r\n");
    write_text(src / "scripts/next.S", "@BG SKY\r\n@STOP\r\n");
    write_text(src / "patch/next.S", "@STOP\r\n");
    fs::create_directories(src / "pictures");
    fs::create_directories(src / "music");
    // The copy gives a real PNG. Cases below that have no bytes of their own copy this picture
    // into the wrong place.
    fs::copy_file(fs::path(EMAKI_SOURCE_DIR) / "demo/pictures/SKY.png", src / "pictures/SKY.png");
    test_support::write_bytes((src / "music/M01.wav").string(),
                              test_support::wav_file(8000, 1, test_support::sine_tone(8000, 1, 800, 440, 0.5)));
    // A loop start that reads as a number. EveryFailureNamesItsFile replaces it with text to make
    // the music archive fail.
    write_text(src / "music/M01.loop", "400\n");
    fs::create_directories(src / "se");
    test_support::write_bytes((src / "se/CHIME.ogg").string(), chime());
  }

  // Passes --work explicitly so the compiled records go to the work folder; extra arguments are
  // appended after it. RecordsGoToSourceDotBuildWithoutWork calls the program directly to leave
  // --work off.
  ProgramRun build(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"build", sources.path(), game.path(), "--work", work.path()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_emaki_make(arguments);
  }

  TempFolder sources, game, work;
};

TEST_F(BuildCommand, BuildsWhatIsPresentAndOnlyWhatChangedAfter) {
  // Taken before the first build so that anything the build writes among the sources, such as a
  // compiled .CMP beside its script, shows up as a difference.
  const std::set<std::string> source_names = names_in(sources.path());
  const ProgramRun first = build();
  ASSERT_EQ(first.exit_code, 0) << first.all_text();
  // One output per source kind present: the config plus the script, patch, graphic, music and
  // effect archives. There is no voice archive because SetUp makes no cv/ folder.
  EXPECT_EQ(names_in(game.path()), (std::set<std::string>{"_CONFIG.KRU", "kr_scr.kru", "kr_apnd1.kru", "kr_gra.kru",
                                                          "kr_bgm.kru", "kr_se.kru"}));
  EXPECT_EQ(names_in(sources.path()), source_names) << "nothing is written beside the sources";
  EXPECT_FALSE(fs::exists(fs::path(sources.path()) / "scripts/_start.CMP"));

  // Nothing has changed since the first build, so all six targets count as up to date and none is
  // built.
  const ProgramRun again = build();
  ASSERT_EQ(again.exit_code, 0) << again.all_text();
  EXPECT_NE(again.all_text().find("built 0, up to date 6, failed 0"), std::string::npos) << again.all_text();

  // A changed script rebuilds the script archive alone.
  const auto before = fs::last_write_time(game.file("kr_gra.kru"));
  // Only a script changes. The graphic archive's write time must stay the same, and the summary
  // must show one target built and five up to date.
  write_text(fs::path(sources.path()) / "scripts/next.S", "@BG SKY\r\n@SLEEP 10\r\n@STOP\r\n");
  const ProgramRun changed = build();
  ASSERT_EQ(changed.exit_code, 0) << changed.all_text();
  EXPECT_NE(changed.all_text().find("built 1, up to date 5, failed 0"), std::string::npos) << changed.all_text();
  EXPECT_EQ(fs::last_write_time(game.file("kr_gra.kru")), before);
}

// Two failures land in two different archives: an unknown command in a new script, and a loop file
// whose start is not a number. The run exits 1, and the summary lists both failed archives in that
// order.
TEST_F(BuildCommand, EveryFailureNamesItsFile) {
  write_text(fs::path(sources.path()) / "scripts/bad.S", "@FOO\r\n");
  write_text(fs::path(sources.path()) / "music/M01.loop", "soon\n");
  const ProgramRun run = build();
  EXPECT_EQ(run.exit_code, 1);
  const std::string text = run.all_text();
  EXPECT_NE(text.find("bad.S:1: error: Syntax: FOO"), std::string::npos) << text;
  EXPECT_NE(text.find("M01.loop: the loop start must be a frame number"), std::string::npos) << text;
  EXPECT_NE(text.find("failed 2: kr_scr.kru, kr_bgm.kru\n"), std::string::npos) << text;
  // This is the first build in a fresh game folder, so the missing file shows that a failed
  // archive is not written at all.
  EXPECT_FALSE(fs::exists(game.file("kr_scr.kru")));
}

// A game.cfg error reads as the compiler's do, and the summary names the
// file the game cannot start without.
TEST_F(BuildCommand, AConfigurationErrorIsNamedAsAnErrorAndInTheSummary) {
  // The second entry misspells font_size. The error carries the game.cfg line number in the
  // compiler's file:line: error: form, while the other five targets still build.
  write_text(fs::path(sources.path()) / "game.cfg", "screen_size_code = 1\nfont_sise = 16\n");
  const ProgramRun run = build();
  EXPECT_EQ(run.exit_code, 1);
  const std::string text = run.all_text();
  EXPECT_NE(text.find("game.cfg:2: error: unknown entry 'font_sise'"), std::string::npos) << text;
  EXPECT_NE(text.find("built 5, up to date 0, failed 1: _CONFIG.KRU\n"), std::string::npos) << text;
}

// A game folder made inside the source folder is the build's own output,
// passed over as the work folder is.
TEST_F(BuildCommand, AGameFolderInsideTheSourcesIsNotWarnedOf) {
  // The game folder sits inside the sources. On the second run the first run's output lies among
  // the sources, and it must still draw no warning.
  const fs::path inside = fs::path(sources.path()) / "game";
  // Two runs: on the first the folder does not exist yet, on the second it already holds a built
  // game.
  for (int run = 0; run < 2; ++run) {
    const ProgramRun built = run_emaki_make({"build", sources.path(), inside.string(), "--work", work.path()});
    ASSERT_EQ(built.exit_code, 0) << built.all_text();
    EXPECT_EQ(built.all_text().find("warning"), std::string::npos) << built.all_text();
  }
}

// A voice or effect larger than an archive entry may hold (the engine would
// refuse it as damaged) fails its archive, named; the sparse file costs no disk.
TEST_F(BuildCommand, VoicesAndEffectsTooLargeForAnEntryAreRefused) {
  // Each file starts as a real Ogg and is then grown to one byte past kit::DXA_LARGEST_ENTRY. The
  // expected message shows that limit as 268435456, which makes the file 268435457 bytes.
  for (const char* name : {"cv/A001.ogg", "se/BIG.ogg"}) {
    const fs::path big = fs::path(sources.path()) / name;
    fs::create_directories(big.parent_path());
    test_support::write_bytes(big.string(), chime());
    fs::resize_file(big, kit::DXA_LARGEST_ENTRY + 1ull);
  }
  const ProgramRun run = build();
  EXPECT_EQ(run.exit_code, 1);
  const std::string text = run.all_text();
  for (const char* name : {"A001.ogg: 268435457 bytes, more than the 268435456", "BIG.ogg: 268435457 bytes"})
    EXPECT_NE(text.find(name), std::string::npos) << text;
  // The two failures are the voice and effect archives, and neither file is written.
  EXPECT_NE(text.find("failed 2"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(game.file("kr_cv.kru")));
  EXPECT_FALSE(fs::exists(game.file("kr_se.kru")));
}

// Without --work, records go to a .build folder inside the sources, where the first script's
// record is _start.CMP. This contrasts with the first test, where no record appears among the
// sources.
TEST_F(BuildCommand, RecordsGoToSourceDotBuildWithoutWork) {
  const ProgramRun run = run_emaki_make({"build", sources.path(), game.path()});
  ASSERT_EQ(run.exit_code, 0) << run.all_text();
  EXPECT_TRUE(fs::exists(fs::path(sources.path()) / ".build/scripts/_start.CMP"));
}

// Checks two levels: first the first script is missing, then the scripts/ folder itself is gone.
// Each run fails with its own message.
TEST_F(BuildCommand, SourcesWithoutTheFirstScriptAreNoGame) {
  const fs::path src = sources.path();
  fs::remove(src / "scripts/_start.S");
  const ProgramRun no_start = build();
  EXPECT_EQ(no_start.exit_code, 1);
  EXPECT_NE(no_start.all_text().find("scripts/_start.S is missing"), std::string::npos) << no_start.all_text();

  fs::remove_all(src / "scripts");
  const ProgramRun no_scripts = build();
  EXPECT_EQ(no_scripts.exit_code, 1);
  EXPECT_NE(no_scripts.all_text().find("has no scripts/ folder"), std::string::npos) << no_scripts.all_text();
  // Checked after both failing runs: neither wrote anything into the fresh game folder.
  EXPECT_TRUE(names_in(game.path()).empty());
}

TEST_F(BuildCommand, RemovesWhatItMadeEarlierAndNoLongerMakes) {
  ASSERT_EQ(build().exit_code, 0);
  // A voice archive that the build never made, since the sources have no cv/. It must be left
  // where it is.
  write_text(game.file("kr_cv.kru"), "put here by hand");
  // With se/ and patch/ gone, the build no longer makes kr_se.kru or kr_apnd1.kru, so it removes
  // both.
  fs::remove_all(fs::path(sources.path()) / "se");
  fs::remove_all(fs::path(sources.path()) / "patch");
  const ProgramRun run = build();
  ASSERT_EQ(run.exit_code, 0) << run.all_text();
  // The removal is reported with the archive's full path.
  EXPECT_NE(run.all_text().find("removed " + game.file("kr_se.kru")), std::string::npos) << run.all_text();
  EXPECT_EQ(names_in(game.path()),
            (std::set<std::string>{"_CONFIG.KRU", "kr_scr.kru", "kr_gra.kru", "kr_bgm.kru", "kr_cv.kru"}));
  // A third build counts four targets up to date: config, scripts, pictures and music. The
  // hand-placed voice archive is not counted.
  EXPECT_NE(build().all_text().find("built 0, up to date 4, failed 0"), std::string::npos);
}

// Each misplaced file holds only "x". Because it is passed over and never read, the build still
// exits 0. Each warning names the file's full path and then the reason it was passed over.
TEST_F(BuildCommand, NamesEveryFileItPassesOverAndWhereItBelongs) {
  const fs::path src = sources.path();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"music/BGM01.ogg", ".ogg files belong in ogg/"},
      {"pictures/DUSK.jpg", ".jpg files belong in jpeg/"},
      {"jpeg/SKY.png", ".png files belong in pictures/"},
      {"pictures/old/SKY.png", "the build takes no subfolders of pictures/"},
      {"scripts/notes.txt", "a .txt file has no place"},
      {"music/M02.loop", "there is no M02.wav"},
  };
  // Only the file paths are needed here; the expected reasons are checked after the build.
  for (const auto& [file, _] : cases) write_text(src / file, "x");
  const ProgramRun run = build();
  ASSERT_EQ(run.exit_code, 0) << run.all_text();
  for (const auto& [file, why] : cases)
    EXPECT_NE(run.all_text().find((src / file).string() + ": warning: "), std::string::npos) << file << run.all_text();
  for (const auto& [file, why] : cases) EXPECT_NE(run.all_text().find(why), std::string::npos) << why;
}

// The engine opens voices and effects as NAME.ogg: any other file could
// never play.
TEST_F(BuildCommand, AVoiceOrEffectThatIsNotOggFailsNamingIt) {
  // One file at a time, removed after its run, so each failure comes from that file alone.
  for (const char* file : {"se/DING.wav", "cv/V001.mp3"}) {
    const fs::path path = fs::path(sources.path()) / file;
    write_text(path, "x");
    const ProgramRun run = build();
    EXPECT_EQ(run.exit_code, 1) << file;
    EXPECT_NE(run.all_text().find(path.string() + ": "), std::string::npos) << run.all_text();
    EXPECT_NE(run.all_text().find("must be Ogg Vorbis files"), std::string::npos) << run.all_text();
    fs::remove(path);
  }
}

// The build checks what it packs, all of it: every bad file of the run is
// named with what it holds, every folder or file at the top that it does not
// read is named with where its files belong, and the run fails at its end.
TEST_F(BuildCommand, NamesEveryBadFileOfTheRunAndWhatItHolds) {
  const fs::path src = sources.path();
  const std::vector<uint8_t> wav = test_support::wav_file(8000, 1, test_support::sine_tone(8000, 1, 80, 440, 0.5));
  const std::vector<uint8_t> jpeg = test_support::encode_test_jpeg(8, 8, 200, 100, 50);
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    // Appended to the source folder's path, so each expected message starts with the full path.
    std::string message;  // after "SRC/"
  };
  // Misplaced folders and files at the top only draw warnings. Files with the wrong contents
  // inside se/, cv/, ogg/ and pictures/ fail their archives.
  const Case cases[] = {
      {"picture/ROOM.png", {}, "picture: warning: not read by the build: .png files belong in pictures/"},
      {"Scripts/a.S", text, "Scripts: warning: not read by the build: the build reads scripts/, in lower case"},
      {"bgm/BGM01.ogg", chime(), "bgm: warning: not read by the build: .ogg files belong in ogg/, cv/ or se/"},
      {"start.S", text, "start.S: warning: not read by the build: .S files belong in scripts/ or patch/"},
      {"notes.txt", text, "notes.txt: warning: not read by the build: the build reads game.cfg and the folders"},
      {"se/DING.ogg", wav, "se/DING.ogg: a WAV file named .ogg: the engine plays only Ogg Vorbis here"},
      {"se/sub/TEXT.ogg", text, "se/sub/TEXT.ogg: not Ogg Vorbis (text)"},
      {"cv/V001.ogg", wav, "cv/V001.ogg: a WAV file named .ogg"},
      {"ogg/BGM01.ogg", wav, "ogg/BGM01.ogg: a WAV file named .ogg"},
      {"pictures/PHOTO.png", jpeg, "pictures/PHOTO.png: a JPEG file named .png"},
      {"pictures/NOTE.png", text, "pictures/NOTE.png: not a picture (text)"},
  };
  for (const Case& c : cases) {
    fs::create_directories((src / c.file).parent_path());
    // Empty bytes mean a copy of the real SKY.png, so picture/ROOM.png is a good picture in a
    // misnamed folder.
    if (c.bytes.empty())
      fs::copy_file(src / "pictures/SKY.png", src / c.file);
    else
      test_support::write_bytes((src / c.file).string(), c.bytes);
  }
  const ProgramRun run = build();
  EXPECT_EQ(run.exit_code, 1);
  for (const Case& c : cases)
    EXPECT_NE(run.all_text().find((src / c.message).string()), std::string::npos) << c.message << "\n" << run.all_text();
  // Every bad file is described by what it holds, never by a bare read error.
  EXPECT_EQ(run.all_text().find("Read Error"), std::string::npos) << run.all_text();
  EXPECT_NE(run.all_text().find("failed 4"), std::string::npos) << run.all_text();  // gra, ogm, cv, se
  // Failures are per archive: the script archive, whose sources are fine, is still written.
  // Scripts/a.S and start.S are not read, so they do not affect it.
  EXPECT_TRUE(fs::exists(game.file("kr_scr.kru")));
}

// The engine does not start without a game size: a screen_size_code that
// keeps game_width and game_height needs both.
TEST_F(BuildCommand, AGameWithoutASizeIsAnErrorOfConfigAndBuild) {
  // screen_size_code 9 takes both sizes from the file, but only game_width is given. game_height
  // stays 0, outside 1 to 8192, so the config target fails.
  write_text(fs::path(sources.path()) / "game.cfg", "screen_size_code = 9\ngame_width = 800\n");
  const ProgramRun run = build();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.all_text().find("game.cfg: error: screen_size_code 9 takes the game size from game_width and game_height, and "
                                "game_height is 0: give it 1 to 8192"),
            std::string::npos)
      << run.all_text();
  // Since the config target failed, _CONFIG.KRU is not written.
  EXPECT_FALSE(fs::exists(game.file("_CONFIG.KRU")));
  // The standalone config command, given the game.cfg path and an output path, must report the
  // same height error.
  const ProgramRun config = run_emaki_make(
      {"config", (fs::path(sources.path()) / "game.cfg").string(), game.file("_CONFIG.KRU")});
  EXPECT_EQ(config.exit_code, 1);
  EXPECT_NE(config.all_text().find("game_height is 0"), std::string::npos) << config.all_text();
}

// Sounds the engine plays in part or not at all are packed with a warning:
// more streams than real sounds hold, or chained streams that change their
// channel count.
TEST_F(BuildCommand, OggChainsPlayedAsTheirFirstStreamAreWarnedOf) {
  // Makes a short Ogg tone with the given channel count. These tones serve as the streams of the
  // chains below.
  const auto tone = [](int channels) {
    return test_support::ogg_file(8000, channels, test_support::sine_tone(8000, channels, 80, 440, 0.5));
  };
  const fs::path src = sources.path();
  fs::remove(src / "se/CHIME.ogg");
  // With a count of 16 the file holds 17 streams, one more than 16, and draws a warning. A count
  // of 15 gives 16 streams and passes without one. MIXED.ogg joins a mono stream to a stereo one.
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* warning;
  } cases[] = {
      {"cv/MANY.ogg", test_support::ogg_chain(tone(1), tone(1), 16), "17 streams (more than 16) one after another"},
      {"se/MIXED.ogg", test_support::ogg_chain(tone(1), tone(2), 1), "change their channel count"},
      {"ogg/BGM01.ogg", test_support::ogg_side_by_side(tone(2), 16), "17 streams (more than 16) side by side"},
      {"cv/FEW.ogg", test_support::ogg_chain(tone(1), tone(1), 15), nullptr},
  };
  for (const auto& c : cases) {
    fs::create_directories((src / c.file).parent_path());
    test_support::write_bytes((src / c.file).string(), c.bytes);
  }
  const ProgramRun run = build();
  // These problems are only warned of: the sounds are packed and the build succeeds.
  ASSERT_EQ(run.exit_code, 0) << run.all_text();
  for (const auto& c : cases) {
    // A warning is detected by the file's full path followed by ": warning: ". FEW.ogg must have
    // none.
    const bool warned = run.all_text().find((src / c.file).string() + ": warning: ") != std::string::npos;
    EXPECT_EQ(warned, c.warning != nullptr) << c.file << run.all_text();
    if (c.warning) {
      EXPECT_NE(run.all_text().find(c.warning), std::string::npos) << c.warning;
    }
  }
}

}  // namespace
