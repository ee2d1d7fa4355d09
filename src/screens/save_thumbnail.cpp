/*
 * Builds and reads the thumbnail in a slot file as 32-bit pixels picked nearest-neighbour.
 * make_save_thumbnail tries, in order, a prepared picture named after the background, the
 * configured thumbnail picture, the zoomed background and a freshly composed scene. Every path
 * writes through fill_thumbnail, so each gives saved_thumbnail_size() pixels. The stored size is
 * the configured one bounded by the game screen. slot_file_banks_at tells from a file's size
 * whether it keeps a thumbnail at that size, at the configured size, or none, and
 * read_slot_thumbnail uses that to choose what to sample.
 */
#include "screens/save_thumbnail.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <optional>

#include "kit/picture.h"
#include "present/background.h"
#include "present/compositor.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/graphic_loader.h"
#include "shell/state.h"

namespace {

struct SourceImage {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;

  uint32_t at(int64_t x, int64_t y) const {
    // Outside the image, and everywhere in an empty SourceImage, gives 0, so a picture that cannot
    // be resolved yields an all-zero thumbnail.
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[y * width + x] : 0;
  }
};

SourceImage source_of(int image) {
  SourceImage source;
  // Any failed lookup returns an empty image rather than a half-filled one.
  if (kit::GetSoftImageSize(image, &source.width, &source.height) != 0) return {};
  source.pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(image));
  return source.pixels != nullptr ? source : SourceImage{};
}

// A sampling step in 256ths of a source pixel.
int64_t step_256(int source_side, int thumbnail_side) { return int64_t{source_side} * 256 / thumbnail_side; }

// Fills the thumbnail pixel by pixel, row by row, from pick(x, y).
template <typename Pick>
std::vector<uint8_t> fill_thumbnail(Pick pick) {
  const ThumbnailSize size = saved_thumbnail_size();
  std::vector<uint8_t> bytes(size.bytes());
  auto* out = reinterpret_cast<uint32_t*>(bytes.data());
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) *out++ = pick(x, y);
  return bytes;
}

// Samples an image with steps in 256ths of a source pixel.
std::vector<uint8_t> sample_picture(int image) {
  const SourceImage source = source_of(image);
  const ThumbnailSize size = saved_thumbnail_size();
  // Example: 800 source pixels onto 160 give 800 * 256 / 160 = 1280, so thumbnail x 3 reads source
  // x 3 * 1280 / 256 = 15.
  const int64_t step_x = step_256(source.width, size.width);
  const int64_t step_y = step_256(source.height, size.height);
  return fill_thumbnail([&](int x, int y) { return source.at(x * step_x / 256, y * step_y / 256); });
}

// A named picture sampled, or nothing when it cannot be loaded.
bool sample_named_picture(const std::string& name, std::vector<uint8_t>& out) {
  const int image = load_graphic(name);
  if (image == -1) return false;
  out = sample_picture(image);
  // The loaded picture is freed once its pixels are sampled into out.
  kit::DeleteSoftImage(image);
  return true;
}

// The zoomed view of the background as the screen shows it; places outside
// the background are transparent black.
bool sample_zoomed_background(std::vector<uint8_t>& out) {
  const auto& s = GameState();
  const int64_t zoom = s[ZOOM_SCALE] >> 8;
  // Declines when zoom is off, when no zoom image is loaded, or when the scale's whole part is
  // below 1. The last check also keeps the divisions by zoom away from zero.
  if (s[ZOOM_STATE] == ZOOM_OFF || g_background.zoom_image == -1 || zoom < 1) return false;
  const SourceImage source = source_of(g_background.zoom_image);
  const ThumbnailSize size = saved_thumbnail_size();
  // Steps are in 16ths of a source pixel. Across the thumbnail they add up to 500 * ZOOM_WIDTH /
  // zoom source pixels, and x0 starts half of that left of the centre. Example: ZOOM_WIDTH 4, zoom
  // 2 and width 100 give step 160 and x0 = centre - 500; x 50 reads 50 * 160 / 16 + x0 = centre.
  const int64_t step_x = int64_t{s[ZOOM_WIDTH]} * 8000 / size.width / zoom;
  const int64_t step_y = int64_t{s[ZOOM_HEIGHT]} * 8000 / size.height / zoom;
  const int64_t x0 = (s[ZOOM_CENTRE_X] >> 8) - int64_t{s[ZOOM_WIDTH]} * 250 / zoom;
  const int64_t y0 = (s[ZOOM_CENTRE_Y] >> 8) - int64_t{s[ZOOM_HEIGHT]} * 250 / zoom;
  out = fill_thumbnail([&](int x, int y) { return source.at(x * step_x / 16 + x0, y * step_y / 16 + y0); });
  return true;
}

std::vector<uint8_t> sample_scene() {
  compose_scene_image();
  int& image = g_compositor.scene_image;
  const SourceImage source = source_of(image);
  const ThumbnailSize size = saved_thumbnail_size();
  // The steps follow the game screen size, not the image's own size; positions past the image read
  // as 0.
  const int64_t step_x = int64_t{g_system.game_width} * 16 / size.width;
  const int64_t step_y = int64_t{g_system.game_height} * 16 / size.height;
  std::vector<uint8_t> out = fill_thumbnail([&](int x, int y) { return source.at(x * step_x / 16, y * step_y / 16); });
  // The composed image is freed after sampling, and its handle in g_compositor is set to -1
  // through the reference.
  kit::DeleteSoftImage(image);
  image = -1;
  return out;
}

}  // namespace

ThumbnailSize asked_thumbnail_size() {
  // When either side is zero or below, both sides are dropped together.
  if (g_config.thumb_width <= 0 || g_config.thumb_height <= 0) return {};
  return {g_config.thumb_width, g_config.thumb_height};
}

ThumbnailSize saved_thumbnail_size() {
  const ThumbnailSize asked = asked_thumbnail_size();
  // Each side is bounded by the game screen: 1280 by 720 asked on an 800 by 600 game gives 800 by
  // 600.
  return {std::min(asked.width, g_system.game_width), std::min(asked.height, g_system.game_height)};
}

size_t thumbnail_bytes() { return saved_thumbnail_size().bytes(); }

std::optional<size_t> slot_file_banks_at(size_t file_size) {
  const size_t saved = thumbnail_bytes();
  const size_t asked = asked_thumbnail_size().bytes();
  // The layout is record, thumbnail, banks, and the saved size is tried before the configured one.
  // The result is the offset where the banks begin.
  for (const size_t thumbnail : {saved, asked}) {
    if (file_size == SAVE_RECORD_SIZE + thumbnail + SAVE_BANKS_SIZE) return SAVE_RECORD_SIZE + thumbnail;
  }
  // A file with no thumbnail is matched here only when the two sizes differ; when they match and
  // are zero, the loop has already matched it.
  if (asked != saved && file_size == SAVE_RECORD_SIZE + SAVE_BANKS_SIZE) return SAVE_RECORD_SIZE;
  return std::nullopt;
}

bool read_slot_thumbnail(int fd, size_t file_size, uint8_t* out) {
  const ThumbnailSize saved = saved_thumbnail_size();
  const ThumbnailSize asked = asked_thumbnail_size();
  const std::optional<size_t> banks_at = slot_file_banks_at(file_size);
  // A file laid out with the configured, larger thumbnail is sampled down to the saved size.
  const bool kept_as_asked = asked.bytes() != saved.bytes() && banks_at == SAVE_RECORD_SIZE + asked.bytes();
  // Nothing is read when no size is stored or when the banks follow the record directly.
  if (saved.bytes() == 0 || banks_at == SAVE_RECORD_SIZE) return false;
  // A row at a time, so a thumbnail of any size costs one row of memory.
  const ThumbnailSize kept = kept_as_asked ? asked : saved;
  const size_t row_bytes = static_cast<size_t>(kept.width) * 4;
  // When kept equals saved, the steps are 256 and the mapping is one to one. Kept 1280 wide onto
  // 800 gives 409, so x 2 reads kept column 818 / 256 = 3.
  const int64_t step_x = step_256(kept.width, saved.width);
  const int64_t step_y = step_256(kept.height, saved.height);
  std::vector<uint32_t> row(static_cast<size_t>(kept.width));
  std::vector<uint32_t> pixels(saved.bytes() / 4);
  for (int y = 0; y < saved.height; ++y) {
    // Thumbnail row y reads kept row y * step_y / 256, counted from the end of the record.
    const off_t at = static_cast<off_t>(SAVE_RECORD_SIZE + row_bytes * static_cast<size_t>(y * step_y / 256));
    if (pread(fd, row.data(), row_bytes, at) != static_cast<ssize_t>(row_bytes)) return false;
    for (int x = 0; x < saved.width; ++x) pixels[static_cast<size_t>(y) * saved.width + x] = row[x * step_x / 256];
  }
  // out is written only after every row read has succeeded.
  std::memcpy(out, pixels.data(), saved.bytes());
  return true;
}

std::vector<uint8_t> make_save_thumbnail() {
  // With no stored size, the slot file holds only the record and the banks.
  if (thumbnail_bytes() == 0) return {};
  std::vector<uint8_t> out;
  const std::string prepared = "thm1_" + g_strings.background_name;
  if (graphic_exists(prepared) && sample_named_picture(prepared, out)) return out;
  if (!g_strings.ThumbnailPictureName.empty() && sample_named_picture(g_strings.ThumbnailPictureName, out))
    return out;
  if (sample_zoomed_background(out)) return out;
  // The scene is the last fallback, and it always gives a thumbnail, which is all zeros when no
  // image can be resolved.
  return sample_scene();
}
