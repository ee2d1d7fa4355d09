#include "present/picture_cache.h"

#include "kit/picture.h"
#include "present/background.h"
#include "present/characters.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/state_words.h"
#include "shell/archives.h"
#include "shell/graphic_loader.h"
#include "shell/state.h"

PictureCache g_picture_cache;

namespace {

PictureSource picture_source = load_graphic;
// How many MissingPicturesUnreported live now.
int unreported_depth = 0;

int cache_bound_kb() {
  return SettingsBlock()[LOW_MEMORY] != 0 ? PICTURE_CACHE_LOW_MEMORY_BOUND_KB
                                                   : PICTURE_CACHE_BOUND_KB;
}

void empty_slot(int slot) {
  PictureCache& cache = g_picture_cache;
  cache.name[slot].clear();
  cache.image[slot] = -1;
  cache.size_kb[slot] = 0;
  cache.width[slot] = 0;
  cache.height[slot] = 0;
  cache.used_in_frame[slot] = 0;
}

void move_slot(int from, int to) {
  PictureCache& cache = g_picture_cache;
  cache.name[to] = std::move(cache.name[from]);
  cache.image[to] = cache.image[from];
  cache.size_kb[to] = cache.size_kb[from];
  cache.width[to] = cache.width[from];
  cache.height[to] = cache.height[from];
  cache.used_in_frame[to] = cache.used_in_frame[from];
}

// Drops the picture at the write index (slot 0 when the index lies past the
// counted slots) and moves the counted slots above it down by one.
void evict_one() {
  PictureCache& cache = g_picture_cache;
  const int victim = cache.write_index < cache.count ? cache.write_index : 0;
  kit::DeleteSoftImage(cache.image[victim]);
  cache.total_kb -= cache.size_kb[victim];
  for (int slot = victim; slot + 1 < cache.count; ++slot) move_slot(slot + 1, slot);
  empty_slot(cache.count - 1);
  cache.count -= 1;
  if (cache.write_index > cache.count) cache.write_index = cache.count;
}

// Makes room before a load. The last slot is written while it lies outside
// the counted range, so it can hold memory that no eviction reaches; when
// nothing counted is left and the bound is still passed, the whole cache
// goes, so the loop always ends.
void evict_for_new_picture() {
  PictureCache& cache = g_picture_cache;
  const int bound = cache_bound_kb();
  while (cache.total_kb > bound || cache.count >= PICTURE_CACHE_SLOTS) {
    if (cache.count <= 0) {
      load_picture_cached_flush();
      return;
    }
    evict_one();
  }
}

void store_picture(const std::string& name, int image, int width, int height) {
  PictureCache& cache = g_picture_cache;
  const int slot = cache.write_index;
  if (cache.image[slot] != -1) {
    kit::DeleteSoftImage(cache.image[slot]);
    cache.total_kb -= cache.size_kb[slot];
  }
  cache.name[slot] = name;
  cache.image[slot] = image;
  cache.size_kb[slot] = static_cast<int>(static_cast<int64_t>(width) * height * 4 >> 10);
  cache.width[slot] = width;
  cache.height[slot] = height;
  cache.used_in_frame[slot] = g_system.frame_counter;
  cache.total_kb += cache.size_kb[slot];

  if (cache.count != cache.write_index) {
    cache.write_index += 1;
  } else if (cache.write_index < PICTURE_CACHE_SLOTS - 1) {
    cache.count += 1;
    cache.write_index += 1;
  } else {
    cache.write_index = 0;
  }
}

int find_cached(const std::string& name) {
  const PictureCache& cache = g_picture_cache;
  for (int slot = 0; slot < cache.count; ++slot) {
    if (cache.name[slot] == name) return slot;
  }
  return -1;
}

// Hands out a slot's picture: its size, and the mark that it is in use.
int hand_out(int slot, int* width, int* height) {
  PictureCache& cache = g_picture_cache;
  if (width) *width = cache.width[slot];
  if (height) *height = cache.height[slot];
  cache.used_in_frame[slot] = g_system.frame_counter;
  return cache.image[slot];
}

uint8_t scale_channel(int value, int factor) { return static_cast<uint8_t>(value * factor >> 8); }

void reset_picture_cache() {
  load_picture_cached_flush();
  g_picture_cache = PictureCache{};
}

const bool picture_cache_registered = register_state_reset(reset_picture_cache);

}  // namespace

void apply_colour_filter(int image, int32_t filter) {
  const int mode = (filter >> 24) & 7;
  if (mode > 1) return;
  int width = 0;
  int height = 0;
  auto* pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(image));
  if (!pixels || kit::GetSoftImageSize(image, &width, &height) != 0) return;
  const int red = (filter >> 16) & 0xFF;
  const int green = (filter >> 8) & 0xFF;
  const int blue = filter & 0xFF;
  const int64_t pixel_count = static_cast<int64_t>(width) * height;
  for (int64_t i = 0; i < pixel_count; ++i) {
    uint8_t* bgra = pixels + i * 4;
    if (mode == 0) {
      const int grey = (bgra[0] + bgra[1] + bgra[2]) / 3;
      bgra[0] = scale_channel(grey, blue);
      bgra[1] = scale_channel(grey, green);
      bgra[2] = scale_channel(grey, red);
    } else {
      bgra[0] = scale_channel(bgra[0], blue);
      bgra[1] = scale_channel(bgra[1], green);
      bgra[2] = scale_channel(bgra[2], red);
    }
  }
}

void load_picture_cached_flush() {
  PictureCache& cache = g_picture_cache;
  for (int slot = 0; slot < PICTURE_CACHE_SLOTS; ++slot) {
    if (cache.image[slot] != -1) kit::DeleteSoftImage(cache.image[slot]);
    empty_slot(slot);
  }
  cache.total_kb = 0;
  cache.count = 0;
  cache.write_index = 0;
}

// A new filter word makes every cached picture and every copy made from one
// stale.
void follow_colour_filter_change() {
  const int filter = GameState()[COLOUR_FILTER];
  if (filter == g_picture_cache.last_filter) return;
  g_picture_cache.last_filter = filter;
  load_picture_cached_flush();
  flush_character_part_cache();
  flush_background_part_cache();
  flush_character_picture_cache();
  flush_zoom_cache();
}

int load_picture_cached(const std::string& name, int* width, int* height) {
  follow_colour_filter_change();
  if (name.empty()) return -1;

  const int filter = GameState()[COLOUR_FILTER];
  if (filter == 0) {
    const int slot = find_cached(name);
    if (slot >= 0) return hand_out(slot, width, height);
  }

  evict_for_new_picture();
  const int image = picture_source(name);
  if (image == -1) {
    report_missing_picture(name);
    return -1;
  }
  int picture_width = 0;
  int picture_height = 0;
  kit::GetSoftImageSize(image, &picture_width, &picture_height);
  if (filter != 0) apply_colour_filter(image, filter);

  const int slot = g_picture_cache.write_index;
  store_picture(filter != 0 ? FILTERED_PICTURE_NAME : name, image, picture_width, picture_height);
  return hand_out(slot, width, height);
}

// Keeps the pictures used this frame, in their order, at the front; the
// next picture is stored after them.
void drop_unused_cached_pictures() {
  PictureCache& cache = g_picture_cache;
  int kept = 0;
  for (int slot = 0; slot < PICTURE_CACHE_SLOTS; ++slot) {
    if (cache.image[slot] == -1) continue;
    if (cache.used_in_frame[slot] != g_system.frame_counter) {
      kit::DeleteSoftImage(cache.image[slot]);
      cache.total_kb -= cache.size_kb[slot];
      empty_slot(slot);
      continue;
    }
    if (slot != kept) {
      move_slot(slot, kept);
      empty_slot(slot);
    }
    ++kept;
  }
  if (kept == PICTURE_CACHE_SLOTS) return;  // every slot is in use: nothing was dropped
  cache.count = kept;
  cache.write_index = kept;
}

int load_picture_uncached(const std::string& name) { return picture_source(name); }

void report_missing_picture(const std::string& name) {
  // A picture that an archive holds but that could not be loaded was
  // reported by the loader with its reason.
  if (unreported_depth == 0 && !name.empty() && !graphic_exists(name)) report_script_problem("GRA:", name, " がない");
}

MissingPicturesUnreported::MissingPicturesUnreported() { ++unreported_depth; }

MissingPicturesUnreported::~MissingPicturesUnreported() { --unreported_depth; }

PictureSource set_picture_source(PictureSource source) {
  PictureSource previous = picture_source;
  picture_source = source ? source : load_graphic;
  return previous;
}
