// The character layer. In layout mode a script names up to five characters
// at once and they stand side by side at the centres of GameState S70 to S84;
// each name is a picture or a "#" composite of a body and up to six parts from
// the character definitions. In slot mode single pictures go into any of 15
// slots at explicit places, with their own opacity and zoom. Two caches of 15
// graphs each (bodies and parts) keep pictures between scenes.
#pragma once

#include <array>
#include <string>

#include "present/definitions.h"

constexpr int CHARACTER_SLOTS = 15;
constexpr int LAYOUT_CHARACTERS = 5;
constexpr int CHARACTER_LAYERS = 7;  // a body and up to six parts
constexpr int CHARACTER_CACHE_SLOTS = 15;
constexpr int SLOT_MODE = -1;  // the layer's count while in slot mode

// GameState words of the layer.
enum CharacterWord : int {
  CHARACTER_SLOT_Y = 55,    // + n: slot mode, the y the script gave slot n
  CHARACTER_CENTRE_X = 70,  // + n: slot mode, the x of slot n; layout mode, see layout_centre_word
  CHARACTER_ALPHA = 95,     // + i: layout mode, opacity of character i, * 256
  CHARACTER_OFFSET_X = 100,  // + i: layout mode, offset from its place, * 256
  CHARACTER_OFFSET_Y = 105,
  CHARACTER_ORDER = 50,  // the draw order of layout mode
};

struct CharacterSlot {
  // The name the script gave lives in g_strings.character_names.
  int layers = 0;  // 0 none, 1 a body, n a body and n - 1 part layers
  // Entry 0 is the body's slot in the body cache, entries 1 to 6 the parts'
  // slots in the part cache; -1 none.
  std::array<int, CHARACTER_LAYERS> layer_slots{-1, -1, -1, -1, -1, -1, -1};
  // The picture each layer shows, with a part's place relative to the body:
  // kept per character, since characters share cached parts, and so that
  // thumbnails and graph rebuilds can fetch every picture by name.
  std::array<PictureLine, CHARACTER_LAYERS> layer_pictures;
  int x = 0;  // top-left of the body
  int y = 0;
  int alpha = 0;  // slot mode: opacity 0-255
  int zoom = 0;   // slot mode: percent; 0 draws unscaled
  int body_width = 0;
  int body_height = 0;
  int half_width = 0;
  int top = 0;  // the body's y before the slot's own y is added
  int centre_x = 0;  // slot mode: the point a zoomed body is scaled about
  int centre_y = 0;
};

struct CachedCharacterPicture {
  // The name lives in g_strings.character_picture_cache_names or
  // character_part_cache_names.
  int graph = -1;  // owned
  int width = 0;
  int height = 0;
  int age = 0;  // 0: free
};

struct CharacterLayer {
  int count = 0;  // names laid out (0 to 5), or SLOT_MODE
  std::array<CharacterSlot, CHARACTER_SLOTS> slots;
  std::array<CachedCharacterPicture, CHARACTER_CACHE_SLOTS> bodies;
  std::array<CachedCharacterPicture, CHARACTER_CACHE_SLOTS> parts;
};

extern CharacterLayer g_characters;

// Lays out names 0 to count - 1 (a transition kind, negative for none).
void set_characters(int transition);
// The opacities and offsets of the layout characters, S95 to S109.
using LayoutMoves = std::array<int32_t, 3 * LAYOUT_CHARACTERS>;
LayoutMoves layout_moves();
void set_layout_moves(const LayoutMoves& moves);
// Lays out the names as set_characters does, but keeps the opacities and
// offsets that S95 to S109 hold: a scene shown again (a loaded game, the
// page the history replay returns to) keeps its characters moved and hidden.
void set_characters_keeping_moves(int transition);
// Slot mode: puts the picture into slot n (0-14) with its centre at x.
void show_character(int n, const std::string& name, int x, int y);
// 255 or -1 hides every slot and returns to layout mode; 0-14 one slot.
void hide_character(int n);
// Moves a slot-mode body: x is its centre, y its offset as show_character takes them.
void set_character_position(int n, int x, int y);
// After a saved game in slot mode: shows every named slot again at its words.
void reload_characters();
// Layout mode, blocking: type 0 fades character i (0-4) in from the offset
// (x, y), 1 fades it out while moving to (x, y), 2 moves it there.
void move_character(int type, int i, int time_ms, int x, int y);
// Frees both caches and returns to an empty layout, then starts the transition.
void clear_characters(int transition);
// After the kit dropped every graph. full = 1 remakes the cache graphs in
// place from their pictures' names, changing no word, slot, position,
// opacity or zoom; full = 0 empties both caches and every character's
// layers, so the next set_characters or reload_characters lays them anew.
void rebuild_character_graphs(int full);
// The cache slot holding the picture, loading it on a miss; -1 when missing
// (also for an empty name, which changes nothing).
int cache_character_picture(const std::string& name);
int cache_character_part(const std::string& name);
void flush_character_picture_cache();
void flush_character_part_cache();

// Draws the layer for one frame (layout order by S50, or the 15 slots).
void draw_characters();
// Blends the characters into the scene image, fetching each picture by name.
void compose_characters_image(int image);
