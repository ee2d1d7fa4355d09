/*
 * Builds a tiny game once per process and drives the whole engine over it. write_game packs the
 * given start record into the script archive on every call, together with a fixed sub-script and
 * the two definition scripts. The folder, its configuration and the graphic archive are written
 * only on the first call. run_game_with_start then starts an EngineDriver whose hooks skip
 * font-atlas work, schedules seeded input for every frame before any frame runs, runs the frames
 * and checks that the back buffer kept the configured size.
 */
#include "engine_run.h"

#include <sys/stat.h>

#include <random>
#include <string>

#include "authoring/config_writer.h"
#include "fuzz_support.h"
#include "game_setup.h"
#include "kit/headless.h"
#include "present/small_text.h"
#include "script/interpreter.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder_archives.h"

namespace fuzz {

namespace {

// These must match the game_width and game_height written into the configuration below, because
// the click range is derived from them and the final check compares the back buffer against them.
constexpr int GAME_WIDTH = 160;
constexpr int GAME_HEIGHT = 120;

// The game's files besides its scripts, written once: configuration,
// pictures, definitions and a sub-script to call.
const std::string& game_folder() {
  // The lambda runs once per process, and folder() is a fresh mkdtemp folder, so the mkdir check
  // cannot meet a folder left by an earlier input.
  static const std::string path = [] {
    const std::string game = folder() + "/game";
    FUZZ_CHECK(mkdir(game.c_str(), 0755) == 0);
    FUZZ_CHECK(test_support::write_game_config(game, "config_name = \"EmakiFuzz\"\nwindow_title = \"Emaki fuzz\"\n"
                                                     "game_width = 160\ngame_height = 120\nscreen_size_code = 4\n"
                                                     "font_kind = 1\nfont_size = 24\n"));
    return game;
  }();
  return path;
}

void write_game(const std::vector<uint8_t>& start_record) {
  // Compiled once and reused for every input. Between calls only the start record changes; _SPRSET
  // and _BGSET name the BG01 and TINY pictures packed below.
  static const std::vector<uint8_t> sub = compile_record("SUB1", "!V5=9\n:L1\n!V6=V6+7\n@RETURN\n");
  static const std::vector<uint8_t> characters = compile_record("_SPRSET", "#ROOM\nBG01\nTINY,10,5\n");
  static const std::vector<uint8_t> backgrounds = compile_record("_BGSET", "#SKY\nBG01\nTINY,3,3\n");
  const std::string game = game_folder();
  std::vector<authoring::PackEntry> scripts = {
      test_support::pack_entry("_START", start_record), test_support::pack_entry("SUB1", sub),
      test_support::pack_entry("_SPRSET", characters), test_support::pack_entry("_BGSET", backgrounds)};
  std::string error;
  // Rewritten on every call because the start record is the fuzz input. The graphic archive does
  // not depend on it and is written only once.
  FUZZ_CHECK(authoring::write_archive(game + "/kr_scr.kru", authoring::PackKind::Script, scripts, 0, error));
  static bool pictures_written = false;
  if (pictures_written) return;
  // BG01 has the game's 160 x 120 size; TINY is the small picture the definition scripts place.
  std::vector<authoring::PackEntry> pictures = {test_support::solid_picture_entry("BG01", 160, 120, 0xFF3060A0),
                                                test_support::solid_picture_entry("TINY", 8, 6, 0x80FF0000)};
  FUZZ_CHECK(authoring::write_archive(game + "/kr_gra.kru", authoring::PackKind::Graphic, pictures, 0, error));
  pictures_written = true;
}

// The key codes the scheduler chooses among with equal chance. They go to the driver unchanged.
const int KEYS[] = {1, 28, 29, 42, 57, 200, 208, 59};

// A seeded mt19937 makes one seed always give the same schedule. The loop starts at 1, so frame 0
// gets no input.
void schedule_input(EngineDriver& driver, uint32_t seed, int frames) {
  std::mt19937 random(seed);
  for (int frame = 1; frame < frames; ++frame) {
    // Two of the six outcomes give a click, one a key, one a wheel turn and two nothing.
    switch (random() % 6) {
      case 0:
      case 1:
        // Coordinates run from -10 to size + 9 (for x, 0..179 minus 10 gives -10..169), so clicks
        // can land up to ten pixels off each edge. The button is 1 to 3.
        driver.click_at(frame, int(random() % (GAME_WIDTH + 20)) - 10, int(random() % (GAME_HEIGHT + 20)) - 10,
                        1 + int(random() % 3));
        break;
      case 2: driver.key_at(frame, KEYS[random() % std::size(KEYS)]); break;
      case 3: driver.wheel_at(frame, int(random() % 7) - 3); break;
      default: break;
    }
    // pick is -1 to 2: -1 cancels and 0 to 2 choose an item. It is drawn at scheduling time, and
    // whether it is used depends on the game mode when that frame runs.
    const int pick = int(random() % 4) - 1;
    driver.at_frame(frame, [pick] {
      // Only a waiting text or map choice takes a pick; in any other mode the callback does
      // nothing.
      if (g_words.GameMode != GAME_TEXT_CHOICE && g_words.GameMode != GAME_MAP_CHOICE) return;
      if (pick < 0) {
        pick_choice_cancel();
      } else {
        pick_choice_item(pick);
      }
    });
  }
}

}  // namespace

void run_game_with_start(const std::vector<uint8_t>& start_record, int frames, uint32_t input_seed) {
  write_game(start_record);
  // The glyph atlases stay blank at their full sizes: building them renders
  // thousands of glyphs, which would take most of each run and test none of
  // the game's data.
  EngineDriver driver(game_folder(), [] {
    g_startup_hooks.installed_font_families = [] { return std::vector<std::string>{"IPAGothic"}; };
    g_startup_hooks.build_font_atlas = [] {};
    g_startup_hooks.build_small_font_atlas = [] {
      g_small_font_atlas.assign(size_t(GLYPH_ATLAS_CELLS) * SMALL_CELL * SMALL_CELL, 0);
    };
  });
  // If the game does not reach RUNNING, the input ends without input or frames and without the
  // buffer check.
  if (driver.start_result() != EngineStart::RUNNING) return;
  schedule_input(driver, input_seed, frames);
  driver.run_frames(frames);
  const kit::BackBuffer buffer = driver.back_buffer();
  // Whatever the start record ran, the back buffer must still have the configured size and hold
  // pixels.
  FUZZ_CHECK(buffer.width == GAME_WIDTH && buffer.height == GAME_HEIGHT && buffer.pixels != nullptr);
}

}  // namespace fuzz
