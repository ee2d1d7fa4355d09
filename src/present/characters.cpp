/*
 * Places characters on screen in layout mode or slot mode and draws them each frame, backed by two
 * aging caches of graphs, one for bodies and one for parts. set_characters and show_character fill
 * a CharacterSlot with cache slots, positions and picture lines. draw_characters and
 * compose_characters_image read those slots back, with the layout opacities and offsets taken from
 * GameState words. Every cache lookup first ages the slots that no character being kept on screen
 * uses, so a reused slot never swaps a visible character's picture. Callers catch up with a
 * pending colour-filter change before caching, so the caches are not emptied halfway through a
 * placement.
 */
#include "present/characters.h"

#include <algorithm>
#include <bitset>

#include "kit/picture.h"
#include "present/compositor.h"
#include "present/layer_common.h"
#include "present/picture_cache.h"
#include "screens/cs_screen.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "present/transitions.h"
#include "shell/state.h"

CharacterLayer g_characters;

namespace {

// Ages count cache lookups. A fresh load or hit sets 10 or 14, and each frame a picture is drawn
// it drops back to 4 or 8. Each later lookup that does not use it takes one off, and at 0 the slot
// is freed.
constexpr int BODY_AGE_FRESH = 10;
constexpr int PART_AGE_FRESH = 14;
constexpr int BODY_AGE_DRAWN = 4;
constexpr int PART_AGE_DRAWN = 8;
constexpr int PART_AGE_REFETCHED = 9;
// The opacity word holds 0-255 with 8 fraction bits, so full opacity is 65280.
constexpr int FULL_ALPHA_WORD = 255 * 256;

using Cache = std::array<CachedCharacterPicture, CHARACTER_CACHE_SLOTS>;
using CacheNames = std::array<std::string, CHARACTER_CACHE_SLOTS>;
using CacheSlots = std::bitset<CHARACTER_CACHE_SLOTS>;

// The cache slots that characters staying on screen draw from. Ageing and
// reuse pass over them, so no character ever wears another's picture.
struct CacheUse {
  CacheSlots bodies;
  CacheSlots parts;
};

// Draw order of layout mode by count (rows) and S50 (columns 0 to 4).
constexpr int LAYOUT_ORDER[LAYOUT_CHARACTERS][LAYOUT_CHARACTERS][LAYOUT_CHARACTERS] = {
    {{0}, {0}, {0}, {0}, {0}},
    {{0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}},
    {{0, 2, 1}, {2, 1, 0}, {0, 1, 2}, {2, 1, 0}, {0, 1, 2}},
    {{0, 3, 1, 2}, {0, 3, 2, 1}, {0, 3, 1, 2}, {3, 2, 1, 0}, {0, 1, 2, 3}},
    {{0, 4, 1, 3, 2}, {0, 4, 3, 2, 1}, {0, 4, 1, 2, 3}, {4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}},
};

CacheNames& body_names() { return g_strings.character_picture_cache_names; }
CacheNames& part_names() { return g_strings.character_part_cache_names; }

// Frees the graph and marks the slot free (age 0). The name is cleared so find_in_cache can never
// hit it; lookups of empty names return before searching.
void free_cache_slot(Cache& cache, CacheNames& names, int slot) {
  release_graph(cache[slot].graph);
  cache[slot].age = 0;
  names[slot].clear();
}

void flush_cache(Cache& cache, CacheNames& names) {
  for (int slot = 0; slot < CHARACTER_CACHE_SLOTS; ++slot) free_cache_slot(cache, names, slot);
}

// Slots in use are skipped entirely, so a character on screen keeps its picture however many
// lookups pass. Example: an unused slot of age 2 is freed on the second lookup that reaches here.
void age_cache(Cache& cache, CacheNames& names, const CacheSlots& in_use) {
  for (int slot = 0; slot < CHARACTER_CACHE_SLOTS; ++slot) {
    if (in_use[slot] || cache[slot].age <= 0) continue;
    if (--cache[slot].age == 0) free_cache_slot(cache, names, slot);
  }
}

int find_in_cache(const CacheNames& names, const std::string& name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// Loads the picture into that slot; -1 when it is missing.
int load_into_cache(Cache& cache, CacheNames& names, int slot, const std::string& name, int age) {
  // A missing picture leaves the slot exactly as it was. On success the old graph is released
  // before the new one is made, since the slot owns it.
  int width = 0;
  int height = 0;
  const int image = load_picture_cached(name, &width, &height);
  if (image == -1) return -1;
  CachedCharacterPicture& entry = cache[slot];
  release_graph(entry.graph);
  entry.graph = kit::CreateGraphFromSoftImage(image);
  entry.width = width;
  entry.height = height;
  entry.age = age;
  names[slot] = name;
  return slot;
}

// Ages first, so the lookup that ages a slot to 0 can already reuse it. On a miss the victim is
// the unused slot of lowest age, which is a free slot (age 0) if any exists. Ties go to the lowest
// index because the comparison is strict. Returns -1 only when every slot is in use or the load
// fails.
int cache_body(const std::string& name, const CacheSlots& in_use) {
  if (name.empty()) return -1;
  Cache& cache = g_characters.bodies;
  age_cache(cache, body_names(), in_use);
  const int hit = find_in_cache(body_names(), name);
  if (hit != -1) {
    cache[hit].age = BODY_AGE_FRESH;
    return hit;
  }
  int oldest = -1;
  for (int slot = 0; slot < CHARACTER_CACHE_SLOTS; ++slot) {
    if (!in_use[slot] && (oldest == -1 || cache[slot].age < cache[oldest].age)) oldest = slot;
  }
  if (oldest == -1) return -1;
  return load_into_cache(cache, body_names(), oldest, name, BODY_AGE_FRESH);
}

// Unlike bodies, parts are never evicted by age. A free, unused slot must exist before the name is
// even looked up, and when none is found the lookup is reported and fails even if the part is
// already cached.
int cache_part(const std::string& name, const CacheSlots& in_use) {
  if (name.empty()) return -1;
  Cache& cache = g_characters.parts;
  age_cache(cache, part_names(), in_use);
  int free_slot = -1;
  for (int slot = 0; slot < CHARACTER_CACHE_SLOTS && free_slot == -1; ++slot) {
    if (!in_use[slot] && cache[slot].age == 0) free_slot = slot;
  }
  if (free_slot == -1) {
    report_script_problem("エンジンの設計ミス");
    return -1;
  }
  const int hit = find_in_cache(part_names(), name);
  if (hit != -1) {
    cache[hit].age = PART_AGE_FRESH;
    return hit;
  }
  return load_into_cache(cache, part_names(), free_slot, name, PART_AGE_FRESH);
}

// Layer 0 names a body-cache slot and the other layers name part-cache slots, so each is marked in
// its own set. Layers of -1 (parts that failed to cache) mark nothing.
void add_use(CacheUse& use, const CharacterSlot& slot) {
  const int layers = std::min(slot.layers, CHARACTER_LAYERS);
  for (int layer = 0; layer < layers; ++layer) {
    const int cache_slot = slot.layer_slots[layer];
    if (cache_slot < 0) continue;
    (layer == 0 ? use.bodies : use.parts).set(cache_slot);
  }
}

// The cache slots of slots 0 to last (in layout mode, the characters laid
// out so far and what the one being laid out has placed).
CacheUse use_up_to(int last) {
  CacheUse use;
  for (int n = 0; n <= last; ++n) add_use(use, g_characters.slots[n]);
  return use;
}

// The cache slots of every slot but n.
CacheUse use_except(int n) {
  CacheUse use;
  for (int other = 0; other < CHARACTER_SLOTS; ++other) {
    if (other != n) add_use(use, g_characters.slots[other]);
  }
  return use;
}

// Only the layers are cleared. Position, opacity and the script's name stay, so a layout can keep
// a name it no longer shows.
void empty_slot_layers(CharacterSlot& slot) {
  slot.layers = 0;
  slot.layer_slots.fill(-1);
  slot.layer_pictures = {};
}

bool has_body(const CharacterSlot& slot) { return slot.layers > 0 && slot.layer_slots[0] >= 0; }

// The body's y before any offset, by the configured standing mode.
int body_top(int height) {
  // Example for the default mode: a game height of 600 and a body of 450 give 150, so the body
  // stands on the bottom edge. In mode 2, an anchor of 500 at 80 percent with a height of 400
  // gives 500 - 320 = 180.
  switch (g_config.character_y_mode) {
    case 1: return 0;
    case 2: return g_config.character_anchor_line - height * g_config.character_anchor_percent / 100;
    default: return g_system.game_height - height;
  }
}

// Places a slot-mode body: x is its centre, y its offset from the standing place.
void place_slot_body(CharacterSlot& slot, int x, int y) {
  // The sums are widened to 64 bits before clamping so that large script values cannot overflow.
  // Example: x 400 with half_width 150 puts the left edge at 250. The centre used for zoom is the
  // body's middle, so it follows y, not the standing line.
  slot.x = clamp_position(int64_t{x} - slot.half_width);
  slot.y = clamp_position(int64_t{y} + slot.top);
  slot.centre_x = x;
  slot.centre_y = clamp_position(int64_t{slot.y} + slot.body_height / 2);
}

// Makes the cached body picture the slot's only layer, placed as
// place_slot_body places it.
void show_body(CharacterSlot& slot, int body_slot, const std::string& name, int x, int y) {
  // half_width and top are stored so that set_character_position can move the body later without
  // the picture's size.
  const CachedCharacterPicture& picture = g_characters.bodies[body_slot];
  slot.body_width = picture.width;
  slot.body_height = picture.height;
  slot.half_width = picture.width / 2;
  slot.top = body_top(picture.height);
  place_slot_body(slot, x, y);
  slot.layer_slots[0] = body_slot;
  slot.layer_pictures[0] = PictureLine{name};
  slot.layers = 1;
}

// The centres of each layout count follow one another in the words. Count 1 uses S70, count 2 uses
// S71-S72, count 3 uses S73-S75, count 4 uses S76-S79 and count 5 uses S80-S84. Example: count 3,
// i 2 gives 70 + 3 + 2 = 75.
int layout_centre_word(int count, int i) { return CHARACTER_CENTRE_X + count * (count - 1) / 2 + i; }

void lay_out_composite(int i, const std::string& name, int centre) {
  CharacterSlot& slot = g_characters.slots[i];
  bool found = false;
  const std::vector<std::string> lines =
      find_definition(g_definitions.character_lines, name, CHARACTER_LAYERS, &found);
  if (!found) {
    report_script_problem("GRA:", name, " がない");
    return;
  }
  if (lines.empty()) return;
  const PictureLine body = parse_picture_line(lines[0]);
  const int body_slot = cache_body(body.name, use_up_to(i).bodies);
  if (body_slot == -1) return;
  const CachedCharacterPicture& picture = g_characters.bodies[body_slot];
  // The body line's own x and y shift it from the layout centre and the standing line. Other slot
  // fields (sizes, top) stay empty, and layout drawing does not read them.
  slot.x = clamp_position(int64_t{centre} + body.x - picture.width / 2);
  slot.y = clamp_position(int64_t{body_top(picture.height)} + body.y);
  slot.layer_slots[0] = body_slot;
  slot.layer_pictures[0] = body;
  slot.layers = 1;
  // Line n becomes layer n. A part that fails to cache still counts in layers with a -1 slot,
  // which drawing and composing skip. Each part's lookup sees the parts this character already
  // placed, so one part cannot replace another.
  for (size_t line = 1; line < lines.size(); ++line) {
    const PictureLine part = parse_part_line(lines[line]);
    slot.layer_slots[line] = cache_part(part.name, use_up_to(i).parts);
    slot.layer_pictures[line] = part;
    slot.layers = static_cast<int>(line) + 1;
  }
}

void lay_out_picture(int i, const std::string& name, int centre) {
  const int body_slot = cache_body(name, use_up_to(i).bodies);
  if (body_slot != -1) show_body(g_characters.slots[i], body_slot, name, centre, 0);
}

void lay_out_character(int i, int count) {
  CharacterSlot& slot = g_characters.slots[i];
  // A slot whose name is empty, or whose body fails to load, ends with no layers and is not drawn.
  empty_slot_layers(slot);
  const std::string name = normalise_picture_name(g_strings.character_names[i]);
  if (name.empty()) return;
  const int centre = GameState()[layout_centre_word(count, i)];
  slot.x = centre;
  slot.y = 0;
  slot.alpha = 255;
  slot.zoom = 0;
  // A fresh layout resets every opacity and offset word of the character.
  // set_characters_keeping_moves restores them afterwards.
  GameState()[CHARACTER_ALPHA + i] = FULL_ALPHA_WORD;
  GameState()[CHARACTER_OFFSET_X + i] = 0;
  GameState()[CHARACTER_OFFSET_Y + i] = 0;
  if (name[0] == '#') {
    lay_out_composite(i, name, centre);
  } else {
    lay_out_picture(i, name, centre);
  }
}

// The graphs are released before the layer is replaced by defaults, because the new value would
// drop their handles without releasing them.
void reset_characters() {
  flush_cache(g_characters.bodies, body_names());
  flush_cache(g_characters.parts, part_names());
  g_characters = CharacterLayer{};
}

// Runs once at static initialisation and registers the reset with the state-reset hooks.
const bool characters_registered = register_state_reset(reset_characters);

}  // namespace

// These lookups protect no slot, so every slot ages and any slot may be chosen.
int cache_character_picture(const std::string& name) { return cache_body(name, {}); }
int cache_character_part(const std::string& name) { return cache_part(name, {}); }
void flush_character_picture_cache() { flush_cache(g_characters.bodies, body_names()); }
void flush_character_part_cache() { flush_cache(g_characters.parts, part_names()); }

namespace {

// Empties both caches and every slot's layers, which pointed into them.
void drop_caches_and_layers() {
  flush_character_picture_cache();
  flush_character_part_cache();
  for (CharacterSlot& slot : g_characters.slots) empty_slot_layers(slot);
}

// Gives every named cache slot a new graph of its picture; ages, sizes and
// the slots the characters draw from stay.
void remake_cache_graphs(Cache& cache, const CacheNames& names) {
  for (int slot = 0; slot < CHARACTER_CACHE_SLOTS; ++slot) {
    if (names[slot].empty()) continue;
    // No old graph is released here: both callers rely on rebuild_character_graphs having already
    // set the handles to -1. The null size pointers keep the stored width and height.
    cache[slot].graph = kit::CreateGraphFromSoftImage(load_picture_cached(names[slot], nullptr, nullptr));
  }
}

}  // namespace

// A count of 0 is an empty layout, which also leaves slot mode.
void clear_characters(int transition) {
  drop_caches_and_layers();
  g_characters.count = 0;
  if (transition >= 0) start_transition(transition);
}

void rebuild_character_graphs(int full) {
  // The kit has dropped every graph: the handles name nothing any more.
  for (CachedCharacterPicture& entry : g_characters.bodies) entry.graph = -1;
  for (CachedCharacterPicture& entry : g_characters.parts) entry.graph = -1;
  // Any value but 1 takes the dropping path.
  if (full != 1) {
    drop_caches_and_layers();
    return;
  }
  // A colour-filter change met halfway would empty the caches being rebuilt.
  follow_colour_filter_change();
  remake_cache_graphs(g_characters.bodies, body_names());
  remake_cache_graphs(g_characters.parts, part_names());
}

void set_characters(int transition) {
  CharacterLayer& layer = g_characters;
  // Leaving slot mode frees both caches and starts transition kind 0, and only then lays the names
  // out.
  if (layer.count == SLOT_MODE) clear_characters(0);
  // A colour-filter change empties the character caches on the next picture
  // load; catching up with it first keeps that from happening halfway through
  // placing characters.
  follow_colour_filter_change();
  // The count is clamped to 0-5 so that it can index the layout tables and centre words.
  layer.count = std::clamp(layer.count, 0, LAYOUT_CHARACTERS);
  for (int i = 0; i < layer.count; ++i) lay_out_character(i, layer.count);
  // Characters of a longer earlier layout leave the screen: slot mode would
  // otherwise draw them again, from cache slots that others may reuse now.
  for (int n = layer.count; n < CHARACTER_SLOTS; ++n) empty_slot_layers(layer.slots[n]);
  // The slots are already laid out when a negative transition returns, so the change shows at
  // once.
  if (transition < 0) return;
  start_transition(transition);
  // The script waits for the layout's transition, and a click neither ends
  // it nor is taken by it.
  if (g_words.BlockingEffect != 0) g_words.BlockingEffect = 3;
}

LayoutMoves layout_moves() {
  LayoutMoves moves{};
  // 15 words from S95: opacities at S95-S99, x offsets at S100-S104, y offsets at S105-S109.
  std::copy_n(GameState().begin() + CHARACTER_ALPHA, moves.size(), moves.begin());
  return moves;
}

void set_layout_moves(const LayoutMoves& moves) { std::copy(moves.begin(), moves.end(), GameState().begin() + CHARACTER_ALPHA); }

void set_characters_keeping_moves(int transition) {
  const LayoutMoves moves = layout_moves();
  set_characters(transition);
  set_layout_moves(moves);
}

namespace {

// A layout keeps the names of characters it no longer shows (cleared, or
// past a shorter layout's count). Slot mode shows every named slot again
// when a game is loaded, so on entering it those names are dropped: a load
// then shows only what the screen showed.
void forget_names_not_shown() {
  // Slots that still hold a body keep their names, so a layout character on screen stays and is
  // drawn as a plain slot-mode body.
  for (int n = 0; n < CHARACTER_SLOTS; ++n)
    if (!has_body(g_characters.slots[n])) g_strings.character_names[n].clear();
}

}  // namespace

void show_character(int n, const std::string& name, int x, int y) {
  if (n < 0 || n >= CHARACTER_SLOTS) return;
  follow_colour_filter_change();
  // Slot n's own pictures are not protected, since it is being replaced. The other 14 slots keep
  // theirs. A missing picture returns before anything changes, including the mode.
  const int body_slot = cache_body(name, use_except(n).bodies);
  if (body_slot == -1) return;
  // Runs before slot n is emptied, so slot n's name is forgotten only if it had no body; it is
  // then set below.
  if (g_characters.count != SLOT_MODE) forget_names_not_shown();
  CharacterSlot& slot = g_characters.slots[n];
  empty_slot_layers(slot);
  show_body(slot, body_slot, name, x, y);
  g_strings.character_names[n] = name;
  GameState()[CHARACTER_CENTRE_X + n] = x;
  GameState()[CHARACTER_SLOT_Y + n] = y;
  GameState()[CHARACTER_OFFSET_X + n] = 0;
  GameState()[CHARACTER_OFFSET_Y + n] = 0;
  slot.alpha = 255;
  slot.zoom = 0;
  g_characters.count = SLOT_MODE;
}

void hide_character(int n) {
  // Clears every name as well as the layers, so a later reload_characters brings nothing back. A
  // single slot hide leaves the mode unchanged.
  if (n == 255 || n == -1) {
    clear_characters(0);
    for (std::string& name : g_strings.character_names) name.clear();
    return;
  }
  if (n < 0 || n >= CHARACTER_SLOTS) return;
  empty_slot_layers(g_characters.slots[n]);
  g_strings.character_names[n].clear();
}

void set_character_position(int n, int x, int y) {
  if (n < 0 || n >= CHARACTER_SLOTS) return;
  // Uses the half_width and top stored by show_body, so the slot must have been shown first. The
  // words are updated so that a reload places the body here again.
  place_slot_body(g_characters.slots[n], x, y);
  GameState()[CHARACTER_CENTRE_X + n] = x;
  GameState()[CHARACTER_SLOT_Y + n] = y;
}

void reload_characters() {
  for (int n = 0; n < CHARACTER_SLOTS; ++n) {
    // The name is copied because show_character may clear and rewrite entries of the same name
    // array while it runs.
    const std::string name = g_strings.character_names[n];
    if (name.empty()) {
      empty_slot_layers(g_characters.slots[n]);
    } else {
      show_character(n, name, GameState()[CHARACTER_CENTRE_X + n], GameState()[CHARACTER_SLOT_Y + n]);
    }
  }
}

// Offsets and opacity are words with 8 fraction bits. Example: a fade-in from (40, 0) starts the x
// offset at 10240, moves it to 0 and ends with the opacity at 65280.
void move_character(int type, int i, int time_ms, int x, int y) {
  if (i < 0 || i >= LAYOUT_CHARACTERS || type < MOTION_FADE_IN || type > MOTION_MOVE) return;
  int32_t& offset_x = GameState()[CHARACTER_OFFSET_X + i];
  int32_t& offset_y = GameState()[CHARACTER_OFFSET_Y + i];
  int32_t& alpha = GameState()[CHARACTER_ALPHA + i];
  int target_x = x;
  int target_y = y;
  if (type == MOTION_FADE_IN) {
    offset_x = wrap_word(int64_t{x} * 256);
    offset_y = wrap_word(int64_t{y} * 256);
    target_x = target_y = 0;
  }
  // With a step count of 0 or less (for instance a time of 0), the motion jumps straight to its
  // end values below.
  const int steps = motion_steps(time_ms, g_words.SkipFlag != 0);
  if (steps > 0) {
    const bool finished = run_motion(type, steps, offset_x >> 8, offset_y >> 8, target_x, target_y,
                                     [&](int64_t step_x, int64_t step_y, int step_alpha) {
                                       offset_x = wrap_word(step_x * 256);
                                       offset_y = wrap_word(step_y * 256);
                                       alpha = step_alpha * 256;
                                     });
    // When run_motion reports it did not finish, the words keep the last step it wrote and the end
    // values are not forced.
    if (!finished) return;
  }
  offset_x = wrap_word(int64_t{target_x} * 256);
  offset_y = wrap_word(int64_t{target_y} * 256);
  alpha = type == MOTION_FADE_OUT ? 0 : FULL_ALPHA_WORD;
}

namespace {

int layout_slot_drawn(int count, int i) {
  const int order = GameState()[CHARACTER_ORDER];
  // An order word outside 0-4 draws in index order. Example: count 3 and order 0 draw characters
  // 0, 2, then 1, so character 1 is drawn last, over the others.
  if (order < 0 || order >= LAYOUT_CHARACTERS) return i;
  return LAYOUT_ORDER[count - 1][order][i];
}

// A part whose graph was lost is fetched again and given a new graph.
void refetch_part(int cache_slot) {
  // The name is copied before the picture is loaded again. The age of 9 marks the slot as in use
  // again even if it had been freed.
  const std::string name = part_names()[cache_slot];
  report_script_problem("描画リトライ:", name);
  CachedCharacterPicture& part = g_characters.parts[cache_slot];
  const int image = load_picture_cached(name, &part.width, &part.height);
  part.age = PART_AGE_REFETCHED;
  release_graph(part.graph);
  part.graph = kit::CreateGraphFromSoftImage(image);
}

void draw_part(const CharacterSlot& slot, int layer, int64_t x, int64_t y) {
  const int cache_slot = slot.layer_slots[layer];
  if (cache_slot < 0) return;
  CachedCharacterPicture& part = g_characters.parts[cache_slot];
  // A freed slot (age 0) is not revived here, so a part drawn from it still ages out.
  if (part.age != 0) part.age = PART_AGE_DRAWN;
  const int left = clamp_position(x + slot.layer_pictures[layer].x);
  const int top = clamp_position(y + slot.layer_pictures[layer].y);
  // DrawGraph returns -1 on failure. A part is fetched again and drawn once more only when its
  // slot still has a name to fetch by.
  if (kit::DrawGraph(left, top, part.graph, 1) != -1 || part_names()[cache_slot].empty()) return;
  refetch_part(cache_slot);
  kit::DrawGraph(left, top, part.graph, 1);
}

CachedCharacterPicture& drawn_body(const CharacterSlot& slot) {
  CachedCharacterPicture& body = g_characters.bodies[slot.layer_slots[0]];
  if (body.age != 0) body.age = BODY_AGE_DRAWN;
  return body;
}

// The opacity word shifted right by 8 gives the 0-255 blend level. The offsets are whole pixels
// after the same shift.
void draw_layout_character(int i, int64_t dx, int64_t dy) {
  const CharacterSlot& slot = g_characters.slots[i];
  if (!has_body(slot)) return;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, GameState()[CHARACTER_ALPHA + i] >> 8);
  const int64_t x = dx + slot.x + (GameState()[CHARACTER_OFFSET_X + i] >> 8);
  const int64_t y = dy + slot.y + (GameState()[CHARACTER_OFFSET_Y + i] >> 8);
  log_compose_step("character " + std::to_string(i));
  const CachedCharacterPicture& body = drawn_body(slot);
  // When the body fails to draw, its parts are skipped too, so they never float on their own.
  if (kit::DrawGraph(clamp_position(x), clamp_position(y), body.graph, 1) == -1) return;
  const int layers = std::min(slot.layers, CHARACTER_LAYERS);
  for (int layer = 1; layer < layers; ++layer) draw_part(slot, layer, x, y);
}

void draw_slot_character(const CharacterSlot& slot, int64_t dx, int64_t dy) {
  if (!has_body(slot)) return;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, slot.alpha);
  const CachedCharacterPicture& body = drawn_body(slot);
  if (slot.zoom == 0) {
    kit::DrawGraph(clamp_position(dx + slot.x), clamp_position(dy + slot.y), body.graph, 1);
    return;
  }
  // Example: a width of 300 at zoom 150 gives 450, drawn from centre_x - 225, so zoom scales about
  // the body's middle.
  const int64_t width = int64_t{slot.body_width} * slot.zoom / 100;
  const int64_t height = int64_t{slot.body_height} * slot.zoom / 100;
  const int64_t left = dx + slot.centre_x - width / 2;
  const int64_t top = dy + slot.centre_y - height / 2;
  kit::DrawExtendGraph(clamp_position(left), clamp_position(top), clamp_position(left + width),
                       clamp_position(top + height), body.graph, 1);
}

}  // namespace

void draw_characters() {
  // The sums are widened to 64 bits so that offset plus shake plus position cannot overflow before
  // clamping.
  const int64_t dx = int64_t{g_system.draw_offset_x} + g_shake.offset_x;
  const int64_t dy = int64_t{g_system.draw_offset_y} + g_shake.offset_y;
  const CharacterLayer& layer = g_characters;
  // Slot mode draws all 15 slots in index order, so a higher slot covers a lower one. It draws
  // only bodies, without parts.
  if (layer.count == SLOT_MODE) {
    for (const CharacterSlot& slot : layer.slots) draw_slot_character(slot, dx, dy);
  } else {
    const int count = std::min(layer.count, LAYOUT_CHARACTERS);
    for (int i = 0; i < count; ++i) draw_layout_character(layout_slot_drawn(count, i), dx, dy);
  }
  // The layers drawn after the characters start from full opacity.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
}

void compose_characters_image(int image) {
  const CharacterLayer& layer = g_characters;
  // Slot mode composes bodies at their unzoomed places with full opacity, whatever the slot's zoom
  // and alpha.
  if (layer.count == SLOT_MODE) {
    for (const CharacterSlot& slot : layer.slots) {
      if (has_body(slot)) blend_picture_by_name(image, slot.x, slot.y, slot.layer_pictures[0].name);
    }
    return;
  }
  const int count = std::min(layer.count, LAYOUT_CHARACTERS);
  for (int i = 0; i < count; ++i) {
    const CharacterSlot& slot = layer.slots[i];
    if (!has_body(slot)) continue;
    // Layout offsets are included but the opacity words are not. Parts are blended only after
    // their body blends, and parts that failed to cache (-1) are skipped.
    const int64_t x = int64_t{slot.x} + (GameState()[CHARACTER_OFFSET_X + i] >> 8);
    const int64_t y = int64_t{slot.y} + (GameState()[CHARACTER_OFFSET_Y + i] >> 8);
    if (!blend_picture_by_name(image, x, y, slot.layer_pictures[0].name)) continue;
    const int layers = std::min(slot.layers, CHARACTER_LAYERS);
    for (int layer_index = 1; layer_index < layers; ++layer_index) {
      if (slot.layer_slots[layer_index] < 0) continue;
      const PictureLine& part = slot.layer_pictures[layer_index];
      blend_picture_by_name(image, x + part.x, y + part.y, part.name);
    }
  }
}
