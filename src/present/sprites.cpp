/*
 * Keeps 32 sprites whose state, position and alpha live in GameState words, while this file owns
 * each sprite's graph handle, loaded from the cached picture named in g_strings.sprite_names.
 * show_sprite and hide_sprite write those words and the name, then load or release the graph.
 * move_sprite runs a blocking motion that writes each step's position and alpha into the words.
 * The reload functions rebuild graphs from names, and the draw and compose functions pick sprites
 * by their state word. A registered state reset releases every graph but leaves the words and
 * names.
 */
#include "present/sprites.h"

#include "kit/picture.h"
#include "present/compositor.h"
#include "present/layer_common.h"
#include "present/picture_cache.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "shell/state.h"

std::array<SpriteSlot, SPRITE_COUNT> g_sprites;

namespace {

// The number hide_sprite takes, like -1, to mean every sprite.
constexpr int ALL_SPRITES = 255;

bool sprite_number_valid(int k) { return k >= 0 && k < SPRITE_COUNT; }

// The old graph is released before the new one is stored, so a slot never holds two.
void load_sprite_picture(int k) {
  int& graph = g_sprites[k].graph;
  release_graph(graph);
  graph = kit::CreateGraphFromSoftImage(load_picture_cached(g_strings.sprite_names[k], nullptr, nullptr));
}

// Clearing the name as well makes both reload functions skip this slot later.
void hide_one_sprite(int k) {
  release_graph(g_sprites[k].graph);
  sprite_word(k, SPRITE_STATE) = 0;
  g_strings.sprite_names[k].clear();
}

void reset_sprites() {
  for (SpriteSlot& sprite : g_sprites) release_graph(sprite.graph);
}

const bool sprites_registered = register_state_reset(reset_sprites);

}  // namespace

// Sprite k's words start at 200 + 8k: for k = 3, SPRITE_ALPHA is word 200 + 24 + 3 = 227.
int32_t& sprite_word(int k, SpriteWord word) { return GameState()[SPRITE_WORD_BASE + SPRITE_WORDS * k + word]; }

void show_sprite(int k, const std::string& name, int x, int y) {
  if (!sprite_number_valid(k)) return;
  // State 2 draws the sprite over the characters. Spare words 4 to 6 are zeroed below, and word 7
  // is never written here.
  sprite_word(k, SPRITE_STATE) = 2;
  sprite_word(k, SPRITE_X) = x;
  sprite_word(k, SPRITE_Y) = y;
  sprite_word(k, SPRITE_ALPHA) = 255;
  for (int spare = SPRITE_FIRST_SPARE; spare <= SPRITE_LAST_SPARE; ++spare) {
    sprite_word(k, static_cast<SpriteWord>(spare)) = 0;
  }
  g_strings.sprite_names[k] = name;
  load_sprite_picture(k);
}

void hide_sprite(int k) {
  if (k == ALL_SPRITES || k == -1) {
    for (int n = 0; n < SPRITE_COUNT; ++n) hide_one_sprite(n);
  } else if (sprite_number_valid(k)) {
    hide_one_sprite(k);
  }
}

void move_sprite(int type, int k, int time_ms, int x, int y) {
  if (!sprite_number_valid(k) || type < MOTION_FADE_IN || type > MOTION_MOVE) return;
  int32_t& sprite_x = sprite_word(k, SPRITE_X);
  int32_t& sprite_y = sprite_word(k, SPRITE_Y);
  int32_t& alpha = sprite_word(k, SPRITE_ALPHA);
  int32_t target_x = x;
  int32_t target_y = y;
  if (type == MOTION_FADE_IN) {
    // A fade-in comes from (x, y) back to where the sprite stands.
    target_x = sprite_x;
    target_y = sprite_y;
    sprite_x = x;
    sprite_y = y;
  }
  // Either the skip flag or the skip-effects setting passes fast to motion_steps.
  const bool fast = g_words.SkipFlag != 0 || SettingsBlock()[SKIP_EFFECTS] != 0;
  const int steps = motion_steps(time_ms, fast);
  if (steps > 0) {
    const bool finished = run_motion(type, steps, sprite_x, sprite_y, target_x, target_y,
                                     [&](int64_t step_x, int64_t step_y, int step_alpha) {
                                       // wrap_word narrows each 64-bit step position back into a
                                       // 32-bit word.
                                       sprite_x = wrap_word(step_x);
                                       sprite_y = wrap_word(step_y);
                                       alpha = step_alpha;
                                     });
    // An unfinished motion leaves the last step's position and alpha in place instead of snapping
    // to the target.
    if (!finished) return;
  }
  // 0 steps leaves the alpha as it was; a negative time runs no step but
  // still ends the fade.
  if (steps != 0) alpha = type == MOTION_FADE_OUT ? 0 : 255;
  sprite_x = target_x;
  sprite_y = target_y;
}

namespace {

void reload_named_sprites(bool shown_only) {
  for (int k = 0; k < SPRITE_COUNT; ++k) {
    // Every graph is released first, even one that is not loaded again.
    release_graph(g_sprites[k].graph);
    const bool wanted = !shown_only || sprite_word(k, SPRITE_STATE) != 0;
    if (wanted && !g_strings.sprite_names[k].empty()) load_sprite_picture(k);
  }
}

}  // namespace

void reload_sprites() { reload_named_sprites(true); }
void rebuild_sprite_graphs() { reload_named_sprites(false); }

void draw_sprites_in_state(int state) {
  // 64-bit sums keep the draw offset, the shake offset and the sprite position from overflowing
  // before clamp_position.
  const int64_t dx = int64_t{g_system.draw_offset_x} + g_shake.offset_x;
  const int64_t dy = int64_t{g_system.draw_offset_y} + g_shake.offset_y;
  for (int k = 0; k < SPRITE_COUNT; ++k) {
    if (sprite_word(k, SPRITE_STATE) != state) continue;
    // Each sprite's own alpha word sets the blend, and higher numbers draw later, over lower ones.
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, sprite_word(k, SPRITE_ALPHA));
    kit::DrawGraph(clamp_position(dx + sprite_word(k, SPRITE_X)), clamp_position(dy + sprite_word(k, SPRITE_Y)),
                   g_sprites[k].graph, 1);
  }
  // Puts the blend back to full opacity so later drawing is not affected.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
}

void compose_sprites_in_state(int image, int state) {
  for (int k = 0; k < SPRITE_COUNT; ++k) {
    if (sprite_word(k, SPRITE_STATE) != state) continue;
    blend_picture_by_name(image, sprite_word(k, SPRITE_X), sprite_word(k, SPRITE_Y), g_strings.sprite_names[k]);
  }
}
