// The sprite layer: 32 free pictures whose numbers live in GameState words
// S200 + 8k to S207 + 8k, so scripts read and write them and they are saved
// with a game. The state word chooses where in the frame a sprite is drawn:
// 1 under the characters, 2 over them, 3 over the message window.
#pragma once

#include <array>
#include <string>

constexpr int SPRITE_COUNT = 32;
constexpr int SPRITE_WORD_BASE = 200;
constexpr int SPRITE_WORDS = 8;

enum SpriteWord : int {
  SPRITE_STATE = 0,  // 0 hidden, 1-3 the place in the frame, above 3 never drawn
  SPRITE_X = 1,
  SPRITE_Y = 2,
  SPRITE_ALPHA = 3,  // 0-255
  SPRITE_FIRST_SPARE = 4,
  SPRITE_LAST_SPARE = 6,
};

struct SpriteSlot {
  // The picture's name lives in g_strings.sprite_names.
  int graph = -1;  // owned
};

extern std::array<SpriteSlot, SPRITE_COUNT> g_sprites;

// The GameState word of sprite k (0-31).
int32_t& sprite_word(int k, SpriteWord word);

void show_sprite(int k, const std::string& name, int x, int y);
// 255 or -1 hides all 32.
void hide_sprite(int k);
// Blocking: type 0 fades sprite k in from (x, y) back to its place, 1 fades
// it out while moving to (x, y), 2 moves it there.
void move_sprite(int type, int k, int time_ms, int x, int y);
// Makes every shown sprite's image and graph again from its name.
void reload_sprites();
// After the kit dropped every graph: the same for every sprite with a name,
// whatever its state, so one a script set to state 0 shows its picture when
// the script sets its state again.
void rebuild_sprite_graphs();
void draw_sprites_in_state(int state);
// Blends the sprites of that state into the scene image, fetched by name,
// without their opacity words.
void compose_sprites_in_state(int image, int state);
