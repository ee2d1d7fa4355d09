/*
 * Writes test pictures as PNG files through libpng's simplified write API, reads the colour at the
 * centre of the screen from the engine running a built game folder, and moves files' modification
 * times back.
 */
#include "authoring/built_games.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <vector>

#include "support/engine_driver.h"

namespace built_games {

namespace fs = std::filesystem;

void write_picture(const fs::path& path, uint8_t blue, uint8_t green, uint8_t red, int noise_rows) {
  constexpr int WIDTH = 640, HEIGHT = GAME_HEIGHT;
  std::vector<uint8_t> pixels(size_t(WIDTH) * HEIGHT * 4);
  // The noise generator is seeded from the colour, so pictures of different colours also get
  // different noise bytes.
  uint32_t noise = blue * 7919u + green * 31u + red;
  for (size_t i = 0; i < pixels.size(); i += 4) {
    // i counts bytes, four per pixel, so the first noise_rows rows are noise and every later row
    // is the solid colour.
    const bool in_noise = i < size_t(WIDTH) * size_t(noise_rows) * 4;
    for (int k = 0; k < 3; ++k) {
      noise = noise * 1103515245u + 12345u;
      pixels[i + k] = in_noise ? uint8_t(noise >> 16) : (k == 0 ? blue : k == 1 ? green : red);
    }
    pixels[i + 3] = 255;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = WIDTH;
  png.height = HEIGHT;
  png.format = PNG_FORMAT_BGRA;
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr)) << path;
}

uint32_t colour_shown(const std::string& game_folder) {
  EngineDriver engine(game_folder);
  EXPECT_EQ(engine.start_result(), EngineStart::RUNNING);
  engine.run_frames(20);
  const kit::BackBuffer frame = engine.back_buffer();
  if (frame.width == 0) return 0;
  // Pixels are stored row by row; the mask drops the top byte and keeps 0xRRGGBB.
  return frame.pixels[size_t(frame.height / 2) * size_t(frame.width) + size_t(frame.width / 2)] & 0xFFFFFF;
}

void settle_files(const fs::path& folder) {
  // Each file's stamp is set an hour earlier than now.
  for (const auto& file : fs::directory_iterator(folder))
    fs::last_write_time(file.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
}

}  // namespace built_games
