// The background layer: a solid colour ("S" and three hexadecimal digits), a
// picture, or a "#" composite of a base picture and up to four parts from the
// background definitions; zoomed and panned around a centre point, with the
// zoom and its animation kept in game-state words S150 to S161.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int BACKGROUND_PART_SLOTS = 5;
constexpr int BACKGROUND_PART_LINES = 4;
constexpr int ZOOM_CACHE_SLOTS = 4;

// Zoom words of GameState; centres and scale hold 8 fraction bits.
enum ZoomWord : int {
  ZOOM_STATE = 150,     // a ZoomState value
  ZOOM_SCALE = 151,     // thousandths (1000 is 1:1) * 256
  ZOOM_FRAMES = 152,    // frames left of the running animation
  ZOOM_CENTRE_X = 153,  // picture pixels * 256
  ZOOM_CENTRE_Y = 154,
  ZOOM_WIDTH = 155,  // size of the zoomed picture in pixels
  ZOOM_HEIGHT = 156,
  ZOOM_TARGET_X = 157,
  ZOOM_TARGET_Y = 158,
  ZOOM_STEP_X = 159,
  ZOOM_STEP_Y = 160,
  ZOOM_STEP_SCALE = 161,
};

enum ZoomState : int {
  ZOOM_OFF = 0,
  ZOOM_PENDING = 1,  // set and not yet shown: the next background load shows it
  ZOOM_ON = 2,
  ZOOM_ENDING = 3,   // the next background load ends it
};

struct BackgroundPartSlot {
  // The slot's name lives in g_strings.background_part_cache_names. The
  // picture's soft image is the picture cache's and may go at any load, so
  // the slot keeps only its own graph of it.
  int graph = -1;  // owned
  int age = 0;  // 0: free
};

// One part line of the shown composite: its part-cache slot (-1 none) and
// the line's own offset, since one part picture may be placed twice.
struct BackgroundPartLine {
  int slot = -1;
  int x = 0;
  int y = 0;
};

struct ZoomCacheSlot {
  int image = -1;  // owned
  std::string name;
};

struct BackgroundLayer {
  // The name as the script wrote it lives in g_strings.background_name.
  int graph = -1;        // the plain layer's graph, owned
  int image = -1;        // what the graph was made from: a cached picture or the solid image
  int solid_image = -1;  // the solid-colour image, owned
  int scroll_image = -1;  // the picture scroll's last position, owned
  int part_count = 0;
  std::array<BackgroundPartLine, BACKGROUND_PART_LINES> part_lines;
  int zoom_image = -1;  // base with its parts blended in, owned
  int zoom_graph = -1;
  std::array<BackgroundPartSlot, BACKGROUND_PART_SLOTS> parts;
  std::array<ZoomCacheSlot, ZOOM_CACHE_SLOTS> zoom_cache;
  int zoom_ring = 0;  // the zoom-cache slot written last
};

extern BackgroundLayer g_background;

// Sets the layer; a transition kind of the screen transitions, negative for
// none. A scroll end's name ("PICTURE>D", picture_scroll.h) shows that end.
void load_background(const std::string& name, int transition);
// Scale in thousandths (0 ends the zoom), time in milliseconds, centre in
// picture pixels.
void set_background_zoom(int scale, int time_ms, int x, int y);
// Ends the zoom: frees the zoom image, graph and cache, zeroes S150 to S154.
void clear_background();
// The part-cache slot holding the named picture, or -1 (also for an empty name).
int cache_background_part(const std::string& name);
void flush_background_part_cache();
// Frees the four zoom-cache images; the picture cache calls it when the
// colour filter changes, as the zoom cache holds filtered copies.
void flush_zoom_cache();
// 0x00RRGGBB from the text's first three characters: '0'-'9' and 'A'-'F'
// give the digit * 16, anything else (lower case included) 255.
uint32_t parse_hex_rgb3(const std::string& text);

// The picture scroll's last position becomes the layer's picture: the layer
// owns the image until the next background, the zoom ends and a composite's
// parts are no longer drawn over it. The name is the caller's to set.
void show_scrolled_background(int image);

// After the kit dropped every graph. full = 1 remakes the graphs in place
// from the layer's images and names (the plain layer, the zoom, the part
// cache), changing no word; full = 0 drops the graphs and the part cache, so
// the next load_background makes everything anew.
void rebuild_background_graphs(int full);

// Draws the layer for one frame, advancing the zoom animation; (dx, dy) is
// the drawing offset plus the shake.
void draw_background_layer(int dx, int dy);

// Puts the named background into a soft image of the game size (the scene
// image of save thumbnails): a composite's base copied at (0, 0) and its parts
// blended at their offsets, a picture copied at (0, 0), a solid colour filled.
// Returns false when a composite is not defined.
bool compose_background_into(int image, const std::string& name);
