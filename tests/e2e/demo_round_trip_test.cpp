// The demo played with seeded random input: at a few dozen points a quick
// save (save 1) is loaded in a fresh run and saved again at once (save 2).
// The two slot files are equal but for the date and time, and each, loaded
// in a fresh run and played on with the same random input, shows the same
// screens.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "kit/frame.h"
#include "present/text_engine.h"
#include "kit/headless.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "script/slot.h"
#include "shell/config.h"
#include "shell/game_frame.h"
#include "shell/state.h"
#include "support/audio_writers.h"
#include "support/demo_game.h"
#include "support/engine_driver.h"
#include "support/game_builder_archives.h"
#include "support/save_round_trip.h"
#include "support/test_fonts.h"

namespace {

namespace fs = std::filesystem;
using Random = std::mt19937;

constexpr unsigned SEED = 54;
constexpr int SAVE_POINTS = 24;
constexpr int FRAMES_BETWEEN_SAVES = 60;
constexpr int PLAY_ON_FRAMES = 160;
constexpr int SEEN_EVERY = 40;

int below(Random& random, int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

// One frame's input, now and then: mostly a click somewhere on the game's
// picture, else Return, Escape (which also answers a panel no), Page Up or
// Page Down, or the wheel.
void random_input(Random& random) {
  if (below(random, 12) != 0) return;
  switch (below(random, 12)) {
    case 0: kit::inject_key(kit::KEY_RETURN, true); break;
    case 1: kit::inject_key(kit::KEY_PGUP, true); break;
    case 2: kit::inject_key(kit::KEY_PGDN, true); break;
    case 3: kit::inject_wheel(below(random, 2) == 0 ? 1 : -1); break;
    case 4:
    case 5: kit::inject_key(kit::KEY_ESCAPE, true); break;
    default:
      kit::inject_mouse_move(below(random, g_system.game_width), below(random, g_system.game_height));
      kit::inject_click(kit::MOUSE_INPUT_LEFT);
      break;
  }
}

void release_keys() {
  for (const int key : {kit::KEY_RETURN, kit::KEY_ESCAPE, kit::KEY_PGUP, kit::KEY_PGDN}) kit::inject_key(key, false);
}

// Runs frames under the random input; false when the program ended.
bool play(EngineDriver& engine, Random& random, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    release_keys();
    random_input(random);
    if (engine.run_frames(1) == 0) return false;
  }
  return true;
}

// A game in play that waits for the player's click, with no screen, panel
// or movie over it and nothing moving: a frame without input changes no
// word. A save made there is a save of the game as it stands, and one made
// at once after its load is the same save.
bool waits_for_the_player(EngineDriver& engine) {
  const auto waiting = [] {
    return GameState()[PLAY_STATE] == PLAY_GAME && g_words.OverlayMode == OVERLAY_NONE && g_words.ConfirmKind == 0 &&
           quick_save_allowed() && g_words.GameMode == GAME_PLAY && g_words.BlockingEffect == 0 &&
           (g_words.TextState == 1 || g_words.TextState == 2) && g_text.TypingState == 0;
  };
  if (!waiting()) return false;
  const std::array<int32_t, 1000> words = g_banks.S;
  release_keys();
  engine.run_frames(1);
  return waiting() && g_banks.S == words;
}

void press(EngineDriver& engine, int key) {
  engine.key_at(engine.frames_run(), key);
  engine.run_frames(2);
}

// A fresh run of the demo, the save alone in its quick-save slot as in a
// fresh install, quick-loaded from the title.
class LoadedDemo {
 public:
  LoadedDemo(const test_support::DemoGameCopy& demo, const fs::path& slot_file, const std::vector<uint8_t>& save)
      : engine_(install(demo, slot_file, save)) {
    EXPECT_EQ(engine_.start_result(), EngineStart::RUNNING);
    EXPECT_TRUE(reach_demo_title(engine_));
    const int loads = g_game_frame.scene_generation;
    engine_.key_at(engine_.frames_run(), kit::KEY_L);
    EXPECT_TRUE(engine_.run_until([loads] { return g_game_frame.scene_generation != loads; }, 5));
  }
  EngineDriver& engine() { return engine_; }

 private:
  static const std::string& install(const test_support::DemoGameCopy& demo, const fs::path& slot_file,
                                    const std::vector<uint8_t>& save) {
    EXPECT_TRUE(test_support::put_save_alone(slot_file, save));
    return demo.path();
  }

  EngineDriver engine_;
};

struct Seen {
  uint64_t screen = 0;
  int game_mode = 0;
  int text_state = 0;
  std::string script;
  int pc = 0;

  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << seen.script << " at " << seen.pc << ", mode " << seen.game_mode << ", text state " << seen.text_state
             << ", screen " << seen.screen;
}

// What the player sees now and where the story stands.
Seen seen_now(const EngineDriver& engine) {
  return {test_support::screen_hash(engine.back_buffer()), g_words.GameMode, g_words.TextState,
          g_strings.script_slot_names[0], g_script.slots[0].pc};
}

std::vector<Seen> play_on(EngineDriver& engine, unsigned seed) {
  Random random(seed);
  std::vector<Seen> seen{seen_now(engine)};
  for (int frame = 0; frame < PLAY_ON_FRAMES; frame += SEEN_EVERY) {
    if (!play(engine, random, SEEN_EVERY)) break;
    seen.push_back(seen_now(engine));
  }
  return seen;
}

TEST(DemoRoundTrip, AQuickSaveLoadedAndSavedAgainIsTheSameGame) {
  if (!test_support::use_test_fonts()) GTEST_SKIP() << "IPAGothic is not installed";
  test_support::DemoGameCopy demo;
  std::vector<std::vector<uint8_t>> saves;
  fs::path slot_file;
  {
    EngineDriver engine(demo.path());
    ASSERT_EQ(engine.start_result(), EngineStart::RUNNING);
    ASSERT_TRUE(reach_demo_title(engine));
    slot_file = fs::path(demo.path()) / slot_file_path(first_slot_of_page(g_config.quick_save_page));
    Random random(SEED);
    for (int turn = 0; turn < 8 * SAVE_POINTS && saves.size() < SAVE_POINTS; ++turn) {
      if (!play(engine, random, FRAMES_BETWEEN_SAVES)) break;
      if (!waits_for_the_player(engine)) continue;
      press(engine, kit::KEY_S);
      saves.push_back(test_support::read_bytes(slot_file.string()));
    }
  }
  ASSERT_GE(saves.size(), SAVE_POINTS * 2 / 3);
  for (size_t i = 0; i < saves.size(); ++i) {
    SCOPED_TRACE("save point " + std::to_string(i));
    const std::vector<uint8_t>& save1 = saves[i];
    std::vector<uint8_t> save2;
    {
      LoadedDemo loaded(demo, slot_file, save1);
      press(loaded.engine(), kit::KEY_S);
      save2 = test_support::read_bytes(slot_file.string());
    }
    EXPECT_TRUE(test_support::same_save_but_for_date(save1, save2));
    std::vector<Seen> from_save1;
    std::vector<Seen> from_save2;
    {
      LoadedDemo loaded(demo, slot_file, save1);
      from_save1 = play_on(loaded.engine(), SEED + static_cast<unsigned>(i));
    }
    {
      LoadedDemo loaded(demo, slot_file, save2);
      from_save2 = play_on(loaded.engine(), SEED + static_cast<unsigned>(i));
    }
    EXPECT_EQ(from_save1, from_save2);
  }
}

}  // namespace
