// Writes the demo game's pictures as PNG files into a folder:
//   emaki-demo-pictures FOLDER
// The build's target "demo-pictures" runs it on demo/pictures.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "demo_pictures.h"

namespace {

bool write_png(const std::string& path, const authoring::PixelImage& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_BGRA;
  if (png_image_write_to_file(&image, path.c_str(), 0, picture.bgra.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "emaki-demo-pictures: cannot write %s: %s\n", path.c_str(), image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: emaki-demo-pictures FOLDER\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  for (const demo::DemoPicture& picture : demo::draw_demo_pictures()) {
    if (!write_png(std::string(argv[1]) + "/" + picture.name + ".png", picture.image)) return 1;
  }
  return 0;
}
