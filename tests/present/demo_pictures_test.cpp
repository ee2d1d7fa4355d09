// The demo game's PNG files are what its picture code draws, pixel for pixel,
// so the game is always built from pictures that come from source.
#include <gtest/gtest.h>

#include "demo_pictures.h"

namespace {

TEST(DemoPictures, FilesHoldWhatTheCodeDraws) {
  for (const demo::DemoPicture& picture : demo::draw_demo_pictures()) {
    SCOPED_TRACE(picture.name);
    const std::string path = std::string(EMAKI_SOURCE_DIR) + "/demo/pictures/" + picture.name + ".png";
    authoring::PixelImage file;
    std::string error;
    ASSERT_TRUE(authoring::read_png_file(path, file, error)) << error;
    EXPECT_EQ(file.width, picture.image.width);
    EXPECT_EQ(file.height, picture.image.height);
    EXPECT_TRUE(file.bgra == picture.image.bgra) << "run the build target demo-pictures after changing a picture";
  }
}

}  // namespace
