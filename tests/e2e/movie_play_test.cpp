// ANIM on built games: a movie made by FFmpeg's encoders, packed with
// emaki-make into "kr_anim.kru", played by the engine frame by frame. While
// it plays nothing else is drawn; at its end, or at a click, the scene comes
// back, the script goes on and the temporary ".mpg" is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "authoring/picture_encoder.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/kit_file_layer.h"
#include "kit/picture.h"
#include "base/error_sink.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/compositor.h"
#include "screens/saves.h"
#include "script/variables.h"
#include "shell/media_files.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/movie_writer.h"
#include "support/program_runner.h"

namespace {

using test_support::TempFolder;

constexpr int kCentreX = 320;
constexpr int kCentreY = 240;
const uint32_t kRed = 0xFF0000;
const uint32_t kBlue = parse_hex_rgb3("00F");

// A second of red, then green, over a tone.
test_support::MovieRecipe opening_movie() {
  test_support::MovieRecipe recipe;
  recipe.duration_ms = 1000;
  recipe.colours = {{0, 255, 0, 0}, {600, 0, 255, 0}};
  return recipe;
}

uint32_t pixel_at(const kit::BackBuffer& frame, int x, int y) {
  return frame.pixels[static_cast<size_t>(y) * frame.width + x] & 0xFFFFFF;
}

bool near(uint32_t pixel, uint32_t colour) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(int(pixel >> shift & 0xFF) - int(colour >> shift & 0xFF)) > 24) return false;
  }
  return true;
}

class MoviePlay : public ::testing::Test {
 protected:
  // A game whose "_start" is the script given, with the movie "OPENING"
  // and an entry "BAD" of random bytes in its movie archive, and a
  // quick-save page.
  void build(const std::string& start_script) {
    ASSERT_TRUE(test_support::write_game_config(
        game_.path(), test_support::read_fixture("minimal-game.cfg") + test_support::read_fixture("save-pages.cfg")));
    std::ofstream(scripts_.file("_start.S"), std::ios::binary) << start_script;
    ASSERT_EQ(make({"compile", scripts_.path()}), 0);
    ASSERT_EQ(make({"pack", "script", game_.file("kr_scr.kru"), scripts_.path()}), 0);
    ASSERT_EQ(make({"pack", "graphic", game_.file("kr_gra.kru")}), 0);
    test_support::write_bytes(movies_.path(), "OPENING.mpg", test_support::movie_file(opening_movie()));
    test_support::write_bytes(movies_.path(), "BAD.mpg", std::vector<uint8_t>(5000, 0x47));
    ASSERT_EQ(make({"pack", "media", game_.file("kr_anim.kru"), movies_.path()}), 0);
  }

  static int make(const std::vector<std::string>& arguments) {
    return test_support::run_emaki_make(arguments).exit_code;
  }

  // Runs frames until a movie plays; the frame count run, or -1.
  static int run_until_movie(EngineDriver& driver) {
    for (int frame = 0; frame < 30; ++frame) {
      driver.run_frames(1);
      if (g_compositor.movie_graph != -1) return driver.frames_run();
    }
    return -1;
  }

  TempFolder game_;
  TempFolder scripts_;
  TempFolder movies_;
};

const char* const kMovieScene = "@BG S00F,0\n@SLEEP 100\n@ANIM #opening.mpg\n!V2=1\n@WHIPPER 0\n";

TEST_F(MoviePlay, PlaysAloneToItsEndThenTheSceneAndTheScriptGoOn) {
  build(kMovieScene);
  if (HasFatalFailure()) return;
  EngineDriver driver(game_.path());
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  std::vector<std::string> log;
  set_compose_log(&log);
  const int started = run_until_movie(driver);
  ASSERT_NE(started, -1);
  const std::string temp_file = g_media.temp_media_path;
  EXPECT_TRUE(std::filesystem::exists(temp_file));
  EXPECT_TRUE(temp_file.ends_with("/OPENING.mpg")) << temp_file;
  EXPECT_EQ(g_words.BlockingEffect, 1);
  EXPECT_TRUE(near(pixel_at(driver.back_buffer(), kCentreX, kCentreY), kRed));
  log.clear();
  const int movie_start_ms = kit::virtual_clock();
  int frames = 0;
  while (g_compositor.movie_graph != -1 && frames < 200) {
    driver.run_frames(1);
    ++frames;
    if (g_compositor.movie_graph != -1) {
      EXPECT_EQ(get_variable(2), 0) << "the script waits";
    }
  }
  set_compose_log(nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), "movie"), frames);
  EXPECT_EQ(log.size(), size_t(frames)) << "nothing else is drawn, not even the message window";
  EXPECT_GE(kit::virtual_clock() - movie_start_ms, 1000);
  EXPECT_LE(kit::virtual_clock() - movie_start_ms, 1100);
  EXPECT_EQ(g_words.BlockingEffect, 0);
  EXPECT_FALSE(std::filesystem::exists(temp_file));
  driver.run_frames(2);
  EXPECT_EQ(pixel_at(driver.back_buffer(), kCentreX, kCentreY), kBlue) << "the scene is back";
  EXPECT_EQ(get_variable(2), 1);
}

TEST_F(MoviePlay, AClickStopsItInThatFrame) {
  build(kMovieScene);
  if (HasFatalFailure()) return;
  EngineDriver driver(game_.path());
  const int started = run_until_movie(driver);
  ASSERT_NE(started, -1);
  const std::string temp_file = g_media.temp_media_path;
  driver.run_frames(5);
  driver.click_at(driver.frames_run(), 100, 100);
  driver.run_frames(1);
  EXPECT_EQ(g_compositor.movie_graph, -1);
  EXPECT_EQ(g_words.BlockingEffect, 0);
  EXPECT_FALSE(std::filesystem::exists(temp_file));
  driver.run_frames(3);
  EXPECT_EQ(get_variable(2), 1);
  EXPECT_EQ(pixel_at(driver.back_buffer(), kCentreX, kCentreY), kBlue);
}

TEST_F(MoviePlay, WithADrawingOffsetTheMovieStandsBesideTheBars) {
  build(kMovieScene);
  if (HasFatalFailure()) return;
  EngineDriver driver(game_.path());
  // What the screen-mode switch sets for a 640-wide game on an 800-wide screen.
  g_system.screen_width = 800;
  g_system.draw_offset_x = 80;
  g_compositor.bar_flags = 1;
  kit::resize_back_buffer(800, 480);
  ASSERT_NE(run_until_movie(driver), -1);
  const kit::BackBuffer frame = driver.back_buffer();
  ASSERT_EQ(frame.width, 800);
  EXPECT_EQ(pixel_at(frame, 79, kCentreY), 0u);
  EXPECT_TRUE(near(pixel_at(frame, 80, kCentreY), kRed));
  EXPECT_TRUE(near(pixel_at(frame, 719, kCentreY), kRed));
  EXPECT_EQ(pixel_at(frame, 720, kCentreY), 0u);
}

// A window-menu item by its caption path; false when it is greyed.
bool choose(std::initializer_list<const char*> path) {
  std::vector<std::string> captions;
  for (const char* caption : path) captions.push_back(platform::utf8_to_cp932(caption));
  return kit::choose_menu_item(captions);
}

// During a movie W and the window menu's 最大化 switch the screen mode and
// the movie plays on to its end, shown beside the bars; the quick-button
// actions (S, L, the backlog, auto) and the window menu's other items do
// nothing, so no notice, panel or screen takes the clicks that skip the
// movie.
TEST_F(MoviePlay, TheScreenModeSwitchAndTheQuickKeysLeaveItPlaying) {
  build("!S1=1\n" + std::string(kMovieScene));
  if (HasFatalFailure()) return;
  struct Row {
    const char* name;
    std::function<void(EngineDriver&)> give;
    int screen_mode;
  };
  const auto key = [](int code) { return [code](EngineDriver& driver) { driver.key_at(driver.frames_run(), code); }; };
  const Row rows[] = {
      {"W", key(kit::KEY_W), 2},
      {"最大化", [](EngineDriver&) { choose({"最大化"}); }, 2},
      {"終了/ゲーム終了", [](EngineDriver&) { choose({"終了", "ゲーム終了"}); }, 0},
      {"ロード", [](EngineDriver&) { choose({"ロード"}); }, 0},
      {"S", key(kit::KEY_S), 0},
      {"L", key(kit::KEY_L), 0},
      {"Backspace", key(kit::KEY_BACK), 0},
      {"A", key(kit::KEY_A), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(game_.file("save"));
    EngineDriver driver(game_.path());
    driver.run_frames(2);
    ASSERT_TRUE(quick_save());  // something for L to load
    ASSERT_NE(run_until_movie(driver), -1);
    const int movie_start_ms = kit::virtual_clock();
    driver.run_frames(3);
    row.give(driver);
    driver.run_frames(3);
    EXPECT_EQ(g_words.ScreenMode, row.screen_mode);
    EXPECT_NE(g_compositor.movie_graph, -1) << "the movie plays on";
    EXPECT_EQ(g_words.BlockingEffect, 1);
    EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
    EXPECT_EQ(g_words.ConfirmKind, 0);
    EXPECT_EQ(g_words.AutoSpeed, 0);
    EXPECT_EQ(get_variable(2), 0) << "the script waits";
    EXPECT_TRUE(near(pixel_at(driver.back_buffer(), g_system.draw_offset_x + kCentreX, g_system.draw_offset_y + kCentreY),
                     kRed));
    ASSERT_TRUE(driver.run_until([] { return g_compositor.movie_graph == -1; }, 200));
    EXPECT_GE(kit::virtual_clock() - movie_start_ms, 1000) << "the movie ran to its end";
    driver.run_frames(2);
    EXPECT_EQ(get_variable(2), 1);
  }
}

// The damaged one is reported by its entry, as every content error is (with
// --debug, at the line that asked), never by its temporary copy's path.
TEST_F(MoviePlay, AMissingOrDamagedMovieLeavesTheScriptRunning) {
  build("@ANIM NOPE\n!V2=1\n@ANIM BAD\n!V3=1\n@WHIPPER 0\n");
  if (HasFatalFailure()) return;
  EngineDriver driver(game_.path());
  std::vector<std::string> reported;
  const ErrorCapture previous = set_error_capture(
      [&](int, const std::string& message) { reported.push_back(platform::cp932_to_utf8(message)); });
  kit::set_file_log(true);
  testing::internal::CaptureStderr();
  driver.run_frames(6);
  const std::string printed = testing::internal::GetCapturedStderr();
  set_error_capture(previous);
  EXPECT_EQ(get_variable(2), 1);
  EXPECT_EQ(get_variable(3), 1);
  EXPECT_EQ(g_compositor.movie_graph, -1);
  EXPECT_EQ(g_words.BlockingEffect, 0);
  EXPECT_EQ(std::count(reported.begin(), reported.end(), "ANIM: BAD cannot be played (not an MPEG movie)"), 1)
      << testing::PrintToString(reported);
  EXPECT_EQ(printed.find("BAD.mpg"), std::string::npos) << printed;
}

// A movie whose name is longer than a temporary file's may be keeps its
// ".mpg" when its copy's name is cut, and plays.
TEST_F(MoviePlay, AMovieWithALongNamePlays) {
  const std::string long_name(210, 'L');
  test_support::write_bytes(movies_.path(), long_name + ".mpg", test_support::movie_file(opening_movie()));
  build("@ANIM " + long_name + "\n!V2=1\n@WHIPPER 0\n");
  if (HasFatalFailure()) return;
  EngineDriver driver(game_.path());
  ASSERT_NE(run_until_movie(driver), -1);
  EXPECT_TRUE(g_media.temp_media_path.ends_with(".mpg")) << g_media.temp_media_path;
}

// The emaki program stopped mid-movie: its last frame shows the movie, and
// its temporary folder with the ".mpg" is gone once it has exited.
TEST_F(MoviePlay, TheProgramShowsTheMovieMidWayAndLeavesNoTemporaryFile) {
  build(kMovieScene);
  if (HasFatalFailure()) return;
  TempFolder private_folder;
  TempFolder temp_base;
  const std::string picture = private_folder.file("mid.png");
  const test_support::ProgramRun run = test_support::run_program(
      {EMAKI_ENGINE_PATH, "--headless", "--frames", "30", "--screenshot", picture, game_.path()},
      {.set = {"XDG_RUNTIME_DIR=" + private_folder.path(), "XDG_CONFIG_HOME=" + private_folder.path(),
               "TMPDIR=" + temp_base.path()}});
  ASSERT_EQ(run.exit_code, 0) << run.all_text();
  authoring::PixelImage image;
  std::string error;
  ASSERT_TRUE(authoring::read_png_file(picture, image, error)) << error;
  const uint8_t* centre = &image.bgra[(static_cast<size_t>(kCentreY) * image.width + kCentreX) * 4];
  EXPECT_TRUE(near(uint32_t{centre[2]} << 16 | uint32_t{centre[1]} << 8 | centre[0], kRed));
  EXPECT_TRUE(std::filesystem::is_empty(temp_base.path()));
}

}  // namespace
