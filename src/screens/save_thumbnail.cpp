#include "screens/save_thumbnail.h"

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
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[y * width + x] : 0;
  }
};

SourceImage source_of(int image) {
  SourceImage source;
  if (kit::GetSoftImageSize(image, &source.width, &source.height) != 0) return {};
  source.pixels = static_cast<const uint32_t*>(kit::GetImageAddressSoftImage(image));
  return source.pixels != nullptr ? source : SourceImage{};
}

// Fills the thumbnail pixel by pixel, row by row, from pick(x, y).
template <typename Pick>
std::vector<uint8_t> fill_thumbnail(Pick pick) {
  const int width = g_config.thumb_width;
  const int height = g_config.thumb_height;
  std::vector<uint8_t> bytes(thumbnail_bytes());
  auto* out = reinterpret_cast<uint32_t*>(bytes.data());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) *out++ = pick(x, y);
  return bytes;
}

// Samples an image with steps in 256ths of a source pixel.
std::vector<uint8_t> sample_picture(int image) {
  const SourceImage source = source_of(image);
  const int64_t step_x = int64_t{source.width} * 256 / g_config.thumb_width;
  const int64_t step_y = int64_t{source.height} * 256 / g_config.thumb_height;
  return fill_thumbnail([&](int x, int y) { return source.at(x * step_x / 256, y * step_y / 256); });
}

// A named picture sampled, or nothing when it cannot be loaded.
bool sample_named_picture(const std::string& name, std::vector<uint8_t>& out) {
  const int image = load_graphic(name);
  if (image == -1) return false;
  out = sample_picture(image);
  kit::DeleteSoftImage(image);
  return true;
}

// The zoomed view of the background as the screen shows it; places outside
// the background are transparent black.
bool sample_zoomed_background(std::vector<uint8_t>& out) {
  const auto& s = GameState();
  const int64_t zoom = s[ZOOM_SCALE] >> 8;
  if (s[ZOOM_STATE] == ZOOM_OFF || g_background.zoom_image == -1 || zoom < 1) return false;
  const SourceImage source = source_of(g_background.zoom_image);
  const int64_t step_x = int64_t{s[ZOOM_WIDTH]} * 8000 / g_config.thumb_width / zoom;
  const int64_t step_y = int64_t{s[ZOOM_HEIGHT]} * 8000 / g_config.thumb_height / zoom;
  const int64_t x0 = (s[ZOOM_CENTRE_X] >> 8) - int64_t{s[ZOOM_WIDTH]} * 250 / zoom;
  const int64_t y0 = (s[ZOOM_CENTRE_Y] >> 8) - int64_t{s[ZOOM_HEIGHT]} * 250 / zoom;
  out = fill_thumbnail([&](int x, int y) { return source.at(x * step_x / 16 + x0, y * step_y / 16 + y0); });
  return true;
}

std::vector<uint8_t> sample_scene() {
  compose_scene_image();
  int& image = g_compositor.scene_image;
  const SourceImage source = source_of(image);
  const int64_t step_x = int64_t{g_system.game_width} * 16 / g_config.thumb_width;
  const int64_t step_y = int64_t{g_system.game_height} * 16 / g_config.thumb_height;
  std::vector<uint8_t> out = fill_thumbnail([&](int x, int y) { return source.at(x * step_x / 16, y * step_y / 16); });
  kit::DeleteSoftImage(image);
  image = -1;
  return out;
}

}  // namespace

size_t thumbnail_bytes() {
  const int width = g_config.thumb_width;
  const int height = g_config.thumb_height;
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(int64_t{width} * height * 4);
}

std::optional<size_t> slot_file_banks_at(size_t file_size) {
  const size_t thumbnail = thumbnail_bytes();
  if (file_size == SAVE_RECORD_SIZE + thumbnail + SAVE_BANKS_SIZE) return SAVE_RECORD_SIZE + thumbnail;
  const bool larger_than_game = g_config.thumb_width > g_system.game_width || g_config.thumb_height > g_system.game_height;
  if (larger_than_game && file_size == SAVE_RECORD_SIZE + SAVE_BANKS_SIZE) return SAVE_RECORD_SIZE;
  return std::nullopt;
}

std::vector<uint8_t> make_save_thumbnail() {
  if (thumbnail_bytes() == 0) return {};
  std::vector<uint8_t> out;
  const std::string prepared = "thm1_" + g_strings.background_name;
  if (graphic_exists(prepared) && sample_named_picture(prepared, out)) return out;
  if (!g_strings.ThumbnailPictureName.empty() && sample_named_picture(g_strings.ThumbnailPictureName, out))
    return out;
  if (sample_zoomed_background(out)) return out;
  return sample_scene();
}
