/*
 * Keeps the single background layer: load_background turns a name into a solid colour, a scrolled
 * end picture, a plain picture or a '#' composite (a base plus offset parts), and
 * draw_background_layer paints it each frame. State lives in g_background and in the zoom words of
 * GameState, which set_background_zoom and the loaders move through off, pending, on and ending.
 * The plain layer draws one graph plus part graphs from a small aging part cache. The zoom view
 * draws one owned soft image, built from a ring of base copies and scaled about a fixed-point
 * centre. rebuild_background_graphs recreates graph handles from the kept images and names.
 */
#include "present/background.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/definitions.h"
#include "present/layer_common.h"
#include "present/picture_cache.h"
#include "present/picture_scroll.h"
#include "present/soft_image_helpers.h"
#include "screens/cs_screen.h"
#include "screens/gallery_list.h"
#include "screens/screen_mode.h"
#include "present/transitions.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/state_words.h"
#include "shell/state.h"

BackgroundLayer g_background;

namespace {

// The number of cache_background_part calls a part survives unused: each call ages every slot by
// one and frees those that reach zero.
constexpr int PART_AGE_FRESH = 10;
// One composite's definition lines: the base line, then up to BACKGROUND_PART_LINES part lines
// that fill part_lines.
constexpr int COMPOSITE_LINES = 1 + BACKGROUND_PART_LINES;  // base and parts

// The zoom words live in GameState, so the script sees the same values this file changes.
int32_t& zoom_word(ZoomWord word) { return GameState()[word]; }

// Zoom words hold 32-bit values; arithmetic on them is done in 64 bits and
// wrapped back, so no script value can overflow.
int32_t to_fixed(int value) { return wrap_word(static_cast<int64_t>(value) * 256); }

void replace_graph(int& graph, int image) {
  release_graph(graph);
  graph = kit::CreateGraphFromSoftImage(image);
}

// Emptying the name is what marks the slot free: cache_background_part matches by name and
// rebuild_background_graphs skips empty names.
void free_part_slot(int slot) {
  g_strings.background_part_cache_names[slot].clear();
  release_graph(g_background.parts[slot].graph);
}

// Precondition: upper_name is not empty. The name is 'S' plus three or four characters, of which
// parse_hex_rgb3 reads only the first three.
bool is_solid_colour_name(const std::string& upper_name) {
  return upper_name[0] == 'S' && (upper_name.size() == 4 || upper_name.size() == 5);
}

void report_missing_composite(const std::string& name) {
  report_script_problem("GRA:", name, " がない");
}

// The composite's picture lines (base first), or nothing with found = false.
std::vector<PictureLine> composite_lines(const std::string& upper_name, bool* found) {
  std::vector<PictureLine> lines;
  for (const std::string& line : find_definition(g_definitions.background_lines, upper_name, COMPOSITE_LINES, found))
    lines.push_back(parse_picture_line(line));
  return lines;
}

void set_zoom_size(int width, int height) {
  zoom_word(ZOOM_WIDTH) = width;
  zoom_word(ZOOM_HEIGHT) = height;
}

// Makes the zoom image a copy of the picture, reusing it when it has the
// picture's size.
void copy_into_zoom_image(int picture) {
  BackgroundLayer& layer = g_background;
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(picture, &width, &height);
  int zoom_width = 0;
  int zoom_height = 0;
  kit::GetSoftImageSize(layer.zoom_image, &zoom_width, &zoom_height);
  // Same size means the existing buffer is overwritten in place instead of being released and
  // duplicated.
  if (zoom_width == width && zoom_height == height) {
    blit_soft_image(layer.zoom_image, 0, 0, picture);
  } else {
    release_soft_image(layer.zoom_image);
    layer.zoom_image = duplicate_soft_image(picture);
  }
  set_zoom_size(width, height);
}

// The zoom-cache slot holding a copy of the base picture, loaded into the
// next slot of the ring on a miss; nullptr when the picture is missing.
const ZoomCacheSlot* cached_zoom_base(const std::string& base_name) {
  BackgroundLayer& layer = g_background;
  for (const ZoomCacheSlot& slot : layer.zoom_cache) {
    // A hit needs a live image, so a slot whose load failed never matches.
    if (slot.image != -1 && slot.name == base_name) return &slot;
  }
  // On a miss the ring advances before evicting, and start_zoom_view restarts it at slot 0. The
  // slot is emptied before loading, so a failed load leaves it empty rather than stale.
  layer.zoom_ring = (layer.zoom_ring + 1) % ZOOM_CACHE_SLOTS;
  ZoomCacheSlot& slot = layer.zoom_cache[layer.zoom_ring];
  release_soft_image(slot.image);
  slot.name.clear();
  const int picture = load_picture_cached(base_name, nullptr, nullptr);
  if (picture == -1) return nullptr;
  // The slot gets a copy, so it keeps its picture after the picture cache drops the original.
  slot.image = duplicate_soft_image(picture);
  slot.name = base_name;
  return &slot;
}

// Blends the parts (the lines after the base) onto the zoom image. Each part
// is drawn from the picture cache at once, before the next load can drop it.
void blend_zoom_parts(const std::vector<PictureLine>& lines) {
  for (size_t line = 1; line < lines.size(); ++line) {
    const int part = load_picture_cached(lines[line].name, nullptr, nullptr);
    alpha_blend_soft_image(g_background.zoom_image, lines[line].x, lines[line].y, part);
  }
}

// done shows the rebuilt zoom, stop abandons the load with no transition, fall_through lets
// load_background run its plain path.
enum class ZoomedLoad { done, stop, fall_through };

// A new background while zoomed: rebuilds the zoom image in place. An
// undefined composite leaves the zoomed layer as it was.
ZoomedLoad load_zoomed_background(const std::string& upper_name) {
  BackgroundLayer& layer = g_background;
  // Any name starting with 'S' leaves the zoom: clear_background zeroes the zoom words, so the
  // plain path shows it unzoomed.
  if (upper_name[0] == 'S') {
    clear_background();
    return ZoomedLoad::fall_through;
  }
  // A plain picture is its own single base line; a composite replaces this with its definition.
  std::vector<PictureLine> lines{PictureLine{upper_name}};
  if (upper_name[0] == '#') {
    bool found = false;
    lines = composite_lines(upper_name, &found);
    if (!found) {
      report_missing_composite(upper_name);
      return ZoomedLoad::stop;
    }
  }
  release_graph(layer.zoom_graph);
  // The zoom cache is searched before any picture is requested, so a new
  // filter word must empty it first.
  follow_colour_filter_change();
  // Taking the base from the zoom cache lets alternating backgrounds reuse their owned copies
  // instead of reloading them.
  const ZoomCacheSlot* base = lines.empty() ? nullptr : cached_zoom_base(lines[0].name);
  if (!base) {
    // With no base the zoom image is gone but ZOOM_STATE stays on, so the plain path ends in
    // start_zoom_view, which tries the load again.
    release_soft_image(layer.zoom_image);
    return ZoomedLoad::fall_through;
  }
  copy_into_zoom_image(base->image);
  blend_zoom_parts(lines);
  layer.zoom_graph = kit::CreateGraphFromSoftImage(layer.zoom_image);
  return ZoomedLoad::done;
}

// Makes image the plain layer's picture, rebuilding the graph when it changed.
void show_plain_image(int image, bool force_new_graph, bool flush_parts) {
  BackgroundLayer& layer = g_background;
  // The same image keeps its graph unless forced; layer.image is updated even when the load gave
  // -1.
  if (image != layer.image || force_new_graph) {
    // Only the solid and plain-picture loads flush the part cache; a composite keeps it so shared
    // parts are reused.
    if (flush_parts) flush_background_part_cache();
    replace_graph(layer.graph, image);
  }
  layer.image = image;
}

void load_solid_colour(const std::string& written_name) {
  BackgroundLayer& layer = g_background;
  // Made at game size on each load; load_background has already released the previous solid image.
  layer.solid_image = kit::MakeXRGB8ColorSoftImage(g_system.game_width, g_system.game_height);
  // written_name keeps the script's case, so the three digits after 'S' are read as written: for
  // example "S0F8" gives 0x00F080.
  const uint32_t colour = parse_hex_rgb3(written_name.substr(1));
  kit::FillSoftImage(layer.solid_image, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 255);
  show_plain_image(layer.solid_image, false, true);
}

// Shows the composite's base on the plain layer and its parts through the
// part cache, each part line keeping its own offset.
void load_plain_composite(const std::vector<PictureLine>& lines) {
  BackgroundLayer& layer = g_background;
  // Reset first, so a composite with no definition lines draws no stale parts.
  layer.part_count = 0;
  if (lines.empty()) return;
  // With a colour filter set, the base graph is rebuilt even when the handle matches.
  show_plain_image(load_picture_cached(lines[0].name, nullptr, nullptr), GameState()[COLOUR_FILTER] != 0, false);
  for (size_t line = 1; line < lines.size(); ++line) {
    // A part whose picture is missing gets slot -1, which draw_background_layer skips; part_count
    // counts every part line, filled or not.
    layer.part_lines[line - 1] = {cache_background_part(lines[line].name), lines[line].x, lines[line].y};
    layer.part_count = static_cast<int>(line);
  }
}

// Starts showing the zoom set for this background (state 1 or 2): an owned
// copy of the base with the parts blended in, all loaded by name through the
// picture cache so that the colour filter applies alike. No lines stand for
// a solid colour, whose own image is zoomed.
void start_zoom_view(const std::vector<PictureLine>& lines) {
  BackgroundLayer& layer = g_background;
  release_soft_image(layer.zoom_image);
  release_graph(layer.zoom_graph);
  // The ring restarts at slot 0, seeded with the base below, so the next miss in cached_zoom_base
  // fills slot 1.
  layer.zoom_ring = 0;
  ZoomCacheSlot& first = layer.zoom_cache[0];
  release_soft_image(first.image);
  first.name.clear();
  if (lines.empty()) {
    layer.zoom_image = duplicate_soft_image(layer.solid_image);
  } else if (const int base = load_picture_cached(lines[0].name, nullptr, nullptr); base != -1) {
    // Copied before any part loads, since a part load may drop the base
    // from the picture cache.
    layer.zoom_image = duplicate_soft_image(base);
    first.image = duplicate_soft_image(base);
    first.name = lines[0].name;
    blend_zoom_parts(lines);
  }

  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(layer.zoom_image, &width, &height);
  // Pending becomes on here, now that a picture exists to zoom.
  zoom_word(ZOOM_STATE) = ZOOM_ON;
  // A centre of 0,0 means none was given, so the view starts on the image's middle: for 1280x720
  // that is 640,360, stored as 163840,92160.
  if (zoom_word(ZOOM_CENTRE_X) == 0 && zoom_word(ZOOM_CENTRE_Y) == 0) {
    zoom_word(ZOOM_CENTRE_X) = to_fixed(width / 2);
    zoom_word(ZOOM_CENTRE_Y) = to_fixed(height / 2);
  }
  set_zoom_size(width, height);
  // Clears any running animation, so the new view starts at rest.
  zoom_word(ZOOM_FRAMES) = 0;
  layer.zoom_graph = kit::CreateGraphFromSoftImage(layer.zoom_image);
}

// Frees everything the layer owns and returns it to its defaults.
void reset_background() {
  BackgroundLayer& layer = g_background;
  release_graph(layer.graph);
  release_soft_image(layer.solid_image);
  release_soft_image(layer.scroll_image);
  release_soft_image(layer.zoom_image);
  release_graph(layer.zoom_graph);
  for (int slot = 0; slot < BACKGROUND_PART_SLOTS; ++slot) free_part_slot(slot);
  flush_zoom_cache();
  g_background = BackgroundLayer{};
}

// This variable exists so that the registration happens during static initialisation.
const bool background_registered = register_state_reset(reset_background);

// Each hex digit gives the channel's high nibble, so 'F' reads 240 and '8' reads 128; any other
// character, lowercase or absent, reads 255.
int channel_value(char c) {
  if (c >= '0' && c <= '9') return (c - '0') * 16;
  if (c >= 'A' && c <= 'F') return (c - 'A' + 10) * 16;
  return 255;
}

}  // namespace

// Packs three channels as 0xRRGGBB; when text is shorter than three characters the rest read '\0',
// so "" gives 0xFFFFFF.
uint32_t parse_hex_rgb3(const std::string& text) {
  uint32_t colour = 0;
  for (size_t i = 0; i < 3; ++i) {
    colour = colour << 8 | static_cast<uint32_t>(channel_value(i < text.size() ? text[i] : '\0'));
  }
  return colour;
}

// Leaves the zoom entirely: frees its image, graph and cached bases and zeroes the zoom words.
void clear_background() {
  BackgroundLayer& layer = g_background;
  release_soft_image(layer.zoom_image);
  release_graph(layer.zoom_graph);
  flush_zoom_cache();
  // Zeroes every state word numbered from ZOOM_STATE through ZOOM_CENTRE_Y, so all the zoom words
  // must lie in that range.
  for (int word = ZOOM_STATE; word <= ZOOM_CENTRE_Y; ++word) GameState()[word] = 0;
}

void load_background(const std::string& name, int transition) {
  const std::string upper_name = normalise_picture_name(platform::sjis_upper(name));
  // Recorded as written and before the empty check, so even an empty name replaces it;
  // background_base_name reads it back.
  g_strings.background_name = name;
  if (upper_name.empty()) return;

  BackgroundLayer& layer = g_background;
  // The owned solid and scroll images are freed first; the branches below make new ones when they
  // need them.
  release_soft_image(layer.solid_image);
  release_soft_image(layer.scroll_image);
  const std::optional<ScrollEnd> scroll_end = parse_scroll_end_name(upper_name);
  // A scroll end counts its underlying picture as seen, anything else its full normalised name.
  mark_cg_seen(scroll_end ? scroll_end->picture : upper_name);
  if (scroll_end) {
    show_scrolled_background(make_scroll_end_image(*scroll_end));
    if (transition >= 0) start_transition(transition);
    return;
  }

  if (zoom_word(ZOOM_STATE) == ZOOM_ON) {
    const ZoomedLoad zoomed = load_zoomed_background(upper_name);
    // stop returns with no transition, after the name has been recorded and the owned images
    // freed.
    if (zoomed == ZoomedLoad::stop) return;
    if (zoomed == ZoomedLoad::done) {
      if (transition >= 0) start_transition(transition);
      return;
    }
  }

  // The pictures a zoom view is built from, base first; none for a solid colour.
  std::vector<PictureLine> zoom_lines;
  if (is_solid_colour_name(upper_name)) {
    layer.part_count = 0;
    load_solid_colour(name);
  } else if (upper_name[0] == '#') {
    bool found = false;
    zoom_lines = composite_lines(upper_name, &found);
    if (!found) {
      report_missing_composite(upper_name);
      return;
    }
    load_plain_composite(zoom_lines);
  } else {
    layer.part_count = 0;
    zoom_lines.push_back(PictureLine{upper_name});
    show_plain_image(load_picture_cached(upper_name, nullptr, nullptr), false, true);
    // A missing plain picture ends any zoom, which clear_background finishes below.
    if (layer.image == -1 && zoom_word(ZOOM_STATE) != ZOOM_OFF) zoom_word(ZOOM_STATE) = ZOOM_ENDING;
  }

  // Read after the branches, since the plain branch may just have set the zoom to ending.
  const int zoom_state = zoom_word(ZOOM_STATE);
  // Pending and on both rebuild the zoom view from this background's lines.
  if (zoom_state == ZOOM_PENDING || zoom_state == ZOOM_ON) start_zoom_view(zoom_lines);
  if (zoom_state == ZOOM_ENDING) clear_background();

  if (transition >= 0) start_transition(transition);
}

// A scale of 0 ends the zoom. With time 0 before the zoom is on, centre and scale are only
// recorded as pending for the next load_background; otherwise the view animates or jumps towards
// x, y and scale.
void set_background_zoom(int scale, int time_ms, int x, int y) {
  if (scale == 0) {
    if (zoom_word(ZOOM_STATE) != ZOOM_OFF) zoom_word(ZOOM_STATE) = ZOOM_ENDING;
    flush_zoom_cache();
    return;
  }
  if (time_ms == 0 && zoom_word(ZOOM_STATE) != ZOOM_ON) {
    zoom_word(ZOOM_CENTRE_X) = zoom_word(ZOOM_TARGET_X) = to_fixed(x);
    zoom_word(ZOOM_CENTRE_Y) = zoom_word(ZOOM_TARGET_Y) = to_fixed(y);
    zoom_word(ZOOM_SCALE) = to_fixed(scale);
    zoom_word(ZOOM_STATE) = ZOOM_PENDING;
    return;
  }
  // 0,0 while zoomed keeps the current centre, so only the scale changes.
  if (x == 0 && y == 0 && zoom_word(ZOOM_STATE) == ZOOM_ON) {
    x = zoom_word(ZOOM_CENTRE_X) >> 8;
    y = zoom_word(ZOOM_CENTRE_Y) >> 8;
  }
  // An animation still running is cut to its target, so the new one starts where the old one would
  // have ended.
  if (zoom_word(ZOOM_FRAMES) != 0) {
    zoom_word(ZOOM_CENTRE_X) = zoom_word(ZOOM_TARGET_X);
    zoom_word(ZOOM_CENTRE_Y) = zoom_word(ZOOM_TARGET_Y);
  }
  // A refresh rate above 1000 Hz counts as one frame per millisecond, so the
  // frame length never is 0.
  const int frame_ms = std::max(1, 1000 / game_refresh_rate());
  // For example 60 Hz gives 16 ms frames, so 500 ms is 31 frames.
  const int frames = time_ms / frame_ms;

  zoom_word(ZOOM_TARGET_X) = to_fixed(x);
  zoom_word(ZOOM_TARGET_Y) = to_fixed(y);
  // Steps are fixed-point deltas per frame: moving the centre from 640 to 800 over 31 frames steps
  // 40960/31 = 1321. Skipping, or fewer than two frames, jumps at once.
  if (g_words.SkipFlag == 0 && frames >= 2) {
    zoom_word(ZOOM_STEP_X) = wrap_word((static_cast<int64_t>(x) * 256 - zoom_word(ZOOM_CENTRE_X)) / frames);
    zoom_word(ZOOM_STEP_Y) = wrap_word((static_cast<int64_t>(y) * 256 - zoom_word(ZOOM_CENTRE_Y)) / frames);
    zoom_word(ZOOM_STEP_SCALE) = wrap_word((static_cast<int64_t>(scale) * 256 - zoom_word(ZOOM_SCALE)) / frames);
    zoom_word(ZOOM_FRAMES) = frames;
  } else {
    zoom_word(ZOOM_CENTRE_X) = to_fixed(x);
    zoom_word(ZOOM_CENTRE_Y) = to_fixed(y);
    zoom_word(ZOOM_FRAMES) = 0;
    zoom_word(ZOOM_SCALE) = to_fixed(scale);
  }
}

// Returns the part slot holding the graph for name, or -1 for an empty name or a missing picture.
int cache_background_part(const std::string& name) {
  if (name.empty()) return -1;
  BackgroundLayer& layer = g_background;
  auto& names = g_strings.background_part_cache_names;
  for (int slot = 0; slot < BACKGROUND_PART_SLOTS; ++slot) {
    BackgroundPartSlot& part = layer.parts[slot];
    // Each call ages every slot first, so a slot untouched for PART_AGE_FRESH calls is freed.
    if (part.age > 0 && --part.age == 0) free_part_slot(slot);
  }
  int oldest = 0;
  for (int slot = 0; slot < BACKGROUND_PART_SLOTS; ++slot) {
    if (names[slot] == name) {
      layer.parts[slot].age = PART_AGE_FRESH;
      return slot;
    }
    // The lowest age wins, with ties keeping the lower index, so a freed slot at age 0 is taken
    // before any live one.
    if (layer.parts[slot].age < layer.parts[oldest].age) oldest = slot;
  }

  const int image = load_picture_cached(name, nullptr, nullptr);
  // A failed load leaves every slot as it was.
  if (image == -1) return -1;
  BackgroundPartSlot& part = layer.parts[oldest];
  replace_graph(part.graph, image);
  part.age = PART_AGE_FRESH;
  names[oldest] = name;
  return oldest;
}

void flush_zoom_cache() {
  for (ZoomCacheSlot& slot : g_background.zoom_cache) {
    release_soft_image(slot.image);
    slot.name.clear();
  }
}

// Ages are zeroed too, so every slot reads as free to cache_background_part.
void flush_background_part_cache() {
  for (int slot = 0; slot < BACKGROUND_PART_SLOTS; ++slot) {
    free_part_slot(slot);
    g_background.parts[slot].age = 0;
  }
}

// Takes image as the scroll image: it leaves the zoom, drops the part lines and rebuilds the graph
// even if the handle matches.
void show_scrolled_background(int image) {
  BackgroundLayer& layer = g_background;
  clear_background();
  release_soft_image(layer.scroll_image);
  layer.scroll_image = image;
  layer.part_count = 0;
  show_plain_image(image, true, false);
}

namespace {

// A handle counts as live while GetSoftImageSize returns 0 for it.
bool is_live(int image) { return kit::GetSoftImageSize(image, nullptr, nullptr) == 0; }

// The plain picture of the background's name: a composite's base.
std::string background_base_name() {
  // Follows the name recorded by the last load_background call; an undefined composite yields an
  // empty name.
  const std::string upper_name = normalise_picture_name(platform::sjis_upper(g_strings.background_name));
  if (upper_name.empty() || upper_name[0] != '#') return upper_name;
  bool found = false;
  const std::vector<PictureLine> lines = composite_lines(upper_name, &found);
  return lines.empty() ? std::string() : lines[0].name;
}

// The plain layer's picture: an image the layer owns, else the picture it
// showed, fetched again by name when the cache has dropped it.
int plain_layer_picture() {
  const BackgroundLayer& layer = g_background;
  // The scroll and solid images are held by the layer itself, so they are checked before the
  // picture cache.
  if (layer.scroll_image != -1) return layer.scroll_image;
  if (layer.solid_image != -1) return layer.solid_image;
  if (is_live(layer.image)) return layer.image;
  return load_picture_cached(background_base_name(), nullptr, nullptr);
}

}  // namespace

// Handles are set to -1 without being released. full 1 recreates graphs from the kept images and
// part names; any other value drops the plain image and empties the part cache.
void rebuild_background_graphs(int full) {
  BackgroundLayer& layer = g_background;
  layer.graph = -1;
  layer.zoom_graph = -1;
  for (BackgroundPartSlot& part : layer.parts) part.graph = -1;
  if (full != 1) {
    layer.image = -1;
    flush_background_part_cache();
    return;
  }
  layer.image = plain_layer_picture();
  layer.graph = kit::CreateGraphFromSoftImage(layer.image);
  if (layer.zoom_image != -1) layer.zoom_graph = kit::CreateGraphFromSoftImage(layer.zoom_image);
  for (int slot = 0; slot < BACKGROUND_PART_SLOTS; ++slot) {
    const std::string& name = g_strings.background_part_cache_names[slot];
    if (name.empty()) continue;
    layer.parts[slot].graph = kit::CreateGraphFromSoftImage(load_picture_cached(name, nullptr, nullptr));
  }
}

namespace {

// Advances one frame of a set_background_zoom animation; centre, scale and step words carry 8
// fractional bits.
void step_zoom_animation() {
  if (zoom_word(ZOOM_FRAMES) <= 0) return;
  zoom_word(ZOOM_CENTRE_X) = wrap_word(static_cast<int64_t>(zoom_word(ZOOM_CENTRE_X)) + zoom_word(ZOOM_STEP_X));
  zoom_word(ZOOM_CENTRE_Y) = wrap_word(static_cast<int64_t>(zoom_word(ZOOM_CENTRE_Y)) + zoom_word(ZOOM_STEP_Y));
  zoom_word(ZOOM_SCALE) = wrap_word(static_cast<int64_t>(zoom_word(ZOOM_SCALE)) + zoom_word(ZOOM_STEP_SCALE));
  // The last frame snaps the centre to its target, absorbing the remainder that the integer step
  // left.
  if (--zoom_word(ZOOM_FRAMES) == 0) {
    zoom_word(ZOOM_CENTRE_X) = zoom_word(ZOOM_TARGET_X);
    zoom_word(ZOOM_CENTRE_Y) = zoom_word(ZOOM_TARGET_Y);
  }
}

// Places image point (cx, cy) on the game's centre, scaled by scale/1000: with scale 2000, cx 640
// and a 1280-wide image and game, left is -640 and right 1920.
void draw_zoomed(int dx, int dy) {
  step_zoom_animation();
  // The words are shifted to whole pixels first, and the products are then taken in 64 bits.
  const int64_t cx = zoom_word(ZOOM_CENTRE_X) >> 8;
  const int64_t cy = zoom_word(ZOOM_CENTRE_Y) >> 8;
  const int64_t scale = zoom_word(ZOOM_SCALE) >> 8;
  const int64_t half_width = g_system.game_width / 2;
  const int64_t half_height = g_system.game_height / 2;
  const int64_t left = -cx * scale / 1000 + half_width + dx;
  const int64_t top = -cy * scale / 1000 + half_height + dy;
  const int64_t right = (zoom_word(ZOOM_WIDTH) - cx) * scale / 1000 + half_width + dx;
  const int64_t bottom = (zoom_word(ZOOM_HEIGHT) - cy) * scale / 1000 + half_height + dy;
  kit::DrawExtendGraph(clamp_position(left), clamp_position(top), clamp_position(right),
                       clamp_position(bottom), g_background.zoom_graph, 0);
}

}  // namespace

void draw_background_layer(int dx, int dy) {
  const BackgroundLayer& layer = g_background;
  const int zoom_state = zoom_word(ZOOM_STATE);
  // States above ZOOM_ENDING draw nothing, ZOOM_ON through ZOOM_ENDING draw the zoom, and lower
  // states draw the plain layer with its parts.
  if (zoom_state > ZOOM_ENDING) return;
  if (zoom_state >= ZOOM_ON) {
    draw_zoomed(dx, dy);
    return;
  }
  kit::DrawGraph(dx, dy, layer.graph, 0);
  for (int line = 0; line < layer.part_count; ++line) {
    const BackgroundPartLine& part = layer.part_lines[line];
    // Lines whose part picture was missing hold slot -1 and are skipped.
    if (part.slot != -1) kit::DrawGraph(dx + part.x, dy + part.y, layer.parts[part.slot].graph, 1);
  }
}

// Paints the named background into image without touching the layer or the zoom; returns false
// only for an undefined composite, and an empty name paints nothing.
bool compose_background_into(int image, const std::string& name) {
  const std::string upper_name = platform::sjis_upper(name);
  if (upper_name.empty()) return true;
  // The scroll end image is made, copied in and freed here, since nothing else owns it.
  if (const std::optional<ScrollEnd> scroll_end = parse_scroll_end_name(upper_name)) {
    int end_image = make_scroll_end_image(*scroll_end);
    blit_soft_image(image, 0, 0, end_image);
    release_soft_image(end_image);
    return true;
  }
  if (is_solid_colour_name(upper_name)) {
    fill_soft_image_rect(image, 0, 0, g_system.game_width, g_system.game_height,
                         0xFF000000u | parse_hex_rgb3(name.substr(1)));
    return true;
  }
  if (upper_name[0] != '#') {
    blit_soft_image(image, 0, 0, load_picture_cached(upper_name, nullptr, nullptr));
    return true;
  }
  bool found = false;
  const std::vector<PictureLine> lines = composite_lines(upper_name, &found);
  if (!found) {
    report_missing_composite(upper_name);
    return false;
  }
  // The base is copied in whole, and each part is blended with clipping at its own offset.
  for (size_t line = 0; line < lines.size(); ++line) {
    const PictureLine& picture = lines[line];
    const int source = load_picture_cached(picture.name, nullptr, nullptr);
    if (line == 0) {
      blit_soft_image(image, 0, 0, source);
    } else {
      blend_soft_image_clipped(image, picture.x, picture.y, source);
    }
  }
  return true;
}
