// The picture cache: the recently loaded pictures kept by name as soft images,
// bounded by their memory size, with the script-controlled colour filter
// (game-state word S15) applied to every picture loaded while it is set.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int PICTURE_CACHE_SLOTS = 50;
constexpr int PICTURE_CACHE_BOUND_KB = 40000;
constexpr int PICTURE_CACHE_LOW_MEMORY_BOUND_KB = 20000;
// The name stored for a filtered picture; no request can match it.
inline constexpr char FILTERED_PICTURE_NAME[] = "$$$$$";

struct PictureCache {
  std::array<std::string, PICTURE_CACHE_SLOTS> name;  // empty for an empty slot
  std::array<int, PICTURE_CACHE_SLOTS> image;         // owned soft images; -1 empty
  std::array<int, PICTURE_CACHE_SLOTS> size_kb{};     // width * height * 4 >> 10
  std::array<int, PICTURE_CACHE_SLOTS> width{};
  std::array<int, PICTURE_CACHE_SLOTS> height{};
  std::array<int32_t, PICTURE_CACHE_SLOTS> used_in_frame{};  // the frame counter when last handed out
  int total_kb = 0;
  int count = 0;        // lookups search slots 0 to count - 1
  int write_index = 0;  // the slot the next loaded picture goes to
  int last_filter = 0;  // S15 at the previous request

  PictureCache() { image.fill(-1); }
};

extern PictureCache g_picture_cache;

// Returns the cached soft image of the named picture, loading it on a miss,
// or -1. The cache owns the image: callers never delete it, and copy it
// before changing pixels. On success the size goes to width and height
// (either may be null); on -1 they are left unchanged, and a picture that is
// missing is reported (report_missing_picture). An empty name gives -1 and
// leaves the cache as it is: flushing is load_picture_cached_flush.
int load_picture_cached(const std::string& name, int* width, int* height);

// Empties the cache, deleting every image it holds.
void load_picture_cached_flush();

// Deletes the cached pictures not handed out this frame: what the frame's
// work took from the cache it may still be using. Makes room when pictures
// pass their memory budget.
void drop_unused_cached_pictures();

// When the filter word S15 changed since the last request, flushes this cache
// and every cache built from its pictures (the character and background part
// caches, the character picture cache, the zoom cache). Every request does
// this first; a cache that is searched before any request calls it itself.
void follow_colour_filter_change();

// Rewrites the colour bytes of a 32-bit soft image by the filter word:
// bits 24-26 mode (0 grey with tint, 1 multiply, others nothing), bits 16-23
// red, 8-15 green, 0-7 blue factor. Alpha bytes are never changed.
void apply_colour_filter(int image, int32_t filter);

// Loads the named picture anew, without the cache and without the filter;
// the caller owns the image. -1 when it is missing.
int load_picture_uncached(const std::string& name);

// Reports a picture that a script asked for and no archive holds, as a
// content error naming it.
void report_missing_picture(const std::string& name);

// While one lives, missing pictures go unreported: rebuilding the graphs
// asks again for the pictures the scene already asked for.
class MissingPicturesUnreported {
 public:
  MissingPicturesUnreported();
  ~MissingPicturesUnreported();
  MissingPicturesUnreported(const MissingPicturesUnreported&) = delete;
  MissingPicturesUnreported& operator=(const MissingPicturesUnreported&) = delete;
};

// Where pictures are loaded from: load_graphic in the engine. Tests put a
// picture generator in its place. Returns the previous source.
using PictureSource = int (*)(const std::string& name);
PictureSource set_picture_source(PictureSource source);
