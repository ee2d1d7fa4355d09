// The guide's examples marked play=NAME, played as the first script of a
// small game, show what their comments say: the test takes each script from
// the guide itself, so it fails when the guide and the engine part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "author_guide.h"
#include "authoring/kit_archive_writer.h"
#include "authoring/stream_audio_encoder.h"
#include "platform/text_store.h"
#include "present/sound.h"
#include "present/stream_player.h"
#include "support/audio_writers.h"
#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/text_input.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/choices.h"
#include "present/definitions.h"
#include "present/overlay_face.h"
#include "present/text_area_words.h"
#include "shell/config.h"
#include "present/text_engine.h"
#include "present/transitions.h"
#include "screens/confirm_panel.h"
#include "screens/credit_roll.h"
#include "screens/gallery.h"
#include "screens/system_menus.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "script/variables.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"

namespace {

namespace fs = std::filesystem;
using authoring::PackEntry;
using authoring::PackKind;
using test_support::script_entry;
using test_support::solid_picture_entry;
using test_support::TempFolder;

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr uint32_t ROOM = 0xFFC00000u;
constexpr uint32_t PARK = 0xFF0000C0u;
constexpr uint32_t HANA = 0xFF00C000u;

constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiGuide\"\n"
    "window_title = \"Emaki guide\"\n"
    "game_width = 320\n"
    "game_height = 240\n"
    "font_kind = 1\n"
    "font_size = 16\n"
    "window_x = 0\n"
    "window_y = 170\n"
    "window_width = 320\n"
    "window_height = 70\n"
    "text_area_width = 300\n"
    "text_area_height = 60\n"
    "text_area_x = 10\n"
    "text_area_y = 5\n"
    "text_pitch_x = 20\n"
    "text_pitch_y = 20\n"
    "text_columns = 14\n"
    "text_lines = 3\n"
    "quick_save_page = 1\n"
    "auto_save_page = 2\n"
    "save_pages = 2\n";

// A game of the guide's pictures (a 40 x 80 character HANA, the rule
// picture RULE, a background SHOP) and any more pictures, whose first script
// is start; more scripts go beside it. Returns the game's folder.
std::string write_game(const TempFolder& game, const std::string& start, std::vector<PackEntry> more = {},
                       const std::string& more_config = "screen_size_code = 4\n",
                       std::vector<PackEntry> more_pictures = {}) {
  EXPECT_TRUE(test_support::write_game_config(game.path(), std::string(GAME_CONFIG) + more_config));
  more.push_back(script_entry("_START", start));
  test_support::pack_archive(game.path(), "kr_scr.kru", PackKind::Script, std::move(more));
  for (const PackEntry& picture :
       {solid_picture_entry("ROOM", WIDTH, HEIGHT, ROOM), solid_picture_entry("PARK", WIDTH, HEIGHT, PARK),
        solid_picture_entry("HANA", 40, 80, HANA), solid_picture_entry("RULE", WIDTH, HEIGHT, 0xFF808080u),
        solid_picture_entry("SHOP", WIDTH, HEIGHT, PARK)})
    more_pictures.push_back(picture);
  test_support::pack_archive(game.path(), "kr_gra.kru", PackKind::Graphic, std::move(more_pictures));
  return game.path();
}

// The guide's example of that name played as a game's first script.
struct PlayedExample {
  explicit PlayedExample(const std::string& name, std::vector<PackEntry> more = {})
      : engine(write_game(game, author_guide::example(name), std::move(more))) {}

  TempFolder game;
  EngineDriver engine;
};

using author_guide::pixel;

int V(int n) { return g_banks.V[static_cast<size_t>(n)]; }

// The number of save slot files (the system data file save00.sav aside).
int save_files(const TempFolder& game) {
  const fs::path folder = game.file("save");
  if (!fs::exists(folder)) return 0;
  return static_cast<int>(std::count_if(fs::directory_iterator(folder), fs::directory_iterator(), [](const auto& e) {
    return e.path().extension() == ".sav" && e.path().filename() != "save00.sav";
  }));
}

TEST(GuideExamples, TheEndingMarksTheGameClearedAndGoesOnToItsJump) {
  PlayedExample played("ending", {script_entry("STITLE", "!V9=1\n@WHIPPER 0\n")});
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(author_guide::click_until(engine, [] { return V(9) == 1; })) << "the jump after @GAMECLR reaches the title";
  EXPECT_TRUE(test_global_flag(999));
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
}

// "@MUSIC -N" fades the music by N a frame: the ending's fade, after the
// title's music, lasts 1000 / N frames with music of music/ (about one
// second, as its comment says) and 3000 / N frames with Ogg music.
TEST(GuideExamples, TheEndingsMusicFadesByItsStepEachFrame) {
  const std::string ending = author_guide::example("ending");
  const size_t at = ending.find("@MUSIC -");
  ASSERT_NE(at, std::string::npos);
  const int step = std::stoi(ending.substr(at + 8));
  const std::vector<int16_t> tone = test_support::sine_tone(8000, 1, 16000, 440, 0.5);
  std::string error;
  const struct {
    const char* archive;
    const char* entry;
    std::vector<uint8_t> music;
    int fade_units;
    std::function<bool()> silent;
  } cases[] = {
      {"kr_bgm.kru", "M01", authoring::encode_stream_audio({8000, 1, tone}, 0, error), 1000,
       [] { return g_wady.StreamState == 0; }},
      {"kr_ogm.kru", "BGM01", test_support::ogg_file(8000, 1, tone), 3000, [] { return g_sound.bgm == -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    ASSERT_FALSE(c.music.empty()) << error;
    TempFolder game;
    write_game(game, "@MUSIC 1\n@SLEEP 100\n" + ending, {script_entry("STITLE", "@WHIPPER 0\n")});
    test_support::pack_archive(game.path(), c.archive, PackKind::Media, {test_support::pack_entry(c.entry, c.music)});
    EngineDriver engine(game.path());
    ASSERT_TRUE(engine.run_until([] { return GameState()[BGM_NUMBER] == 1; }));
    ASSERT_FALSE(c.silent()) << "the music plays";
    ASSERT_TRUE(engine.run_until([] { return GameState()[BGM_NUMBER] == 0; })) << "the fade starts";
    const int fade_start = engine.frames_run();
    ASSERT_TRUE(engine.run_until(c.silent, 400));
    const int fade_frames = engine.frames_run() - fade_start;
    EXPECT_NEAR(fade_frames, c.fade_units / step, 1);
    // The comment's "about one second" at 60 frames a second.
    if (c.fade_units == 1000) {
      EXPECT_NEAR(fade_frames, 60, 6);
    }
  }
}

// The S key saves only once the script has set S1 to 1: the example as the
// guide writes it saves, and without its first line it does not.
TEST(GuideExamples, SavingNeedsTheScriptToSetS1) {
  const std::string as_written = author_guide::example("saving");
  const std::string without_s1 = as_written.substr(as_written.find('\n') + 1);
  for (const auto& [script, saves] : {std::pair{as_written, 1}, std::pair{without_s1, 0}}) {
    SCOPED_TRACE(script);
    TempFolder game;
    EngineDriver engine(write_game(game, script));
    engine.run_frames(60);
    engine.key_at(engine.frames_run(), kit::KEY_S);
    engine.run_frames(60);
    EXPECT_EQ(save_files(game), saves);
  }
}

TEST(GuideExamples, ALineOfOnlyABackslashAfterTextAddsAnEmptyPage) {
  PlayedExample played("empty-page");
  EngineDriver& engine = played.engine;
  engine.run_frames(60);
  engine.click_at(engine.frames_run(), 2, 2);
  engine.run_frames(30);
  EXPECT_EQ(V(1), 0) << "one click ends only the text's page";
  engine.click_at(engine.frames_run(), 2, 2);
  engine.run_frames(30);
  EXPECT_EQ(V(1), 1);
}

TEST(GuideExamples, BlanksThenTabsArePassedOverButNotTabsThenBlanks) {
  PlayedExample played("leading-blanks");
  EngineDriver& engine = played.engine;
  author_guide::click_until(engine, [] { return false; }, 200);
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(V(2), 0) << "the line after a tab and a blank is text";
}

TEST(GuideExamples, AMacroNameHoldsItsHashAndOnlyItsFirstUseInALineIsReplaced) {
  PlayedExample played("macros");
  EngineDriver& engine = played.engine;
  engine.run_frames(30);
  EXPECT_EQ(g_strings.SpeakerName, platform::utf8_to_cp932("ハナ"));
  ASSERT_TRUE(author_guide::click_until(engine, [] { return V(1) != 0; }));
  EXPECT_EQ(V(1), 6);
}

TEST(GuideExamples, ExpressionsAreReadLeftToRightAsTheGuideWorksThemOut) {
  PlayedExample played("expressions");
  EngineDriver& engine = played.engine;
  engine.run_frames(5);
  EXPECT_EQ(V(10), 0) << "V2*2=4";
  EXPECT_EQ(V(11), 1) << "4=V2*2";
  EXPECT_EQ(V(12), 1) << "V2*2=[4";
  EXPECT_EQ(V(13), 9) << "2*[3+4]";
  EXPECT_EQ(V(14), 4) << "V2*2";
  EXPECT_EQ(V(15), 1) << "V2=1 & V2=2 | V2=3";
}

// The kinds and times the running transitions took, in order: 20 a block
// dissolve, 500 a cross-fade of 500 ms, 100 a kind that shows at once, 128
// a cross-fade of 100 ms.
TEST(GuideExamples, TransitionOperandsAreKindsOrTimesAsTheTableSays) {
  PlayedExample played("transitions");
  EngineDriver& engine = played.engine;
  std::vector<std::pair<int, int>> seen;
  for (int frame = 0; frame < 400; ++frame) {
    engine.run_frames(1);
    const std::pair<int, int> now{g_transition.kind, g_transition.kind == 127 ? g_transition.time : 0};
    if (now.first != 0 && (seen.empty() || seen.back() != now)) seen.push_back(now);
  }
  const std::vector<std::pair<int, int>> expected{{20, 0}, {127, 500}, {127, 100}};
  std::vector<std::pair<int, int>> timed_or_blocks;
  std::copy_if(seen.begin(), seen.end(), std::back_inserter(timed_or_blocks),
               [](const auto& kind) { return kind.first != 100; });
  EXPECT_EQ(timed_or_blocks, expected);
  EXPECT_EQ(pixel(engine, 5, 5), ROOM);
}

TEST(GuideExamples, BgClearsOnlyTheCharactersLaidOutWithSpr) {
  PlayedExample played("characters");
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(engine.run_until([] { return V(1) == 1; }));
  engine.run_frames(1);
  EXPECT_EQ(pixel(engine, 100, HEIGHT - 2), HANA) << "placed with @CHAR: centre x 100, feet on the bottom edge";
  EXPECT_EQ(pixel(engine, 100, HEIGHT - 82), PARK) << "80 pixels tall";
  ASSERT_TRUE(engine.run_until([] { return V(2) == 1; }));
  engine.run_frames(1);
  EXPECT_EQ(pixel(engine, 100, HEIGHT - 2), HANA) << "laid out with @SPR where @CHAR 0 stood";
  ASSERT_TRUE(engine.run_until([] { return V(3) == 1; }));
  engine.run_frames(1);
  EXPECT_EQ(pixel(engine, 100, HEIGHT - 2), ROOM);
}

// The frame after the example set V(marker) to 1.
void run_to_marker(EngineDriver& engine, int marker) {
  ASSERT_TRUE(engine.run_until([marker] { return V(marker) == 1; })) << "V" << marker;
  engine.run_frames(1);
}

// HANA (40 x 80) drawn with its feet at the bottom edge and its centre at x.
bool hana_stands_at(const EngineDriver& engine, int centre_x) {
  return pixel(engine, centre_x, HEIGHT - 2) == HANA && pixel(engine, centre_x - 22, HEIGHT - 2) == ROOM &&
         pixel(engine, centre_x + 22, HEIGHT - 2) == ROOM;
}

// What a presented frame shows of the one picture on the ROOM background:
// the box of the pixels that are not ROOM and the colour in its middle.
struct Seen {
  int left = WIDTH;
  int top = HEIGHT;
  int right = -1;
  int bottom = -1;
  uint32_t colour = ROOM;

  bool empty() const { return right < 0; }
  int centre_x() const { return (left + right + 1) / 2; }
  // HANA fully shown with its box's top left at x, y.
  bool hana_at(int x, int y) const { return left == x && top == y && colour == HANA; }
};

Seen seen_on_screen() {
  const kit::BackBuffer screen = kit::back_buffer();
  Seen seen;
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      if ((screen.pixels[static_cast<size_t>(y) * screen.width + x] | 0xFF000000u) == ROOM) continue;
      seen = {std::min(seen.left, x), std::min(seen.top, y), std::max(seen.right, x), std::max(seen.bottom, y)};
    }
  }
  if (!seen.empty()) {
    const size_t middle = static_cast<size_t>((seen.top + seen.bottom) / 2) * screen.width + seen.centre_x();
    seen.colour = screen.pixels[middle] | 0xFF000000u;
  }
  return seen;
}

// HANA part way faded on ROOM: neither colour, its red and green between.
bool partly_shown(uint32_t colour) {
  const uint32_t red = (colour >> 16) & 0xFF;
  const uint32_t green = (colour >> 8) & 0xFF;
  return red > 0 && red < 0xC0 && green > 0 && green < 0xC0;
}

// Every frame the engine presents while it lives, also those of the moves
// the story waits for, as seen_on_screen sees them.
class PresentedFrames {
 public:
  explicit PresentedFrames(EngineDriver& engine) : engine_(engine) {
    engine_.on_presented([this] { frames_.push_back(seen_on_screen()); });
  }
  ~PresentedFrames() { engine_.on_presented(nullptr); }
  PresentedFrames(const PresentedFrames&) = delete;
  PresentedFrames& operator=(const PresentedFrames&) = delete;

  // A move of `steps` frames (one per 16 ms) ends on the first frame of the
  // latest run of frames that are `done`: the frame half its steps before.
  Seen halfway(const std::function<bool(const Seen&)>& done, int steps) const {
    const auto last_not_done = std::find_if_not(frames_.rbegin(), frames_.rend(), done);
    const auto end = static_cast<std::ptrdiff_t>(frames_.rend() - last_not_done);  // index of the last step
    if (last_not_done == frames_.rend() || end - steps / 2 < 0) {
      ADD_FAILURE() << "no move ends in " << frames_.size() << " frames";
      return {};
    }
    return frames_[static_cast<size_t>(end - steps / 2)];
  }
  const std::vector<Seen>& frames() const { return frames_; }

 private:
  EngineDriver& engine_;
  std::vector<Seen> frames_;
};

constexpr int STEPS_OF_320_MS = 20;

// Where each move of a laid-out character ends: x and y are offsets from
// its place, and a new @SPR puts it back.
// Halfway through, each stands halfway along its way and half faded.
TEST(GuideExamples, SprCharactersMoveByOffsetsFromTheirPlace) {
  PlayedExample played("character-moves");
  EngineDriver& engine = played.engine;
  const PresentedFrames film(engine);
  run_to_marker(engine, 1);
  EXPECT_TRUE(hana_stands_at(engine, 160)) << "faded in on its place";
  Seen half = film.halfway([](const Seen& s) { return s.hana_at(140, HEIGHT - 80); }, STEPS_OF_320_MS);
  EXPECT_NEAR(half.centre_x(), 110, 10) << "halfway from centre x 60 to 160";
  EXPECT_TRUE(partly_shown(half.colour)) << std::hex << half.colour;
  run_to_marker(engine, 2);
  EXPECT_TRUE(hana_stands_at(engine, 240)) << "80 pixels right of its place";
  EXPECT_EQ(pixel(engine, 160, HEIGHT - 2), ROOM);
  half = film.halfway([](const Seen& s) { return s.hana_at(220, HEIGHT - 80); }, STEPS_OF_320_MS);
  EXPECT_NEAR(half.centre_x(), 200, 8) << "halfway from centre x 160 to 240";
  EXPECT_EQ(half.colour, HANA);
  run_to_marker(engine, 3);
  half = film.halfway([](const Seen& s) { return s.empty(); }, STEPS_OF_320_MS);
  EXPECT_EQ(half.centre_x(), 240);
  EXPECT_NEAR(half.top, HEIGHT - 100, 4) << "risen halfway to 40 pixels";
  EXPECT_TRUE(partly_shown(half.colour)) << std::hex << half.colour;
  EXPECT_EQ(pixel(engine, 240, HEIGHT - 50), ROOM) << "faded out";
  EXPECT_EQ(GameState()[100], 80 * 256);
  EXPECT_EQ(GameState()[105], -40 * 256) << "risen 40 pixels";
  run_to_marker(engine, 4);
  EXPECT_TRUE(hana_stands_at(engine, 160)) << "back on its place";
}

TEST(GuideExamples, CharCharactersMoveOnlyByPosSprAndFadeByATransition) {
  PlayedExample played("char-slot-moves");
  EngineDriver& engine = played.engine;
  const PresentedFrames film(engine);
  run_to_marker(engine, 1);
  EXPECT_TRUE(hana_stands_at(engine, 100)) << "@MOV_SPR moved nothing";
  const auto standing = [](const Seen& s) { return s.hana_at(80, HEIGHT - 80); };
  const auto first_standing = std::find_if(film.frames().begin(), film.frames().end(), standing);
  EXPECT_GE(film.frames().end() - first_standing, STEPS_OF_320_MS) << "the story waited";
  EXPECT_TRUE(std::all_of(first_standing, film.frames().end(), standing)) << "nor on the way";
  run_to_marker(engine, 2);
  EXPECT_EQ(pixel(engine, 100, HEIGHT - 2), ROOM);
  EXPECT_EQ(pixel(engine, 250, HEIGHT - 22), HANA) << "centre x 250, 20 pixels up";
  EXPECT_EQ(pixel(engine, 250, HEIGHT - 18), ROOM);
  run_to_marker(engine, 3);
  EXPECT_EQ(pixel(engine, 250, HEIGHT - 22), ROOM) << "faded out";
  const Seen half = film.halfway([](const Seen& s) { return s.empty(); }, 16);
  EXPECT_EQ(half.centre_x(), 250);
  EXPECT_TRUE(partly_shown(half.colour)) << std::hex << half.colour;
}

// A laid-out character hidden at once is never seen until its @IN_SPR.
// With a transition the layout's own fade shows it before it is hidden.
TEST(GuideExamples, ALaidOutCharacterHiddenAtOnceComesOnLater) {
  const std::string example = author_guide::example("enter-later");
  std::string faded_layout = example;
  faded_layout.erase(faded_layout.find("@SPR HANA,0") + 9, 2);  // "@SPR HANA": kind 1
  for (const auto& [script, seen_before] : {std::pair{example, false}, std::pair{faded_layout, true}}) {
    SCOPED_TRACE(seen_before ? "a layout with a transition" : "a layout at once");
    TempFolder game;
    EngineDriver engine(write_game(game, script));
    bool seen = false;
    while (V(1) == 0 && engine.frames_run() < 300) {
      engine.run_frames(1);
      seen = seen || pixel(engine, 160, HEIGHT - 2) != ROOM;
    }
    EXPECT_EQ(seen, seen_before);
    run_to_marker(engine, 1);
    EXPECT_EQ(pixel(engine, 160, HEIGHT - 2), ROOM);
    run_to_marker(engine, 2);
    EXPECT_TRUE(hana_stands_at(engine, 160));
  }
}

// The first @CHAR turns a layout into slots: the laid-out character loses
// its move and takes no more, and the next @SPR drops the @CHAR character.
TEST(GuideExamples, CharAfterALayoutEndsItsMoves) {
  PlayedExample played("layout-then-char");
  EngineDriver& engine = played.engine;
  run_to_marker(engine, 1);
  EXPECT_TRUE(hana_stands_at(engine, 240));
  run_to_marker(engine, 2);
  EXPECT_TRUE(hana_stands_at(engine, 160)) << "back on its place";
  EXPECT_TRUE(hana_stands_at(engine, 60));
  run_to_marker(engine, 3);
  EXPECT_TRUE(hana_stands_at(engine, 160)) << "@MOV_SPR moved nothing";
  run_to_marker(engine, 4);
  EXPECT_TRUE(hana_stands_at(engine, 160));
  EXPECT_EQ(pixel(engine, 60, HEIGHT - 2), ROOM) << "the @CHAR character is gone";
}

// The guide's table of layout places: for each column (800 wide, other
// widths) the offsets from the middle, S70 to S84 in order.
std::vector<std::vector<int>> guide_place_offsets() {
  std::istringstream guide(author_guide::read_guide());
  std::string line;
  while (std::getline(guide, line) && line.rfind("| characters | a game 800 wide |", 0) != 0) {
  }
  std::getline(guide, line);  // the rule under the header
  std::vector<std::vector<int>> columns(2);
  for (int count = 1; count <= 5 && std::getline(guide, line); ++count) {
    std::istringstream cells(line);
    std::string cell;
    std::getline(cells, cell, '|');  // before the first bar
    std::getline(cells, cell, '|');  // the count
    for (std::vector<int>& column : columns) {
      std::getline(cells, cell, '|');
      std::istringstream numbers(cell);
      for (std::string number; std::getline(numbers, number, ',');) column.push_back(std::stoi(number));
    }
  }
  return columns;
}

// The places of the layouts with character_x left out, as the guide's table
// gives them, and the guide's own places in pixels (and percent).
TEST(GuideExamples, LayoutPlacesFollowTheGameWidthOrCharacterX) {
  const std::vector<std::vector<int>> offsets = guide_place_offsets();
  const auto from_middle = [](int middle, std::vector<int> column) {
    for (int& x : column) x += middle;
    return column;
  };
  const std::string own_places =
      "character_x = 320, 200, 440, 130, 320, 510, 110, 250, 390, 530, 80, 200, 320, 440, 560\n";
  struct Case {
    std::string config;
    std::vector<int> centres;  // S70 on
  };
  const std::vector<Case> cases = {
      {"screen_size_code = 0\n", from_middle(320, offsets[1])},
      {"screen_size_code = 1\n", from_middle(400, offsets[0])},
      {"screen_size_code = 0\ncharacter_x_explicit = 2\n" + own_places,
       {320, 200, 440, 130, 320, 510, 110, 250, 390, 530, 80, 200, 320, 440, 560}},
      {"screen_size_code = 1\ncharacter_x_explicit = 1\ncharacter_x = 50, 25\n", {400, 200}},
  };
  ASSERT_EQ(offsets[0].size(), 15u);
  ASSERT_EQ(offsets[1].size(), 15u);
  EXPECT_NE(author_guide::read_guide().find(own_places), std::string::npos) << "the guide's own places";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    TempFolder game;
    EngineDriver engine(write_game(game, "@GAMEINIT\n!V1=1\n@WHIPPER 0\n", {}, c.config));
    ASSERT_TRUE(engine.run_until([] { return V(1) == 1; }));
    for (size_t i = 0; i < c.centres.size(); ++i) EXPECT_EQ(GameState()[70 + i], c.centres[i]) << "S" << 70 + i;
  }
}

// Sprite moves take screen positions: @OBJ_IN's is where it starts, the
// others' where they end. Halfway through, each is halfway along its way
// and half faded.
TEST(GuideExamples, SpriteMovesTakeScreenPositions) {
  PlayedExample played("sprite-moves");
  EngineDriver& engine = played.engine;
  const PresentedFrames film(engine);
  const auto sprite_at = [&](int x, int y) { return pixel(engine, x + 20, y + 40) == HANA; };
  run_to_marker(engine, 1);
  EXPECT_TRUE(sprite_at(20, 100)) << "back where @OBJ_SET put it";
  EXPECT_EQ(pixel(engine, 40, 60), ROOM);
  Seen half = film.halfway([](const Seen& s) { return s.hana_at(20, 100); }, STEPS_OF_320_MS);
  EXPECT_EQ(half.left, 20);
  EXPECT_NEAR(half.top, 50, 6) << "halfway from y 0 to 100";
  EXPECT_TRUE(partly_shown(half.colour)) << std::hex << half.colour;
  run_to_marker(engine, 2);
  EXPECT_TRUE(sprite_at(200, 100));
  EXPECT_FALSE(sprite_at(20, 100));
  half = film.halfway([](const Seen& s) { return s.hana_at(200, 100); }, STEPS_OF_320_MS);
  EXPECT_NEAR(half.left, 110, 10) << "halfway from x 20 to 200";
  EXPECT_EQ(half.top, 100);
  EXPECT_EQ(half.colour, HANA);
  run_to_marker(engine, 3);
  EXPECT_FALSE(sprite_at(260, 100)) << "faded out";
  half = film.halfway([](const Seen& s) { return s.empty(); }, STEPS_OF_320_MS);
  EXPECT_NEAR(half.left, 230, 4) << "halfway from x 200 to 260";
  EXPECT_EQ(half.top, 100);
  EXPECT_TRUE(partly_shown(half.colour)) << std::hex << half.colour;
  EXPECT_EQ(GameState()[201], 260);
  EXPECT_EQ(GameState()[202], 100);
  EXPECT_EQ(GameState()[203], 0);
}

// A slow move over a short way as the player sees it: 12 s for 400 px is a
// step of 16 ms a presented frame, 750 steps, and stands halfway across
// after 6 s (step 375).
TEST(PresentedMoves, ASlowSpriteMoveIsHalfwayAcrossAfterSixSeconds) {
  struct Step {
    int x;  // S201, the sprite's x
    int y;
    Seen seen;
  };
  std::vector<Step> steps;  // outlives the engine, which may present frames as it ends
  TempFolder game;
  EngineDriver engine(write_game(game, "@BG ROOM,0\n@OBJ_SET 0,STAR,0,0\n@OBJ_MOV 0,12000,400,200\n!V1=1\n@STOP\n",
                                 {}, "screen_size_code = 4\n", {solid_picture_entry("STAR", 10, 10, HANA)}));
  engine.on_presented([&steps] { steps.push_back({GameState()[201], GameState()[202], seen_on_screen()}); });
  ASSERT_TRUE(engine.run_until([] { return V(1) == 1; }, 10));
  engine.on_presented(nullptr);
  const auto last = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.x == 400; });
  ASSERT_NE(last, steps.end());
  ASSERT_GE(last - steps.begin(), 750);
  const Step& halfway = *(last - 375);
  EXPECT_NEAR(halfway.x, 200, 1);
  EXPECT_NEAR(halfway.y, 100, 1);
  EXPECT_EQ(halfway.seen.left, halfway.x);
  EXPECT_EQ(halfway.seen.top, halfway.y);
  EXPECT_EQ(last->y, 200);
  EXPECT_EQ((last - 1)->x, 399) << "no step jumps to the end";
}

// The voice the example plays, with the default name and with a name of
// the player's own: HANA01 is short, HANA01X long, so only the X voice
// still plays 640 ms after the page is typed.
TEST(GuideExamples, WithAnOwnNameVoicesWithXComeFirst) {
  const auto ogg_of_ms = [](int ms) {
    return test_support::ogg_file(8000, 1, test_support::sine_tone(8000, 1, 8 * ms, 440, 0.5));
  };
  for (const bool own_name : {false, true}) {
    SCOPED_TRACE(own_name ? "own name" : "default name");
    TempFolder game;
    write_game(game, author_guide::example("name-voices"));
    ASSERT_TRUE(test_support::write_bytes(
        game.file("kr_cv.kru"),
        authoring::write_kit_archive({{"HANA01.ogg", ogg_of_ms(300)}, {"HANA01X.ogg", ogg_of_ms(3000)}}, {})));
    EngineDriver engine(game.path(), [own_name] {
      if (own_name)
        platform::write_store_string("Software\\EmakiGuide", "Emaki guide", "NAME1", platform::utf8_to_cp932("ユウ"));
    });
    ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }));
    EXPECT_EQ(GameState()[6], own_name ? 1 : 0);
    engine.run_frames(40);
    EXPECT_EQ(is_voice_playing(), own_name);
  }
}

// The face (40 x 60) in the window's bottom left corner (the window's
// bottom is the screen's, 240), over the text or, with face_shifts_text,
// beside it; hiding it leaves the text where it was.
TEST(GuideExamples, TheFaceStandsByItsAnchorsAndShiftsTheText) {
  constexpr uint32_t FACE = 0xFFE0E000u;
  for (const bool shifts : {false, true}) {
    SCOPED_TRACE(shifts ? "face_shifts_text = 1" : "face_shifts_text = 0");
    TempFolder game;
    EngineDriver engine(write_game(game, author_guide::example("face"), {},
                                   std::string("screen_size_code = 4\nface_shifts_text = ") + (shifts ? "1\n" : "0\n"),
                                   {solid_picture_entry("FACE", 40, 60, FACE)}));
    ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }));
    engine.run_frames(1);
    EXPECT_EQ(pixel(engine, 2, HEIGHT - 2), FACE);
    EXPECT_EQ(pixel(engine, 38, HEIGHT - 59), FACE);
    EXPECT_NE(pixel(engine, 38, HEIGHT - 62), FACE) << "60 pixels tall";
    EXPECT_EQ(pixel(engine, 42, HEIGHT - 2), 0xFF000000u) << "40 pixels wide";
    EXPECT_EQ(g_layout.text_margin, shifts ? 40 : 0);
    if (shifts) {
      EXPECT_EQ(GameState()[TEXT_COLUMNS], (300 - 40) / 20 - 1);
    }
    ASSERT_TRUE(author_guide::click_until(engine, [] { return g_face.shown == 0 && g_words.TextState == 1; }));
    EXPECT_EQ(g_layout.text_margin, shifts ? 40 : 0) << "the text stays where the face put it";
  }
}

// The anchors' table for a 40 x 60 face picture; the window is 170 to 240.
TEST(GuideExamples, FaceAnchorsPlaceTheFaceAsTheTableSays) {
  struct Case {
    const char* config;
    int x, y;
  };
  const Case cases[] = {
      {"face_offset_x = 100\n", 100, 180},
      {"face_anchor_x = 1\nface_offset_x = 100\n", 80, 180},
      {"face_anchor_x = 2\nface_offset_x = 100\n", 60, 180},
      {"face_anchor_x = 7\nface_offset_x = 100\nface_anchor_y = 7\n", 100, 180},
      {"face_offset_y = -10\n", 0, 170},
      {"face_anchor_y = 1\nface_offset_y = -70\n", 0, 170},
      {"face_anchor_y = 2\nface_offset_y = 50\n", 0, 190},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    TempFolder game;
    EngineDriver engine(write_game(game, author_guide::example("face"), {}, std::string("screen_size_code = 4\n") + c.config,
                                   {solid_picture_entry("FACE", 40, 60, 0xFFE0E000u)}));
    ASSERT_TRUE(engine.run_until([] { return g_face.shown == 1; }));
    EXPECT_EQ(g_face.x, c.x);
    EXPECT_EQ(g_face.y, c.y);
  }
}

TEST(GuideExamples, ASpeakerNamesOnlyTheNextTextLine) {
  PlayedExample played("speaker");
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(engine.run_until([] { return g_words.TextState == 1; }));
  EXPECT_EQ(g_strings.SpeakerName, platform::utf8_to_cp932("ハナ"));
  ASSERT_TRUE(author_guide::click_until(engine, [] { return g_text.PageLines.size() == 1 &&
                                                            g_text.PageLines[0] == platform::utf8_to_cp932("いい天気だね。") &&
                                                            g_words.TextState == 1; }));
  EXPECT_EQ(g_strings.SpeakerName, "");
}

// The lit pixels of each screen row of the window (170 to 240) once the
// page of that many lines waits for its click.
std::vector<int> window_rows_lit(const std::string& script, size_t page_lines) {
  TempFolder game;
  EngineDriver engine(write_game(game, script));
  EXPECT_TRUE(engine.run_until([] { return g_words.TextState == 1; }));
  engine.run_frames(1);
  EXPECT_EQ(g_text.PageLines.size(), page_lines);
  std::vector<int> rows;
  for (int y = 170; y < HEIGHT; ++y) {
    int lit = 0;
    for (int x = 0; x < WIDTH; ++x) lit += pixel(engine, x, y) != 0xFF000000u;
    rows.push_back(lit);
  }
  return rows;
}

// A four-line page in the three-line window at the bottom of the screen:
// the first three lines stand where a three-line page puts them (nothing
// scrolls or is cut), so the fourth is drawn below the window.
TEST(GuideExamples, APageLongerThanTextLinesDrawsBelowTheWindow) {
  const std::string long_page = author_guide::example("long-page");
  const std::string three_lines = long_page.substr(0, long_page.find("四行目"));
  EXPECT_EQ(window_rows_lit(long_page, 4), window_rows_lit(three_lines.substr(0, three_lines.size() - 2) + "\n", 3));
}

// A title reached from a page of text: the message window stays shown
// unless the title closes it or @GAMECLR ran on the way.
TEST(GuideExamples, TheTitleKeepsTheWindowOfTheLastTextUnlessClosed) {
  const std::string title = author_guide::example("title-window");
  const std::string without_close = title.substr(title.find('\n') + 1);
  struct Case {
    const char* story;
    std::string title;
    int window_shown;
  };
  const Case cases[] = {
      {"こんにちは。\n@JMP stitle\n", title, 0},
      {"こんにちは。\n@JMP stitle\n", without_close, 1},
      {"こんにちは。\n@GAMECLR\n@JMP stitle\n", without_close, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.story) + c.title);
    TempFolder game;
    EngineDriver engine(write_game(game, c.story, {script_entry("STITLE", c.title + "!V1=1\n@WHIPPER 0\n")}));
    ASSERT_TRUE(author_guide::click_until(engine, [] { return V(1) == 1; }));
    engine.run_frames(60);
    EXPECT_EQ(GameState()[WINDOW_SHOWN], c.window_shown);
  }
}

// The name entry's field as the player sees it.
std::string name_field() {
  char typed[64] = {};
  kit::GetKeyInputString(typed, g_confirm_panel.name_input);
  return typed;
}

// The first entry takes a typed name; the second, left empty or cancelled,
// gives the default name back.
TEST(GuideExamples, TheNameEntryStartsEmptyAndGivesTheDefaultForNothing) {
  const auto entry_open = [] { return g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY; };
  for (const int key : {kit::KEY_ESCAPE, kit::KEY_RETURN}) {
    SCOPED_TRACE(key);
    TempFolder game;
    EngineDriver engine(write_game(game, author_guide::example("name-entry"), {},
                                   "screen_size_code = 4\ndefault_names[0] = \"あなた\"\n"));
    ASSERT_TRUE(engine.run_until(entry_open));
    EXPECT_EQ(name_field(), "");
    kit::inject_text("ゆき");
    engine.key_at(engine.frames_run(), kit::KEY_RETURN);
    ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == 0; }, 10));
    EXPECT_EQ(g_strings.names[0], platform::utf8_to_cp932("ゆき"));

    ASSERT_TRUE(author_guide::click_until(engine, entry_open));
    EXPECT_EQ(name_field(), "") << "not the name chosen before";
    engine.key_at(engine.frames_run(), key);
    ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == 0; }, 10));
    EXPECT_EQ(g_strings.names[0], platform::utf8_to_cp932("あなた"));
  }
}

// A name takes six full-width characters at most; one with a half-width
// character is refused, the field comes back empty and the panel stays.
TEST(GuideExamples, ANameIsOneToSixFullWidthCharacters) {
  TempFolder game;
  EngineDriver engine(write_game(game, author_guide::example("name-entry"), {},
                                 "screen_size_code = 4\ndefault_names[0] = \"あなた\"\n"));
  ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY; }));
  for (const char* refused : {"Yuki", "ゆきA", "ゆ き"}) {
    SCOPED_TRACE(refused);
    kit::inject_text(refused);
    engine.key_at(engine.frames_run(), kit::KEY_RETURN);
    engine.run_frames(5);
    EXPECT_EQ(g_words.ConfirmKind, CONFIRM_KIND_NAME_ENTRY) << "the panel stays";
    EXPECT_EQ(name_field(), "") << "the field comes back empty";
    EXPECT_EQ(g_strings.names[0], platform::utf8_to_cp932("あなた"));
  }
  kit::inject_text("ゆきゆきゆきゆ");
  engine.run_frames(2);
  EXPECT_EQ(name_field(), platform::utf8_to_cp932("ゆきゆきゆき")) << "six characters, the seventh refused";
  engine.key_at(engine.frames_run(), kit::KEY_RETURN);
  ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == 0; }, 10));
  EXPECT_EQ(g_strings.names[0], platform::utf8_to_cp932("ゆきゆきゆき"));
}

// Whether the credit in roll slot n shows on the screen: its picture in the
// game's height and bright text pixels in its band around its centre x 160.
bool credit_on_screen(const EngineDriver& engine, int n) {
  const CreditLine& line = g_credit_roll.slots.at(static_cast<size_t>(n));
  if (line.graph == -1 || line.y < 0 || line.y + 20 > HEIGHT) return false;
  for (int y = line.y; y < line.y + 20; ++y)
    for (int x = 100; x < 220; ++x)
      if ((pixel(engine, x, y) & 0xC0C0C0u) == 0xC0C0C0u) return true;
  return false;
}

// The roll's first credit rises into view from below the screen; the last,
// after the empty lines, stands in the middle while @SLEEP holds it; then
// the fade ends the roll and the story goes on.
TEST(GuideExamples, TheCreditRollShowsItsFirstAndLastCredit) {
  constexpr int FIRST = 1, LAST = 5;  // a credit's slot is its line's number in the roll
  PlayedExample played("credit-roll");
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_CREDIT_ROLL; }, 10));
  ASSERT_TRUE(engine.run_until([] { return g_credit_roll.slots.at(FIRST).y < HEIGHT - 20; }, 400));
  EXPECT_GE(engine.frames_run(), 360) << "a credit starts at y 600";
  engine.run_frames(100);
  EXPECT_TRUE(credit_on_screen(engine, FIRST)) << "y " << g_credit_roll.slots[FIRST].y;

  ASSERT_TRUE(engine.run_until([] { return g_words.TimedWaitMs != 0; }, 1200)) << "the @SLEEP";
  const int held_at = g_credit_roll.slots.at(LAST).y;
  EXPECT_NEAR(held_at + 10, HEIGHT / 2, 15) << "the last credit in the middle";
  engine.run_frames(60);
  EXPECT_TRUE(credit_on_screen(engine, LAST));
  EXPECT_EQ(g_credit_roll.slots[LAST].y, held_at) << "held where it stands";
  EXPECT_EQ(V(1), 0);

  ASSERT_TRUE(engine.run_until([] { return V(1) == 1; }, 500)) << "the story goes on after the fade";
  EXPECT_NE(g_words.GameMode, GAME_CREDIT_ROLL);
  EXPECT_EQ(GameState()[BGM_ONCE], 0);
}

// The guide's _view and the script that unlocks PARK: item 2 shows its
// thumbnail and opens on PARK, item 1 keeps its stamp and opens nothing;
// closing the gallery goes on with the script.
TEST(GuideExamples, GraEntryUnlocksAGalleryItem) {
  constexpr uint32_t PAGE = 0xFF404040u, LOCK = 0xFF808000u, THUMB = 0xFF00C0C0u;
  TempFolder game;
  EngineDriver engine(write_game(game, author_guide::example("gallery-unlock"),
                                 {script_entry("_VIEW", author_guide::example("gallery-view"))}, "screen_size_code = 4\n",
                                 {solid_picture_entry("GAL_PAGE", WIDTH, HEIGHT, PAGE),
                                  solid_picture_entry("GAL_LIT", WIDTH, HEIGHT, 0xFF606060u),
                                  solid_picture_entry("GAL_LOCK", 80, 60, LOCK),
                                  solid_picture_entry("T_ROOM", 80, 60, THUMB),
                                  solid_picture_entry("T_PARK", 80, 60, THUMB)}));
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_GALLERY && g_transition.kind == 0; }, 120));
  EXPECT_EQ(g_gallery.entries[0][0].state, ENTRY_LOCKED);
  EXPECT_EQ(g_gallery.entries[0][1].state, ENTRY_SEEN);
  engine.at_frame(engine.frames_run(), [] { kit::inject_mouse_move(2, 2); });
  engine.run_frames(2);
  // Stamp and thumbnail are blended onto the page, a level off at most.
  const auto near = [](uint32_t seen, uint32_t colour) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>((seen >> shift) & 0xFFu) - static_cast<int>((colour >> shift) & 0xFFu)) > 1)
        return false;
    return true;
  };
  EXPECT_TRUE(near(pixel(engine, 70, 70), LOCK)) << "item 1, never seen";
  EXPECT_TRUE(near(pixel(engine, 190, 70), THUMB)) << "item 2, PARK seen";
  EXPECT_EQ(pixel(engine, 10, 150), PAGE);

  engine.click_at(engine.frames_run(), 70, 70);
  engine.run_frames(20);
  EXPECT_EQ(pixel(engine, WIDTH / 2, HEIGHT / 2), PAGE) << "a locked item opens nothing";
  engine.click_at(engine.frames_run(), 190, 70);
  engine.run_frames(20);
  EXPECT_EQ(pixel(engine, WIDTH / 2, HEIGHT / 2), PARK) << "the viewer shows PARK";
  engine.click_at(engine.frames_run(), 190, 70, kit::MOUSE_INPUT_RIGHT);
  engine.run_frames(3);
  engine.click_at(engine.frames_run(), 280, 220);  // EXIT
  ASSERT_TRUE(engine.run_until([] { return V(1) == 1; }, 60)) << "the script goes on after the gallery";
  EXPECT_EQ(GameState()[SAVE_LOCK], 0);
}

TEST(GuideExamples, StopEndsOnlyTheFramesRun) {
  PlayedExample played("stop");
  EngineDriver& engine = played.engine;
  engine.run_frames(3);
  EXPECT_EQ(V(1), 1);
}

TEST(GuideExamples, ElseRunsOnlyAfterABlock) {
  PlayedExample played("else");
  EngineDriver& engine = played.engine;
  engine.run_frames(3);
  EXPECT_EQ(V(3), 0);
  EXPECT_EQ(V(4), 1);
}

TEST(GuideExamples, SelectOnAVariableGoesToThatItemAndTitleDropsBlanks) {
  PlayedExample played("select");
  EngineDriver& engine = played.engine;
  for (int frame = 0; frame < 5; ++frame) {
    engine.run_frames(1);
    EXPECT_NE(g_words.GameMode, GAME_TEXT_CHOICE) << "frame " << frame;
  }
  EXPECT_EQ(V(1), 2);
  EXPECT_EQ(g_strings.names[9], "CHAPTERTWO");
}

TEST(GuideExamples, LoopsRepeatWhileTheConditionHoldsOrUntilABreak) {
  PlayedExample played("loops");
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(engine.run_until([] { return V(3) == 1; }, 10));
  EXPECT_EQ(V(1), 3);
  EXPECT_EQ(V(2), 5);
}

TEST(GuideExamples, SwitchTakesTheFirstItemWhoseConditionHolds) {
  PlayedExample played("switch");
  played.engine.run_frames(3);
  EXPECT_EQ(V(2), 2);
}

TEST(GuideExamples, TheTextLineBeforeAChoiceDoesNotWait) {
  PlayedExample played("question");
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_TEXT_CHOICE; }, 120)) << "open without a click";
  engine.run_frames(60);
  ASSERT_EQ(g_text.PageLines.size(), 1u);
  EXPECT_EQ(g_text.PageLines[0], platform::utf8_to_cp932("どこへ行こうか。")) << "the question on the page";
  EXPECT_EQ(g_words.GameMode, GAME_TEXT_CHOICE);
}

TEST(GuideExamples, ACancelItemIsNotListedAndTakesTheRightClick) {
  PlayedExample played("cancel");
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(engine.run_until([] { return g_words.GameMode == GAME_TEXT_CHOICE && g_words.BlockingEffect == 0; }));
  EXPECT_EQ(g_choice.count, 2);
  engine.click_at(engine.frames_run(), 2, 2, 2);
  engine.run_frames(3);
  EXPECT_EQ(V(1), 3);
}

TEST(GuideExamples, CallRunsTheOtherScriptAndReturns) {
  PlayedExample played("call", {script_entry("DOUBLE", "!V2=V1*2\n@RETURN\n")});
  played.engine.run_frames(3);
  EXPECT_EQ(V(3), 3);
}

TEST(GuideExamples, MaskOnlyLoadsTheRulePicture) {
  PlayedExample played("mask");
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(engine.run_until([] { return V(1) == 1; }));
  EXPECT_EQ(g_transition.kind, 0);
  EXPECT_NE(g_transition.mask_graph, -1);
  EXPECT_TRUE(engine.run_until([] { return g_transition.kind == 5; }, 10));
}

bool choice_ready() { return g_words.GameMode == GAME_TEXT_CHOICE && g_words.BlockingEffect == 0; }

// Two buttons of 40 + a gap of 20, centred on half the game height (120),
// for both choices: the second does not move to half of window_y (85).
TEST(GuideExamples, TheRunsFirstChoiceSettlesWhereChoicesStand) {
  PlayedExample played("choice-place");
  EngineDriver& engine = played.engine;
  for (int choice = 0; choice < 2; ++choice) {
    SCOPED_TRACE(choice);
    ASSERT_TRUE(author_guide::click_until(engine, choice_ready));
    EXPECT_EQ(GameState()[WINDOW_SHOWN], choice);
    EXPECT_EQ(g_choice.y1[0], 60);
    EXPECT_EQ(g_choice.y1[1], 120);
    ASSERT_TRUE(engine.click_choice_item(0));
  }
}

TEST(GuideExamples, BackgroundNamesOfSAndFourOrFiveCharactersAreColours) {
  PlayedExample played("solid-names");
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(engine.run_until([] { return V(1) == 1; }));
  engine.run_frames(1);
  EXPECT_EQ(pixel(engine, 5, 5), 0xFFFFFFFFu) << "SHOP is a colour, not the picture";
  ASSERT_TRUE(engine.run_until([] { return V(2) == 1; }));
  engine.run_frames(1);
  EXPECT_EQ(pixel(engine, 5, 5), 0xFF40A000u);
}

// A window picture over the bottom of the screen shows only when the
// window-alpha default is not 0.
TEST(GuideExamples, AWindowAlphaLeftAtZeroHidesTheWindowPicture) {
  constexpr uint32_t WINDOW = 0xFF202020u;
  for (const auto& [config, shown] : {std::pair{"", ROOM}, std::pair{"default_window_alpha = 255\n", WINDOW}}) {
    SCOPED_TRACE(config);
    TempFolder game;
    EngineDriver engine(write_game(game, "@BG ROOM,0\nこんにちは。\n", {}, std::string("screen_size_code = 4\n") + config,
                                   {solid_picture_entry("SYS_TW", WIDTH, 70, WINDOW)}));
    ASSERT_TRUE(engine.run_until([] { return GameState()[WINDOW_SHOWN] == 1; }));
    engine.run_frames(30);
    EXPECT_EQ(pixel(engine, WIDTH - 5, HEIGHT - 5), shown);
  }
}

constexpr const char* IN_A_GAME = "@BG ROOM,0\n@SLEEP 200\n!S1=1\nこんにちは。\n";

bool menu_item(std::initializer_list<const char*> captions) {
  std::vector<std::string> path;
  for (const char* caption : captions) path.push_back(platform::utf8_to_cp932(caption));
  return kit::choose_menu_item(path);
}

// On the title (S1 0) a right click opens nothing; in a game it opens the
// six-item menu, and
// the window menu's title item asks on a panel whose invisible yes button
// stands where the guide says.
TEST(GuideExamples, TheMenusAsTheGuideNamesThem) {
  TempFolder game;
  EngineDriver engine(write_game(game, IN_A_GAME, {script_entry("STITLE", "!V9=1\n@WHIPPER 0\n")}));
  engine.run_frames(5);
  engine.click_at(engine.frames_run(), 100, 100, 2);
  engine.run_frames(2);
  EXPECT_FALSE(system_menu_open());

  ASSERT_TRUE(engine.run_until([] { return GameState()[1] == 1 && g_words.TextState == 1; }, 300));
  engine.click_at(engine.frames_run(), 100, 100, 2);
  engine.run_frames(2);
  EXPECT_TRUE(system_menu_open());
  EXPECT_EQ(g_system_menu.rows, 6);
  engine.click_at(engine.frames_run(), 100, 100, 2);
  engine.run_frames(2);
  ASSERT_FALSE(system_menu_open());

  ASSERT_TRUE(menu_item({"終了", "タイトルへ戻る"}));
  ASSERT_TRUE(engine.run_until([] { return g_words.ConfirmKind == CONFIRM_KIND_TITLE; }, 30));
  engine.run_frames(30);
  // The 400 x 160 panel centred on the 320 x 240 game: its left edge at -40,
  // its bottom at 200; yes is centred at x 60 (a quarter in), 144 to 184.
  EXPECT_EQ(pixel(engine, 60, 164), pixel(engine, 5, 130)) << "the yes button in the panel's own grey";
  engine.click_at(engine.frames_run(), 60, 164);
  EXPECT_TRUE(engine.run_until([] { return V(9) == 1; }, 300)) << "yes returns to the title";
}

TEST(GuideExamples, WithoutItsPicturesTheSaveScreenLeavesTheSceneInView) {
  TempFolder game;
  EngineDriver engine(write_game(game, IN_A_GAME));
  ASSERT_TRUE(engine.run_until([] { return GameState()[1] == 1 && g_words.TextState == 1; }, 300));
  ASSERT_TRUE(menu_item({"セーブ"}));
  ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_SAVE_LOAD; }, 30));
  engine.run_frames(30);
  EXPECT_EQ(pixel(engine, WIDTH - 5, 100), ROOM);
  engine.click_at(engine.frames_run(), 100, 100, 2);
  EXPECT_TRUE(engine.run_until([] { return g_words.OverlayMode != OVERLAY_SAVE_LOAD; }, 60)) << "a right click closes it";
}

// A sprite faded out is unseen in the game and still drawn in the save
// screen's picture of the scene, until @OBJ_DEL.
TEST(GuideExamples, AFadedSpriteShowsInTheSaveScreenUntilDeleted) {
  TempFolder game;
  EngineDriver engine(write_game(game, author_guide::example("faded-in-saves"), {}, "screen_size_code = 4\n",
                                 {solid_picture_entry("SYS_SV1", WIDTH, HEIGHT, 0x00000000u)}));
  // Whether the save screen shows the sprite (at 40, 140) and the hidden
  // character (at 160, 220), both unseen in the game.
  const auto shown_in_save_screen = [&](int marker) {
    run_to_marker(engine, marker);
    EXPECT_TRUE(engine.run_until([] { return g_words.TextState == 1; }, 300));
    EXPECT_EQ(pixel(engine, 40, 140), ROOM) << "the sprite unseen in the game";
    EXPECT_EQ(pixel(engine, 160, 220), ROOM) << "the character unseen in the game";
    EXPECT_TRUE(menu_item({"セーブ"}));
    EXPECT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_SAVE_LOAD; }, 30));
    engine.run_frames(30);
    // Blended under the screen's own picture: HANA's green, a little darker.
    const auto green = [&](int x, int y) {
      const uint32_t seen = pixel(engine, x, y);
      return ((seen >> 8) & 0xFFu) >= 0xA0u && ((seen >> 16) & 0xFFu) < 0x20u;
    };
    const std::pair shown{green(40, 140), green(160, 220)};
    engine.click_at(engine.frames_run(), 300, 230, 2);
    EXPECT_TRUE(engine.run_until([] { return g_words.OverlayMode != OVERLAY_SAVE_LOAD; }, 60));
    engine.run_frames(5);
    return shown;
  };
  EXPECT_EQ(shown_in_save_screen(1), std::pair(true, true));
  engine.click_at(engine.frames_run(), 100, 100);
  EXPECT_EQ(shown_in_save_screen(2), std::pair(false, true)) << "the character until it comes on";
}

TEST(GuideExamples, LoadScreenWaitsUntilClosed) {
  PlayedExample played("load-screen");
  EngineDriver& engine = played.engine;
  ASSERT_TRUE(engine.run_until([] { return g_words.OverlayMode == OVERLAY_SAVE_LOAD; }, 60));
  engine.run_frames(30);
  EXPECT_EQ(V(1), 0) << "waits while the screen is open";
  engine.click_at(engine.frames_run(), 100, 100, 2);
  EXPECT_TRUE(engine.run_until([] { return V(1) == 1; }, 60));
}

// The definitions the engine read from the guide's two "_sprset" examples.
TEST(GuideExamples, RuleSprDropsTheFirstDataLineAndRuleSpr2KeepsIt) {
  const std::vector<author_guide::Example> all = author_guide::examples();
  const auto data_example = [&](const std::string& first_line) {
    const auto found = std::find_if(all.begin(), all.end(), [&](const author_guide::Example& e) {
      return e.text.rfind(first_line + "\n", 0) == 0;
    });
    EXPECT_NE(found, all.end()) << first_line;
    return found == all.end() ? std::string() : found->text;
  };
  for (const auto& [first_line, defined, dropped] :
       {std::tuple{"#RULE_SPR", "#HANA_B", "#HANA_A"}, std::tuple{"#RULE_SPR2", "#HANA_A", ""}}) {
    SCOPED_TRACE(first_line);
    TempFolder game;
    EngineDriver engine(write_game(game, "@WHIPPER 0\n", {script_entry("_SPRSET", data_example(first_line))}));
    const std::vector<std::string>& lines = g_definitions.character_lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), defined), lines.end());
    if (*dropped) {
      EXPECT_EQ(std::find(lines.begin(), lines.end(), dropped), lines.end());
    }
  }
}

TEST(GuideExamples, SysMesGivesThePanelsTexts) {
  TempFolder game;
  EngineDriver engine(
      write_game(game, "@WHIPPER 0\n", {script_entry("_SYS_MES", author_guide::example("sys-mes"))}));
  EXPECT_EQ(g_strings.confirm_texts[CONFIRM_TITLE], platform::utf8_to_cp932("タイトルに戻りますか？"));
}

// The configuration's claims: a screen size code left out makes the game
// 640 x 480, and a black first colour gives the built-in colours.
TEST(GuideExamples, ScreenSizeCodeAndTheFirstColour) {
  struct Case {
    const char* config;
    int width;
    uint32_t text_colour;    // S30
    uint32_t choice_colour;  // S32
  };
  const Case cases[] = {
      {"", 640, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"screen_size_code = 4\ngame_colours = 0x000000, 0xFF0000, 0x00FF00\n", WIDTH, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"screen_size_code = 4\ngame_colours = 0x010101, 0xFF0000, 0x00FF00\n", WIDTH, 0xFF010101u, 0xFF00FF00u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    TempFolder game;
    EngineDriver engine(write_game(game, "@WHIPPER 0\n", {}, c.config));
    EXPECT_EQ(g_system.game_width, c.width);
    EXPECT_EQ(static_cast<uint32_t>(GameState()[30]), c.text_colour);
    EXPECT_EQ(static_cast<uint32_t>(GameState()[32]), c.choice_colour);
  }
}

}  // namespace
