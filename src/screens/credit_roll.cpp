/*
 * Runs the credit roll as its own game mode, with all state in g_credit_roll. start_credit_roll
 * sizes a ring of line slots and switches the mode; the script answers each CreditLineRequest with
 * add_credit_line, and tick_credit_roll moves the lines and cross-fades the two picture layers in
 * steps of 0.1 ms. draw_credit_roll scales every alpha by an end fade. Once end_credit_roll has
 * started that fade and it reaches zero, the roll releases itself and the scene is rebuilt.
 */
#include "screens/credit_roll.h"

#include <algorithm>
#include <cstdint>

#include "base/state_reset.h"
#include "kit/picture.h"
#include "present/glyph_atlas.h"
#include "present/graph_restore.h"
#include "present/layer_common.h"
#include "present/picture_cache.h"
#include "present/sound.h"
#include "screens/screen_mode.h"
#include "screens/screen_pictures.h"
#include "screens/system_menus.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/state_words.h"
#include "script/variables.h"
#include "shell/config.h"
#include "shell/return_to_play.h"
#include "shell/state.h"

CreditRoll g_credit_roll;

namespace {

constexpr int FAST_ROLL_FLAG = 999;    // persistent flag E999: the game was cleared
constexpr int FULL_FADE = 256;
constexpr int MUSIC_FADE_STEP = 4;

void free_line(CreditLine& line) {
  free_screen_picture(line.image, line.graph);
  line = CreditLine{};
}

// Every line and picture graph freed; the pictures' soft images belong to
// the picture cache.
void free_roll_pictures_and_lines() {
  CreditRoll& roll = g_credit_roll;
  for (CreditLine& line : roll.slots) free_line(line);
  for (int& graph : roll.picture_graphs) release_graph(graph);
  roll.picture_images = {-1, -1};
}

void reset_credit_roll() {
  free_roll_pictures_and_lines();
  g_credit_roll = CreditRoll{};
}

// Registering at static initialisation lets the shared state reset free the roll's pictures as
// well as clear its fields.
const bool credit_roll_registered = register_state_reset(reset_credit_roll);

// The line's rise and fade for one tick; lines stand still while the roll
// ends.
void tick_line(CreditLine& line) {
  const CreditRoll& roll = g_credit_roll;
  if (line.image == -1) return;
  if (roll.paused == 0) line.y -= 1;
  if (line.alpha < 255) line.alpha += 2;
  // Below the fade-out height the alpha follows the line down: at y 100 it is 200, at y 1 it is 2,
  // and at y 0 the next step frees the slot.
  if (line.y < CREDIT_FADE_OUT_Y) line.alpha = 2 * line.y;
  if (line.y < 1) free_line(line);
}

void tick_pictures() {
  CreditRoll& roll = g_credit_roll;
  // The newer layer gains 1 per tick up to 255 while the older loses 1, and both stop once the
  // newer is opaque.
  int& current = roll.picture_alphas[roll.current_layer];
  int& other = roll.picture_alphas[1 - roll.current_layer];
  if (current >= 255) return;
  current += 1;
  if (other != 0) other -= 1;
}

void tick_once(int step) {
  CreditRoll& roll = g_credit_roll;
  roll.clock += step;
  if (roll.ending == 0) {
    for (CreditLine& line : roll.slots) tick_line(line);
  }
  tick_pictures();
  // A request is raised only when the clock passes the interval. At 60 Hz the step is 166, so an
  // interval of 1000 needs 7 ticks (996 is not yet past it).
  if (roll.clock > roll.interval) {
    g_words.CreditLineRequest = 1;
    roll.clock = 0;
  }
}

int ticks_this_frame() {
  // A fast roll runs 30 ticks a frame but falls back to real time during the end fade. Otherwise
  // it runs one tick plus the lag frames recorded, and consumes them.
  if (g_credit_roll.fast != 0 && g_credit_roll.ending == 0) return CREDIT_FAST_TICKS;
  const int ticks = 1 + std::max(0, g_system.lag_frames);
  g_system.lag_frames = 0;
  return ticks;
}

void draw_at_alpha(int x, int y, int graph, int alpha, int transparent) {
  if (graph == -1) return;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, alpha);
  kit::DrawGraph(g_system.draw_offset_x + x, g_system.draw_offset_y + y, graph, transparent);
}

// The fade factor of this frame: 256 while running, then 255 down to 0.
int fade_factor() {
  CreditRoll& roll = g_credit_roll;
  if (roll.ending == 0) return FULL_FADE;
  // The counter grows once per draw: ending 1 gives 255 and ending 256 gives 0, so the fade lasts
  // 256 drawn frames.
  const int factor = std::max(0, FULL_FADE - roll.ending);
  roll.ending += 1;
  return factor;
}

// The fade is over: the scene is made anew and play mode goes on.
void finish_credit_roll() {
  // The release comes first: it frees the roll and sets play mode before the scene resources are
  // reset and the graphics restored.
  release_credit_roll();
  reset_scene_resources(0);
  restore_graphics(0);
  g_words.TextState = 0;
}

}  // namespace

void start_credit_roll(int x, int interval, int line_height) {
  // The old handles are freed before the struct is reset, because the assignment alone would only
  // forget them.
  free_roll_pictures_and_lines();
  CreditRoll& roll = g_credit_roll;
  roll = CreditRoll{};
  // A height of 0 would divide by zero in the slot count below.
  if (line_height <= 0) {
    report_script_problem("ROLLMODE の行の高さが0以下なので1とする");
    line_height = 1;
  }
  roll.line_height = line_height;
  roll.centre_x = x;
  // The script's interval in 0.1 ms, held where an int can hold it.
  roll.interval = static_cast<int>(std::clamp<int64_t>(int64_t{interval} * 10, INT32_MIN, INT32_MAX));
  g_words.CreditLineRequest = 1;
  // For example, a 720-pixel screen with 30-pixel lines gets 34 slots.
  roll.slots.assign(static_cast<size_t>(g_system.game_height / line_height + 10), CreditLine{});
  g_words.GameMode = GAME_CREDIT_ROLL;
  GameState()[BGM_ONCE] = 1;
  refresh_window_menu_enable();
}

void add_credit_line(const std::string& text) {
  CreditRoll& roll = g_credit_roll;
  // The request is cleared first, so a call that adds nothing still answers it.
  g_words.CreditLineRequest = 0;
  if (roll.ending != 0 || roll.slots.empty()) return;
  // The ring wraps, and the slot it reaches is freed even if its old line is still rising.
  roll.current_slot = (roll.current_slot + 1) % static_cast<int>(roll.slots.size());
  CreditLine& line = roll.slots[roll.current_slot];
  free_line(line);
  if (text.empty()) return;  // a gap in the roll
  // For example, 10 bytes at pitch 24 give 10 * 24 / 2 + 20 = 140 pixels. This is computed in 64
  // bits, then clamped.
  const int64_t wide = static_cast<int64_t>(text.size()) * g_config.text_pitch_x / 2 + 20;
  const int width = static_cast<int>(std::clamp<int64_t>(wide, 0, INT32_MAX));
  line.image = kit::MakeARGB8ColorSoftImage(width, roll.line_height);
  if (line.image == -1) return;
  draw_text_line(text, 0, 0, line.image, g_config.text_pitch_x - 2);
  line.graph = kit::CreateGraphFromSoftImage(line.image);
  line.y = CREDIT_LINE_START_Y;
  line.x = roll.centre_x - width / 2;
  // Starting at 1, tick_line raises it 1, 3, 5 … to exactly 255.
  line.alpha = 1;
}

void show_credit_picture(const std::string& name) {
  CreditRoll& roll = g_credit_roll;
  // The new picture takes the layer that was not current and starts transparent, so it fades in
  // over the old one.
  roll.current_layer = 1 - roll.current_layer;
  const int layer = roll.current_layer;
  roll.picture_images[layer] = load_picture_cached(name, nullptr, nullptr);
  remake_screen_graph(roll.picture_images[layer], roll.picture_graphs[layer]);
  roll.picture_alphas[layer] = 0;
}

// The lines keep their soft images and the pictures their handles until the
// fade ends, so a screen-mode switch during the fade can remake the graphs.
void end_credit_roll() {
  // This acts only while the roll runs; any nonzero ending also stops line movement and further
  // requests.
  if (g_words.GameMode != GAME_CREDIT_ROLL) return;
  g_credit_roll.ending = 1;
  start_bgm_fade_out(MUSIC_FADE_STEP);
}

void pause_credit_roll() { g_credit_roll.paused = 1; }

void tick_credit_roll() {
  // One frame in 0.1 ms, at least 1: 60 Hz gives 166.
  const int step = std::max(1, 10000 / game_refresh_rate());
  for (int ticks = ticks_this_frame(); ticks > 0; --ticks) tick_once(step);
  if (g_credit_roll.ending != 0) g_words.CreditLineRequest = 0;
}

void draw_credit_roll() {
  const CreditRoll& roll = g_credit_roll;
  const int factor = fade_factor();
  draw_at_alpha(0, 0, roll.picture_graphs[0], factor * roll.picture_alphas[0] / FULL_FADE, 0);
  draw_at_alpha(0, 0, roll.picture_graphs[1], factor * roll.picture_alphas[1] / FULL_FADE, 1);
  for (const CreditLine& line : roll.slots) draw_at_alpha(line.x, line.y, line.graph, factor * line.alpha / FULL_FADE, 1);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  // The release must run after the last draw, since it frees the graphs drawn just above.
  if (factor == 0) finish_credit_roll();
}

void credit_roll_input(int) {
  // Any press speeds the roll up, but only once persistent flag 999 is set; the buttons are
  // ignored.
  if (test_global_flag(FAST_ROLL_FLAG)) g_credit_roll.fast = 1;
}

void rebuild_credit_roll_graphs() {
  CreditRoll& roll = g_credit_roll;
  for (CreditLine& line : roll.slots) remake_screen_graph(line.image, line.graph);
  for (int layer = 0; layer < 2; ++layer) remake_screen_graph(roll.picture_images[layer], roll.picture_graphs[layer]);
}

void release_credit_roll() {
  // The call does nothing when no roll runs or is left over, so callers may call it freely.
  if (g_words.GameMode != GAME_CREDIT_ROLL && g_credit_roll.slots.empty()) return;
  free_roll_pictures_and_lines();
  g_credit_roll = CreditRoll{};
  g_words.CreditLineRequest = 0;
  g_words.GameMode = GAME_PLAY;
  GameState()[BGM_ONCE] = 0;
  refresh_window_menu_enable();
}
