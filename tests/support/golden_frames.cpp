/*
 * Checks the engine's composed back buffer against a PNG under the source tree's tests/golden
 * folder, or rewrites that PNG when EMAKI_UPDATE_GOLDEN is exactly "1". Width and height are
 * asserted before any pixel is counted, so differing_pixels can index the golden bytes by the
 * frame's own size.
 */
#include "support/golden_frames.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "authoring/picture_encoder.h"
#include "shell/headless_run.h"

namespace test_support {

namespace {

const std::string GOLDEN = std::string(EMAKI_SOURCE_DIR) + "/tests/golden/";

// Counts the pixels of the back buffer that differ from the golden picture.
int differing_pixels(const kit::BackBuffer& frame, const authoring::PixelImage& golden) {
  int differing = 0;
  for (int i = 0; i < frame.width * frame.height; ++i) {
    const uint32_t pixel = frame.pixels[i];
    const uint8_t* expected = &golden.bgra[static_cast<size_t>(i) * 4];
    // The pixel's low three bytes are matched against the golden B, G and R bytes in turn; its top
    // byte is never read, so alpha alone cannot make a pixel differ.
    const bool same =
        (pixel & 0xFF) == expected[0] && (pixel >> 8 & 0xFF) == expected[1] && (pixel >> 16 & 0xFF) == expected[2];
    if (!same) ++differing;
  }
  return differing;
}

}  // namespace

void expect_golden_frame(const EngineDriver& engine, const std::string& name) {
  const std::string path = GOLDEN + name;
  const char* update = std::getenv("EMAKI_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    // In update mode nothing is compared, so the test passes whatever the engine drew.
    ASSERT_TRUE(write_back_buffer_png(path));
    return;
  }
  authoring::PixelImage golden;
  std::string error;
  ASSERT_TRUE(authoring::read_png_file(path, golden, error)) << path << ": " << error;
  const kit::BackBuffer frame = engine.back_buffer();
  ASSERT_EQ(frame.width, golden.width);
  ASSERT_EQ(frame.height, golden.height);
  EXPECT_EQ(differing_pixels(frame, golden), 0) << name;
}

}  // namespace test_support
