// Headless runs show what a player sees: every presented frame is a frame of
// the run, the clock moves with the frames, the pointer rests in the
// picture, and the menus and held keys of an input file reach the game as a
// player's would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "authoring/kit_archive_writer.h"
#include "authoring/picture_encoder.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "present/sound.h"
#include "script/variables.h"
#include "screens/system_menus.h"
#include "shell/headless_run.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/program_runner.h"

namespace {

using test_support::TempFolder;

constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t BLUE = 0xFF0000FFu;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// A 640 x 960 picture, red above and blue below, to scroll over a 640 x 480
// game.
authoring::PackEntry tall_picture_entry() {
  authoring::PixelImage image{640, 960, {}};
  image.bgra.resize(size_t{640} * 960 * 4);
  for (size_t pixel = 0; pixel < size_t{640} * 960; ++pixel) {
    const uint32_t argb = pixel < size_t{640} * 480 ? RED : BLUE;
    for (int byte = 0; byte < 4; ++byte) image.bgra[pixel * 4 + byte] = static_cast<uint8_t>(argb >> (8 * byte));
  }
  return test_support::pack_entry("TALL", authoring::encode_picture(image, 0));
}

// The minimal game with this first script, a 40 x 40 white sprite picture
// "SPR", the tall picture and a 5.0-second effect "LONG".
void make_game(const TempFolder& game, const std::string& start_script) {
  ASSERT_TRUE(test_support::write_game_config(game.path(), test_support::read_fixture("minimal-game.cfg")));
  test_support::pack_archive(game.path(), "kr_scr.kru", authoring::PackKind::Script,
                             {test_support::script_entry("_start", start_script)});
  test_support::pack_archive(game.path(), "kr_gra.kru", authoring::PackKind::Graphic,
                             {test_support::solid_picture_entry("SPR", 40, 40, WHITE), tall_picture_entry()});
  const auto five_seconds = test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 40000, 440, 0.5));
  test_support::write_bytes(game.file("kr_se.kru"), authoring::write_kit_archive({{"LONG.ogg", five_seconds}}, {}));
}

class HeadlessProgramRun : public ::testing::Test {
 protected:
  // Runs the emaki program headless on the game for that many frames with
  // the input file's text; the input's screenshot paths are taken from the
  // private folder.
  test_support::ProgramRun run(int frames, const std::string& input_text,
                               const std::vector<std::string>& more_options = {}) {
    std::ofstream(private_.file("events.txt")) << input_text;
    std::vector<std::string> arguments = {EMAKI_ENGINE_PATH, "--headless", "--frames", std::to_string(frames),
                                          "--input", private_.file("events.txt")};
    arguments.insert(arguments.end(), more_options.begin(), more_options.end());
    arguments.push_back(game_.path());
    test_support::InFolder in_private(private_.path());
    return run_in_private(arguments);
  }
  test_support::ProgramRun run_in_private(const std::vector<std::string>& arguments) {
    return test_support::run_program(
        arguments, {.set = {"XDG_RUNTIME_DIR=" + private_.path(), "XDG_CONFIG_HOME=" + private_.path(),
                            "EMAKI_HEADLESS=1"},
                    .remove = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
  }
  authoring::PixelImage shot(const std::string& name) {
    authoring::PixelImage image;
    std::string error;
    EXPECT_TRUE(authoring::read_png_file(private_.file(name), image, error)) << name << ": " << error;
    return image;
  }
  static uint32_t rgb_at(const authoring::PixelImage& image, int x, int y) {
    if (x >= image.width || y >= image.height) return 0;
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    return uint32_t{image.bgra[at + 2]} << 16 | uint32_t{image.bgra[at + 1]} << 8 | image.bgra[at];
  }
  TempFolder game_;
  TempFolder private_;
};

// The left edge of the white sprite on row y; -1 when it is not there.
int sprite_x(const authoring::PixelImage& image, int y) {
  for (int x = 0; x < image.width; ++x) {
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    if (image.bgra[at] == 255 && image.bgra[at + 1] == 255 && image.bgra[at + 2] == 255) return x;
  }
  return -1;
}

// A move of 3200 ms is 200 steps, each a presented frame: halfway through,
// the run's frame and its screenshots show the sprite halfway across.
TEST_F(HeadlessProgramRun, ASpriteMoveIsSeenFrameByFrame) {
  make_game(game_, "@BG S000,0\n@OBJ_SET 0,SPR,0,200\n@OBJ_MOV 0,3200,600,200\n@STOP\n");
  const test_support::ProgramRun result = run(100, "50 screenshot half-way-there.png\n", {"--screenshot", "last.png"});
  ASSERT_EQ(result.exit_code, 0) << result.all_text();
  const int at_frame_50 = sprite_x(shot("half-way-there.png"), 220);
  const int at_frame_100 = sprite_x(shot("last.png"), 220);
  EXPECT_GT(at_frame_50, 100);
  EXPECT_LT(at_frame_50, 200);
  EXPECT_GT(at_frame_100, 250);
  EXPECT_LT(at_frame_100, 350);
}

// A scroll of 480 pixels at 2 a frame runs through 240 frames, the picture's
// red top coming down over the screen; a click stops it where it is, and the
// script goes on (to a blue background) at once.
TEST_F(HeadlessProgramRun, AScrollRunsOverItsFramesAndAClickStopsIt) {
  make_game(game_, "@SCROLL TALL,0,1\n@BG S00F,0\n@STOP\n");
  const std::string shots = "59 screenshot before.png\n62 screenshot after.png\n120 screenshot later.png\n";
  test_support::ProgramRun result = run(120, shots);
  ASSERT_EQ(result.exit_code, 0) << result.all_text();
  for (const char* name : {"before.png", "after.png", "later.png"}) {
    const authoring::PixelImage image = shot(name);
    EXPECT_EQ(rgb_at(image, 320, 10), RED & 0xFFFFFF) << name;
    EXPECT_EQ(rgb_at(image, 320, 470), BLUE & 0xFFFFFF) << name;
  }

  // A click of the input file, and one of --click-every, which counts the
  // scroll's frames too.
  for (const auto& [events, options] : {std::pair{shots + "60 click 320 240\n", std::vector<std::string>{}},
                                        std::pair{shots, std::vector<std::string>{"--click-every", "60"}}}) {
    result = run(120, events, options);
    ASSERT_EQ(result.exit_code, 0) << result.all_text();
    const authoring::PixelImage before = shot("before.png");
    EXPECT_EQ(rgb_at(before, 320, 10), RED & 0xFFFFFF);
    EXPECT_EQ(rgb_at(before, 320, 470), BLUE & 0xFFFFFF);
    for (const char* name : {"after.png", "later.png"}) {
      EXPECT_EQ(rgb_at(shot(name), 320, 10), 0x0000F0u) << name;  // S00F
    }
  }
}

// The clock moves only with presented frames, so a computing loop of a few
// thousand instructions ends in its frame, and a 5.0-second effect ends
// after 300 frames of 17, 17 and 16 ms.
TEST(HeadlessClock, MovesWithTheFramesAlone) {
  TempFolder game;
  make_game(game, "@LOOP V1<400\n{\n!V1=V1+1\n}\n!V2=1\n@SE LONG\n@UNTIL SE\n!V3=1\n@STOP\n");
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  engine.run_frames(2);
  EXPECT_EQ(get_variable(1), 400);
  EXPECT_EQ(get_variable(2), 1);
  ASSERT_TRUE(is_se_playing());
  ASSERT_TRUE(engine.run_until([] { return !is_se_playing(); }, 400));
  EXPECT_NEAR(engine.frames_run(), 300, 2);
  engine.run_frames(2);
  EXPECT_EQ(get_variable(3), 1);
}

// An input file played in-process on a freshly started engine (a run ends
// as a closed window would).
class HeadlessInputFile : public ::testing::Test {
 protected:
  void SetUp() override { make_game(game_, "@BG S000,0\nA page to read.\n@STOP\n"); }
  void play(int frames, const std::string& text) {
    EngineDriver engine(game_.path());
    ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
    HeadlessRun run;
    run.frames = frames;
    run.input_name = "events.txt";
    auto reader = std::make_shared<InputEventReader>();
    std::string error;
    ASSERT_TRUE(reader->open(std::make_unique<std::istringstream>(text), "events.txt", frames, "/", error)) << error;
    run.input = reader;
    EXPECT_TRUE(run_headless_frames(run));
    checks();
  }
  std::function<void()> checks;
  TempFolder game_;
};

// The pointer rests at the centre of the game, so after W puts the game in a
// covering mode the menu bar stays closed until the pointer goes up there.
TEST_F(HeadlessInputFile, ThePointerStartsAtTheCentre) {
  checks = [] {
    ASSERT_NE(g_words.ScreenMode, 0);
    EXPECT_EQ(g_system_menu.kind, MENU_NONE);
    int x = 0, y = 0;
    kit::GetMousePoint(&x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(320, 240));  // where it started, as W left it
  };
  play(10, "2 key W\n");
}

// In a covering mode "menu" chooses the game's menu bar item, as a player's
// pointer would.
TEST_F(HeadlessInputFile, MenuChoosesTheBarsItemInACoveringMode) {
  checks = [] { EXPECT_EQ(g_words.OverlayMode, OVERLAY_CONFIG); };
  testing::internal::CaptureStderr();
  play(10, "2 key W\n4 menu 最大化\n6 menu 設定\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "emaki: events.txt:2: no menu bar item 最大化 to choose\n");
}

// Every file directly in the folder, by name, with its bytes.
std::map<std::string, std::vector<uint8_t>> files_in(const std::string& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    files[item.path().filename().string()] = test_support::read_bytes(item.path().string());
  }
  return files;
}

// A headless run reads no real clock: random dissolves, random numbers and
// the saves' date and time come out the same from runs started at different
// times, byte for byte.
TEST_F(HeadlessProgramRun, RunsStartedAtDifferentTimesRepeatByteForByte) {
  make_game(game_, "!S1=1\n!V1=Q30000\n@BG S00F,0\n@BG S0F0,20\n!V2=Q30000\n@BG SF00,21\n@SLEEP 30000\n");
  ASSERT_TRUE(test_support::write_game_config(
      game_.path(), test_support::read_fixture("minimal-game.cfg") + "quick_save_page = 1\n"));  // S saves
  const std::string events = "4 screenshot a.png\n12 screenshot b.png\n20 screenshot c.png\n40 key S\n";
  std::vector<std::map<std::string, std::vector<uint8_t>>> runs;
  for (int run_number = 0; run_number < 2; ++run_number) {
    if (run_number > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // another second
    const test_support::ProgramRun result = run(45, events, {"--screenshot", "last.png"});
    ASSERT_EQ(result.exit_code, 0) << result.all_text();
    std::map<std::string, std::vector<uint8_t>> files = files_in(game_.file("save"));
    ASSERT_TRUE(files.size() >= 2) << "a quick save and the system data";
    for (const char* shot_name : {"a.png", "b.png", "c.png", "last.png"}) {
      files[shot_name] = test_support::read_bytes(private_.file(shot_name));
    }
    runs.push_back(std::move(files));
    std::filesystem::remove_all(game_.file("save"));
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (const auto& [name, bytes] : runs[0]) EXPECT_TRUE(bytes == runs[1][name]) << name << " differs";
}

// A pipe is read once, into memory; a line that never ends is refused at
// its bound instead of filling the memory.
TEST_F(HeadlessProgramRun, InputFromAPipeAndAnEndlessLine) {
  make_game(game_, "@BG SF00,0\n@STOP\n");
  const std::string fifo = private_.file("events.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] { std::ofstream(fifo) << "# from a pipe\n\n3 screenshot piped.png\n"; });
  test_support::ProgramRun result;
  {
    test_support::InFolder in_private(private_.path());
    result = run_in_private({EMAKI_ENGINE_PATH, "--headless", "--frames", "5", "--input", fifo, game_.path()});
  }
  writer.join();
  ASSERT_EQ(result.exit_code, 0) << result.all_text();
  EXPECT_EQ(rgb_at(shot("piped.png"), 320, 240), 0xF00000u);  // SF00

  result = run_in_private({EMAKI_ENGINE_PATH, "--headless", "--frames", "5", "--input", "/dev/zero", game_.path()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.all_text(), "emaki: /dev/zero: line 1: is longer than 4096 bytes\n");
}

}  // namespace
