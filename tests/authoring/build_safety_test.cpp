// A build never ships a damaged entry and never leaves a half-built game:
// kept entries are checked before they are used, archives go into the game
// folder in an order that keeps it playable wherever the build is stopped,
// a stopped build's temporary archives are removed, hard-linked copies of
// the game keep their archives, a failed write names the system's reason
// and a failed update leaves its archive as it was, and one build of a game
// runs at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/build_command.h"
#include "authoring/built_games.h"
#include "authoring/entry_cache.h"
#include "authoring/kit_archive_writer.h"
#include "authoring/picture_encoder.h"
#include "support/audio_writers.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;
using built_games::colour_of;
using built_games::colour_shown;
using built_games::write_picture;
using test_support::read_bytes;
using test_support::TempFolder;
using test_support::write_text;

// The colour of picture Pn of a game's sources.
uint32_t colour_of_picture(int n) { return colour_of(40, 80, uint8_t(20 * n)); }

// A game of pictures P0 to P(count - 1), its first script showing P1.
void write_game_sources(const fs::path& src, int pictures) {
  write_text(src / "game.cfg", test_support::read_fixture("minimal-game.cfg"));
  write_text(src / "scripts/_start.S", "@BG P1,0\r\n@CLICK\r\n");
  fs::create_directories(src / "pictures");
  for (int n = 0; n < pictures; ++n)
    write_picture(src / "pictures" / ("P" + std::to_string(n) + ".png"), 40, 80, uint8_t(20 * n));
}

// The names of the game folder's temporary files: those a build writes
// beside an output before renaming it into place.
std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& file : fs::directory_iterator(folder)) {
    const std::string name = file.path().filename().string();
    if (name.ends_with(".part") || name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

std::map<std::string, std::vector<uint8_t>> files_of(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& file : fs::directory_iterator(folder))
    files[file.path().filename().string()] = read_bytes(file.path().string());
  return files;
}

class BuildSafety : public ::testing::Test {
 protected:
  static constexpr int PICTURES = 12;
  void SetUp() override { write_game_sources(sources.path(), PICTURES); }

  authoring::BuildRequest request(bool force = false) const {
    return {sources.path(), game.path(), work.path(), force};
  }
  bool build(bool force = false) const { return authoring::build_game(request(force)); }
  fs::path picture(int n) const { return fs::path(sources.path()) / "pictures" / ("P" + std::to_string(n) + ".png"); }

  TempFolder sources, game, work;
};

// A kept entry damaged in the work folder (cut short, emptied, one byte
// changed) is never packed: it is made again from its picture, by a forced
// build and by one that packs the family anew (a picture added or removed).
TEST_F(BuildSafety, ADamagedKeptEntryIsMadeAgainFromItsPicture) {
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> damages = {
      {"cut short", [](const fs::path& kept) { fs::resize_file(kept, fs::file_size(kept) / 2); }},
      {"emptied", [](const fs::path& kept) { fs::resize_file(kept, 0); }},
      {"one byte changed",
       [](const fs::path& kept) {
         std::vector<uint8_t> bytes = read_bytes(kept.string());
         ASSERT_FALSE(bytes.empty()) << "a damaged entry was kept";
         bytes[bytes.size() / 3] ^= 0x55;
         test_support::write_bytes(kept.parent_path().string(), kept.filename().string(), bytes);
       }},
  };
  const fs::path kept = fs::path(work.path()) / "entries" / "pictures" /
                        (authoring::content_key(read_bytes(picture(1).string())) + "." +
                         authoring::PICTURE_ENCODER_VERSION);
  for (const auto& [damage, make_damage] : damages) {
    for (const bool forced : {true, false}) {
      SCOPED_TRACE(std::string(damage) + (forced ? ", forced" : ", packed anew"));
      ASSERT_TRUE(build());
      ASSERT_TRUE(fs::exists(kept));
      make_damage(kept);
      if (!forced && fs::exists(picture(PICTURES - 1)))
        fs::remove(picture(PICTURES - 1));
      else if (!forced)
        write_picture(picture(PICTURES - 1), 1, 1, 1);
      ASSERT_TRUE(build(forced));
      EXPECT_EQ(colour_shown(game.path()), colour_of_picture(1));
    }
  }
}

// Whatever damage a kept entry's file takes (cut to any length, any one
// byte changed, a byte added), the entry is not found: only its bytes as
// they were kept are ever used.
TEST(EntryCacheSeal, EveryDamagedEntryFileIsRefused) {
  const TempFolder folder;
  const authoring::EntryCache cache(fs::path(folder.path()) / "entries", "test1");
  std::vector<uint8_t> entry(40);
  for (size_t i = 0; i < entry.size(); ++i) entry[i] = uint8_t(i * 37 + 5);
  const std::string key = authoring::content_key(entry);
  cache.keep(key, entry);
  ASSERT_TRUE(cache.find(key) == entry);
  const fs::path kept = fs::path(folder.path()) / "entries" / (key + ".test1");
  const std::vector<uint8_t> whole = read_bytes(kept.string());
  const auto refused = [&](const std::vector<uint8_t>& damaged) {
    test_support::write_bytes(kept.parent_path().string(), kept.filename().string(), damaged);
    return !cache.find(key).has_value();
  };
  for (size_t size = 0; size < whole.size(); ++size)
    EXPECT_TRUE(refused({whole.begin(), whole.begin() + std::ptrdiff_t(size)})) << "cut to " << size;
  for (size_t at = 0; at < whole.size(); ++at) {
    std::vector<uint8_t> changed = whole;
    changed[at] ^= 0x01;
    EXPECT_TRUE(refused(changed)) << "byte " << at << " changed";
  }
  std::vector<uint8_t> longer = whole;
  longer.push_back(0);
  EXPECT_TRUE(refused(longer)) << "a byte added";
  // Nor does a forced build's cache trust the whole file.
  test_support::write_bytes(kept.parent_path().string(), kept.filename().string(), whole);
  EXPECT_TRUE(cache.find(key) == entry);
  EXPECT_FALSE(authoring::EntryCache(fs::path(folder.path()) / "entries", "test1", false).find(key).has_value());
}

// A copy of the game made with hard links (cp -al GAME release) shares the
// archives' files: a rebuild writes a changed archive anew in place of
// updating it, so the copy keeps the game it was.
TEST_F(BuildSafety, AHardLinkedCopyOfTheGameKeepsItsArchives) {
  built_games::settle_files(fs::path(sources.path()) / "pictures");
  ASSERT_TRUE(build());
  const TempFolder release;
  for (const auto& file : fs::directory_iterator(game.path()))
    fs::create_hard_link(file.path(), fs::path(release.path()) / file.path().filename());
  const auto released = files_of(release.path());
  write_picture(picture(1), 200, 10, 20);
  ASSERT_TRUE(build());
  EXPECT_EQ(colour_shown(game.path()), colour_of(200, 10, 20));
  EXPECT_TRUE(files_of(release.path()) == released) << "the copy's archives changed";
  EXPECT_EQ(colour_shown(release.path()), colour_of_picture(1));
}

// Runs work in a child process whose files may not grow past limit bytes,
// as on a full disk (a write past it fails with EFBIG); what the work said
// on stderr. succeeded: whether the work returned true.
std::string run_with_file_limit(const std::function<bool()>& work, rlim_t limit, bool& succeeded) {
  const TempFolder capture;
  const std::string said = capture.file("stderr.txt");
  const pid_t child = fork();
  if (child == 0) {
    const rlimit file_limit{limit, limit};
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &file_limit) != 0 || !std::freopen(said.c_str(), "w", stderr)) _exit(3);
    const bool done = work();
    std::fflush(nullptr);
    _exit(done ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const std::vector<uint8_t> text = read_bytes(said);
  return std::string(text.begin(), text.end());
}

std::string build_with_file_limit(const authoring::BuildRequest& request, rlim_t limit, bool& built) {
  return run_with_file_limit([&] { return authoring::build_game(request); }, limit, built);
}

// Three pictures changed into larger ones, room on the disk for one and a
// half: the update in place fails after the first, and the archive is put
// back as it was; writing the archive anew fails too, naming the system's
// reason.
TEST_F(BuildSafety, AFailedWriteNamesWhyAndAFailedUpdateLeavesTheArchiveAsItWas) {
  built_games::settle_files(fs::path(sources.path()) / "pictures");
  ASSERT_TRUE(build());
  const std::string archive = game.file("kr_gra.kru");
  const std::vector<uint8_t> before = read_bytes(archive);
  for (int n : {2, 3, 4}) write_picture(picture(n), 1, 2, uint8_t(n), 120);
  authoring::PixelImage larger;
  std::string error;
  ASSERT_TRUE(authoring::read_png_file(picture(3).string(), larger, error)) << error;
  const size_t larger_entry = authoring::encode_picture_smallest(larger).size();
  ASSERT_GT(larger_entry, before.size() / PICTURES * 2) << "written anew, the archive grows past the room too";
  bool built = true;
  const std::string said = build_with_file_limit(request(), before.size() + larger_entry * 3 / 2, built);
  EXPECT_FALSE(built);
  EXPECT_NE(said.find("kr_gra.kru: cannot be written: " + std::string(std::strerror(EFBIG))), std::string::npos)
      << said;
  EXPECT_TRUE(read_bytes(archive) == before) << "the archive changed";
  EXPECT_TRUE(temporaries_in(game.path()).empty());
  EXPECT_EQ(colour_shown(game.path()), colour_of_picture(1));
}

// However many entries an update replaced before it stopped, across the
// archives of a family, putting them back leaves every archive as it was.
TEST(ArchiveUpdaterRestore, EveryArchiveIsAsItWasAfterAnyNumberOfReplacements) {
  const TempFolder folder;
  const std::vector<std::string> paths = {folder.file("a.kru"), folder.file("a2.kru")};
  constexpr size_t PER_ARCHIVE = 4;
  for (size_t archive = 0; archive < paths.size(); ++archive) {
    std::vector<authoring::PackEntry> entries(PER_ARCHIVE);
    for (size_t i = 0; i < PER_ARCHIVE; ++i) {
      entries[i].name = "E" + std::to_string(archive * PER_ARCHIVE + i);
      entries[i].data.assign(10, uint8_t(archive * PER_ARCHIVE + i));
    }
    std::string error;
    ASSERT_TRUE(authoring::write_archive(paths[archive], authoring::PackKind::Jpeg, entries, 0, error)) << error;
  }
  const std::vector<uint8_t> first = read_bytes(paths[0]), second = read_bytes(paths[1]);
  for (size_t replaced = 0; replaced <= 2 * PER_ARCHIVE; ++replaced) {
    SCOPED_TRACE(std::to_string(replaced) + " replaced");
    authoring::ArchiveUpdater updater(paths, authoring::ARCHIVE_LIMIT);
    std::vector<std::string> names;
    ASSERT_TRUE(updater.open(names));
    for (size_t entry = 0; entry < replaced; ++entry)
      ASSERT_TRUE(updater.replace(entry, std::vector<uint8_t>(200, uint8_t(0xA0 + entry))));
    updater.restore();
    EXPECT_TRUE(read_bytes(paths[0]) == first);
    EXPECT_TRUE(read_bytes(paths[1]) == second);
  }
}

// The voice and effect archives are written whole: one that does not fit
// names the system's reason, and the archive before it stays.
TEST_F(BuildSafety, AKitArchiveThatCannotBeWrittenNamesWhyAndKeepsTheOldOne) {
  const TempFolder voices;
  ASSERT_TRUE(test_support::write_bytes(voices.file("V1.ogg"), test_support::ogg_file(22050, 1, {})));
  const std::string archive = game.file("kr_cv.kru");
  ASSERT_TRUE(authoring::write_kit_archive_folder(archive, voices.path(), 4));
  const std::vector<uint8_t> before = read_bytes(archive);
  ASSERT_TRUE(test_support::write_bytes(
      voices.file("V2.ogg"), test_support::ogg_file(22050, 1, test_support::sine_tone(22050, 1, 22050, 440, 0.5))));
  bool written = true;
  const std::string said = run_with_file_limit(
      [&] { return authoring::write_kit_archive_folder(archive, voices.path(), 4); }, before.size() + 64, written);
  EXPECT_FALSE(written);
  EXPECT_NE(said.find("kr_cv.kru: cannot be written: " + std::string(std::strerror(EFBIG))), std::string::npos)
      << said;
  EXPECT_TRUE(read_bytes(archive) == before) << "the archive changed";
  EXPECT_TRUE(temporaries_in(game.path()).empty());
}

// The count of files made and renamed into the folder, read from an
// inotify descriptor watching it, as many as are there now.
int events_waiting(int watch) {
  alignas(inotify_event) char buffer[4096];
  int events = 0;
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      ++events;
    }
  }
  return events;
}

// Builds the game in a child process (emaki-make build), killing it with
// SIGKILL once that many files were made or renamed in the game folder
// (0: never); how many were.
int build_killed_at(const std::string& sources, const std::string& game, const std::string& work, int kill_at) {
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(inotify_add_watch(watch, game.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  int seen = 0;
  test_support::run_program({EMAKI_MAKE_PATH, "build", sources, game, "--work", work}, {}, [&](pid_t child) {
    while (kill_at > 0 && seen < kill_at) {
      pollfd ready{watch, POLLIN, 0};
      if (poll(&ready, 1, 20000) <= 0) break;
      seen += events_waiting(watch);
    }
    if (kill_at > 0) kill(child, SIGKILL);
  });
  seen += events_waiting(watch);
  close(watch);
  return seen;
}

// A game whose next version adds a picture and shows it from its first
// script, with a changed configuration: killed after each file the rebuild
// makes or renames, the game still plays (its old picture or its new one),
// and the next build finishes it, leaving no temporary file.
TEST(BuildStopped, AtEveryStepTheGameFolderStaysPlayable) {
  const auto next_version = [](const fs::path& src) {
    write_picture(src / "pictures/P00040.png", 200, 10, 20);
    write_text(src / "scripts/_start.S", "@BG P00040,0\r\n@CLICK\r\n");
    std::string config = test_support::read_fixture("minimal-game.cfg");
    config.replace(config.find("Emaki minimal"), 13, "Emaki, next");
    write_text(src / "game.cfg", config);
  };
  const auto first_version_built = [](const TempFolder& sources, const TempFolder& game, const TempFolder& work) {
    write_game_sources(sources.path(), 3);
    ASSERT_TRUE(authoring::build_game({sources.path(), game.path(), work.path()}));
  };
  int steps = 0;
  {
    const TempFolder sources, game, work;
    first_version_built(sources, game, work);
    next_version(sources.path());
    steps = build_killed_at(sources.path(), game.path(), work.path(), 0);
    EXPECT_EQ(colour_shown(game.path()), colour_of(200, 10, 20));
  }
  ASSERT_GE(steps, 4) << "the pictures, the scripts and the configuration, each made and renamed";
  for (int kill_at = 1; kill_at <= steps; ++kill_at) {
    SCOPED_TRACE("killed after step " + std::to_string(kill_at) + " of " + std::to_string(steps));
    const TempFolder sources, game, work;
    first_version_built(sources, game, work);
    next_version(sources.path());
    build_killed_at(sources.path(), game.path(), work.path(), kill_at);
    const uint32_t shown = colour_shown(game.path());
    EXPECT_TRUE(shown == colour_of_picture(1) || shown == colour_of(200, 10, 20)) << std::hex << shown;
    ASSERT_TRUE(authoring::build_game({sources.path(), game.path(), work.path()}));
    EXPECT_EQ(colour_shown(game.path()), colour_of(200, 10, 20));
    EXPECT_EQ(temporaries_in(game.path()), std::vector<std::string>{});
  }
}

// SIGTERM (as SIGINT) stops a build after it removed its temporary
// archive; the temporary files a killed build left beside the outputs are
// removed by the next build, and no other file.
TEST_F(BuildSafety, AStoppedBuildLeavesNoTemporaryArchive) {
  for (int n = 0; n < PICTURES; ++n) write_picture(picture(n), 40, 80, uint8_t(20 * n), built_games::GAME_HEIGHT);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(watch, game.path().c_str(), IN_CREATE), 0);
  const test_support::ProgramRun run = test_support::run_program(
      {EMAKI_MAKE_PATH, "build", sources.path(), game.path(), "--work", work.path()}, {}, [&](pid_t child) {
        pollfd ready{watch, POLLIN, 0};
        EXPECT_EQ(poll(&ready, 1, 20000), 1);
        kill(child, SIGTERM);
      });
  close(watch);
  EXPECT_EQ(run.exit_code, -1) << "stopped by the signal: " << run.all_text();
  EXPECT_FALSE(fs::exists(game.file("kr_gra.kru")));
  EXPECT_EQ(temporaries_in(game.path()), std::vector<std::string>{});

  for (const char* left : {"kr_gra.kru.part", "kr_scr2.kru.part", "kr_cv.kru.tmpAb12Cd", "notes.part"})
    write_text(game.file(left), "left by a killed build");
  ASSERT_TRUE(build());
  EXPECT_EQ(temporaries_in(game.path()), std::vector<std::string>{"notes.part"});
}

// A second build of the game while one runs is refused, naming why; the
// first build's archives are never shared.
TEST_F(BuildSafety, ASecondBuildOfTheGameIsRefusedWhileOneRuns) {
  ASSERT_TRUE(build());
  for (const std::string& folder : {work.path(), game.path()}) {
    const int held = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(build(true));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("another build of this game is running"), std::string::npos) << said;
    close(held);
  }
  EXPECT_TRUE(build());
}

// An archive cut short or replaced since the last build is built again,
// not taken as up to date because it is there.
TEST_F(BuildSafety, AnArchiveOfAnotherSizeThanTheBuildLeftIsBuiltAgain) {
  ASSERT_TRUE(build());
  for (const char* archive : {"kr_scr.kru", "kr_gra.kru"}) {
    fs::resize_file(game.file(archive), fs::file_size(game.file(archive)) / 2);
    ASSERT_TRUE(build());
    EXPECT_EQ(colour_shown(game.path()), colour_of_picture(1)) << archive;
  }
}

// The engine reads '>' in a picture's name as the end of a scroll's name:
// no entry may be named with it.
TEST_F(BuildSafety, AnEntryNamedWithTheScrollEndMarkIsRefused) {
  write_picture(fs::path(sources.path()) / "pictures" / "A>1.png", 1, 2, 3);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(build());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("A>1.png: '>' cannot stand in an entry name"), std::string::npos) << said;
}

// Past the entries one archive's directory counts, the message counts the
// entries, not their megabytes.
TEST(ArchiveWriterLimits, PastTheEntriesOfOneArchiveTheMessageCountsThem) {
  const TempFolder folder;
  constexpr size_t COUNT = 65536;
  authoring::ArchiveWriter writer(authoring::PackKind::Jpeg, {folder.file("kr_jpg.kru")}, "kr_jpg.kru", COUNT, 6, 0);
  std::string error;
  bool all_added = true;
  for (size_t i = 0; i < COUNT && all_added; ++i) {
    authoring::PackEntry entry;
    entry.name = "J" + std::to_string(i);
    all_added = writer.add(entry, error);
  }
  EXPECT_FALSE(all_added);
  EXPECT_NE(error.find("kr_jpg.kru cannot hold the entries: there are 65536 entries, past the 65535 one archive holds"),
            std::string::npos)
      << error;
}

}  // namespace
