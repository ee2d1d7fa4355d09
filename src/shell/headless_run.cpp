#include "shell/headless_run.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "kit/frame.h"
#include "kit/headless.h"
#include "kit/picture.h"
#include "shell/game_frame.h"
#include "shell/state.h"

bool write_back_buffer_png(const std::string& path) {
  const kit::BackBuffer buffer = kit::back_buffer();
  if (buffer.pixels == nullptr) {
    std::fprintf(stderr, "emaki: no picture to write to %s\n", path.c_str());
    return false;
  }
  // The back buffer holds B, G, R, A bytes with A always 255: keep B, G, R.
  const size_t pixel_count = static_cast<size_t>(buffer.width) * buffer.height;
  const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.pixels);
  std::vector<uint8_t> bgr(pixel_count * 3);
  for (size_t i = 0; i < pixel_count; ++i) {
    bgr[i * 3 + 0] = bytes[i * 4 + 0];
    bgr[i * 3 + 1] = bytes[i * 4 + 1];
    bgr[i * 3 + 2] = bytes[i * 4 + 2];
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(buffer.width);
  image.height = static_cast<png_uint_32>(buffer.height);
  image.format = PNG_FORMAT_BGR;
  if (png_image_write_to_file(&image, path.c_str(), 0, bgr.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "emaki: cannot write %s: %s\n", path.c_str(), image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

bool run_headless_frames(const HeadlessRun& run) {
  for (int frame = 0; frame < run.frames && g_words.QuitFlag == 0; ++frame) {
    if (run.click_every > 0 && frame > 0 && frame % run.click_every == 0) {
      kit::inject_click(kit::MOUSE_INPUT_LEFT);
    }
    if (!run_frame_pass()) break;
  }
  return run.screenshot.empty() || write_back_buffer_png(run.screenshot);
}
