// The demo game's spoken scene: its glyphs land in the text area and
// nowhere else; the first start renders the font and writes the glyph
// cache, the second reads it and shows the same picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "authoring/picture_encoder.h"
#include "platform/sjis.h"
#include "present/compositor.h"
#include "present/glyph_atlas.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "shell/font_setup.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"
#include "support/program_runner.h"
#include "support/test_fonts.h"

namespace {

namespace fs = std::filesystem;

int g_atlas_builds = 0;

// The demo's archives and configuration, without a glyph cache or saves.
void copy_demo_game(const std::string& folder) {
  for (const char* name : {"_CONFIG.KRU", "kr_scr.kru", "kr_gra.kru"}) {
    fs::copy_file(DEMO_GAME + "/" + name, folder + "/" + name);
  }
}

void count_atlas_builds() {
  g_startup_hooks.build_font_atlas = [] {
    ++g_atlas_builds;
    build_font_atlas();
  };
}

std::vector<uint32_t> frame_pixels(const EngineDriver& engine) {
  const kit::BackBuffer frame = engine.back_buffer();
  return {frame.pixels, frame.pixels + size_t(frame.width) * frame.height};
}

TEST(DemoText, TheSpokenSceneTypesIntoTheTextAreaAndTheCacheServesTheNextStart) {
  ASSERT_TRUE(fs::exists(DEMO_GAME + "/_CONFIG.KRU")) << "the build makes " << DEMO_GAME;
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  test_support::TempFolder game;
  copy_demo_game(game.path());

  g_atlas_builds = 0;
  std::vector<uint32_t> with_text;
  int frames = 0;
  {
    EngineDriver engine(game.path(), count_atlas_builds);
    ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
    EXPECT_EQ(g_atlas_builds, 1);
    EXPECT_TRUE(fs::exists(game.file(GLYPH_CACHE_FILE)));
    while (g_page_glyphs.size() < 12 && frames < 3000) frames += engine.run_frames(1);
    ASSERT_GE(g_page_glyphs.size(), 12u) << "the spoken scene starts";
    EXPECT_EQ(GameState()[1], 1) << "a game is in play";
    with_text = frame_pixels(engine);

    // The same frame without the page's glyphs differs only in the text area.
    std::vector<PageGlyph> glyphs;
    std::swap(glyphs, g_page_glyphs);
    compose_frame();
    const std::vector<uint32_t> without_text = frame_pixels(engine);
    std::swap(glyphs, g_page_glyphs);
    const auto& state = GameState();
    const int left = state[184] + state[186];
    const int top = state[185] + state[187];
    const int width = engine.back_buffer().width;
    int inside = 0;
    int outside = 0;
    for (size_t i = 0; i < with_text.size(); ++i) {
      if (with_text[i] == without_text[i]) continue;
      const int x = int(i) % width;
      const int y = int(i) / width;
      const bool in_area = x >= left && x < left + state[188] && y >= top && y < top + state[189];
      ++(in_area ? inside : outside);
    }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
  }

  g_atlas_builds = 0;
  EngineDriver engine(game.path(), count_atlas_builds);
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  EXPECT_EQ(g_atlas_builds, 0) << "the cache is read";
  ASSERT_EQ(engine.run_frames(frames), frames);
  EXPECT_TRUE(frame_pixels(engine) == with_text);
}

// The spoken scene's colour tag "言葉の[C f80]色[C fff]を": on the composed
// frame, "色" shows in the tag's orange and "を" in white again.
TEST(DemoText, TheColourTagColoursTheGlyphAfterIt) {
  ASSERT_TRUE(fs::exists(DEMO_GAME + "/_CONFIG.KRU")) << "the build makes " << DEMO_GAME;
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  test_support::TempFolder game;
  copy_demo_game(game.path());
  EngineDriver engine(game.path());
  ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
  const std::string line_start = platform::utf8_to_cp932("言葉の");
  const auto colour_line_typed = [&] {
    return !g_text.PageLines.empty() && g_text.PageLines.back().rfind(line_start, 0) == 0 && g_text.TypingState == 0;
  };
  // Click on through the click waits and pages before it.
  for (int i = 0; i < 400 && !colour_line_typed(); ++i) {
    if (g_words.TextState != 0) engine.click_at(engine.frames_run(), 640, 300);
    engine.run_frames(10);
  }
  ASSERT_TRUE(colour_line_typed());
  ASSERT_GE(g_page_glyphs.size(), 5u);
  const kit::BackBuffer frame = engine.back_buffer();
  const auto& state = GameState();
  const int left = g_system.draw_offset_x + state[184] + state[186];
  const int top = g_system.draw_offset_y + state[185] + state[187];
  const GlyphAtlas& atlas = g_startup.atlas;
  struct Count {
    int orange = 0;
    int white = 0;
  };
  const auto count_in_glyph = [&](const PageGlyph& glyph) {
    Count count;
    for (int y = top + glyph.y; y < top + glyph.y + atlas.cell_height; ++y) {
      for (int x = left + glyph.x; x < left + glyph.x + atlas.cell_width; ++x) {
        const uint32_t pixel = frame.pixels[size_t(y) * frame.width + x];
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        if (r >= 200 && g >= 90 && g <= 170 && b <= 80) ++count.orange;
        if (r >= 200 && g >= 200 && b >= 200) ++count.white;
      }
    }
    return count;
  };
  const Count iro = count_in_glyph(g_page_glyphs[3]);
  const Count wo = count_in_glyph(g_page_glyphs[4]);
  EXPECT_GT(iro.orange, 20);
  EXPECT_EQ(iro.white, 0);
  EXPECT_EQ(wo.orange, 0);
  EXPECT_GT(wo.white, 20);
}

// The program itself, clicked through the opening into the spoken scene up
// to its closing choice: the screenshot's white pixels (glyphs) lie in the
// text area and on the two choice buttons alone, and probes find the
// window's quick button and the choice buttons' frames. The pointer rests in
// the top-left corner, so the clicks advance the text and take no choice.
TEST(DemoText, TheProgramsScreenshotShowsTheWindowAndTheChoice) {
  ASSERT_TRUE(fs::exists(DEMO_GAME + "/_CONFIG.KRU")) << "the build makes " << DEMO_GAME;
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  test_support::TempFolder game;
  test_support::TempFolder private_folder;
  copy_demo_game(game.path());
  const std::string picture = private_folder.file("shot.png");
  std::ofstream(private_folder.file("events.txt")) << "1 move 0 0\n";
  const test_support::ProgramRun run = test_support::run_program(
      {EMAKI_ENGINE_PATH, "--headless", "--frames", "1500", "--click-every", "50", "--input",
       private_folder.file("events.txt"), "--screenshot", picture, game.path()},
      {.set = {"EMAKI_HEADLESS=1", "XDG_RUNTIME_DIR=" + private_folder.path(),
               "XDG_CONFIG_HOME=" + private_folder.path(), std::string("FONTCONFIG_FILE=") + getenv("FONTCONFIG_FILE")}});
  ASSERT_EQ(run.exit_code, 0) << run.all_text();
  authoring::PixelImage shot;
  std::string error;
  ASSERT_TRUE(authoring::read_png_file(picture, shot, error)) << error;
  const auto rgb = [&shot](int x, int y) {
    const uint8_t* pixel = &shot.bgra[(size_t(y) * shot.width + x) * 4];
    return uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
  };
  // The demo's text area: window (160, 520), text at (40, 16), 880 x 150.
  // The two 500 x 40 choice buttons, 12 apart, centre on the screen's middle
  // y 384, as demo/game.cfg sets the choices.
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t colour = rgb(x, y);
      if ((colour >> 16) < 230 || ((colour >> 8) & 0xFF) < 230 || (colour & 0xFF) < 230) continue;
      const bool in_area = x >= 200 && x < 1080 && y >= 536 && y < 686;
      const bool on_choice = x >= 390 && x < 890 && y >= 332 && y < 424;
      ++(in_area || on_choice ? inside : outside);
    }
  }
  EXPECT_GT(inside, 500);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(rgb(870, 690), 0x283C78u) << "quick button 1 on the window";
  EXPECT_EQ(rgb(391, 333), 0x96AAE6u) << "the first choice button's frame";
  EXPECT_EQ(rgb(391, 385), 0x96AAE6u) << "the second choice button's frame";
}

}  // namespace
