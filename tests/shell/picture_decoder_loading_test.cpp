/*
 * Checks named pictures loaded from the mounted archives: PNG sources packed by the tool decode to
 * their exact pixels, JPEG entries win over same-named graphic and patch entries with names
 * matched regardless of case, the picture cache keeps within a memory budget by dropping pictures
 * unused in the current frame, and damaged JPEG data never crashes. Each loaded soft image is the
 * test's to delete, and a soft image is saved as a bottom-up BMP.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "authoring/picture_encoder.h"
#include "kit/picture.h"
#include "present/picture_cache.h"
#include "shell/archives.h"
#include "shell/graphic_loader.h"
#include "shell/state.h"
#include "support/game_builder_archives.h"
#include "support/jpeg_writer.h"
#include "support/program_runner.h"

using authoring::PackKind;
using test_support::pack_archive;
using test_support::pack_entry;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies width x height x 4 bytes from the pixel address, 3108 for a 37 x 21 picture, and hands
// the size back through the optional pointers.
Bytes soft_image_bytes(int image, int* width = nullptr, int* height = nullptr) {
  int w = 0;
  int h = 0;
  kit::GetSoftImageSize(image, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  const auto* pixels = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(image));
  return Bytes(pixels, pixels + size_t(w) * h * 4);
}

// Every test begins with an empty script archive beside the archives it packs itself.
class PictureLoadingTest : public test_support::ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    pack_archive(folder(), "kr_scr.kru", PackKind::Script, {});
  }
};

// PNG pictures packed by the tool come back exactly, alpha included.
TEST_F(PictureLoadingTest, PackedPngPicturesDecodeToTheirSourcePixels) {
  const std::string sources = game_.file("pictures");
  ASSERT_TRUE(std::filesystem::create_directories(sources));
  const std::vector<std::pair<std::string, std::pair<int, int>>> pictures = {
      {"bg01", {37, 21}}, {"Sprite", {5, 64}}, {"dot", {1, 1}}};
  std::vector<Bytes> sources_pixels;
  for (size_t n = 0; n < pictures.size(); ++n) {
    const auto& [name, size] = pictures[n];
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(size.first);
    png.height = png_uint_32(size.second);
    png.format = PNG_FORMAT_BGRA;
    Bytes pixels(size_t(size.first) * size.second * 4);
    // The pattern varies with the picture's index and covers all four channels, so alpha is
    // checked exactly too.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * (n + 3)) ^ (i / 97));
    ASSERT_TRUE(png_image_write_to_file(&png, (sources + "/" + name + ".png").c_str(), 0, pixels.data(), 0, nullptr));
    sources_pixels.push_back(pixels);
  }
  // A nonzero exit prints the tool's whole output.
  const test_support::ProgramRun pack =
      test_support::run_emaki_make({"pack", "graphic", game_.file("kr_gra.kru"), sources});
  ASSERT_EQ(pack.exit_code, 0) << pack.all_text();
  ASSERT_TRUE(mount_archives());
  for (size_t n = 0; n < pictures.size(); ++n) {
    SCOPED_TRACE(pictures[n].first);
    const int image = load_graphic(pictures[n].first);
    ASSERT_NE(image, -1);
    int width = 0;
    int height = 0;
    EXPECT_EQ(soft_image_bytes(image, &width, &height), sources_pixels[n]);
    EXPECT_EQ(width, pictures[n].second.first);
    EXPECT_EQ(height, pictures[n].second.second);
    kit::DeleteSoftImage(image);
  }
  EXPECT_EQ(load_graphic("missing"), -1);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PictureLoadingTest, JpegPicturesAreOpaqueAndComeFirst) {
  // Every byte, alpha included, is 0x10, so unlike the JPEG this picture is not opaque.
  authoring::PixelImage small{3, 3, Bytes(36, 0x10)};
  const Bytes compressed = authoring::encode_picture_smallest(small);
  pack_archive(folder(), "kr_gra.kru", PackKind::Graphic,
               {pack_entry("PHOTO", compressed), pack_entry("KEEP", compressed)});
  pack_archive(folder(), "kr_apnd1.kru", PackKind::Patch, {pack_entry("PHOTO", compressed, 1)});
  Bytes broken = test_support::encode_test_jpeg(16, 16, 0, 0, 0);
  broken.resize(broken.size() / 3);
  pack_archive(folder(), "kr_jpg.kru", PackKind::Jpeg,
               {pack_entry("photo", test_support::encode_test_jpeg(16, 8, 200, 100, 50)), pack_entry("BROKEN", broken),
                pack_entry("GARBAGE", Bytes(100, 0x42))});
  ASSERT_TRUE(mount_archives());

  // The JPEG archive's photo wins over both entries named PHOTO, and the mixed-case name still
  // finds it.
  const int image = load_graphic("Photo");
  ASSERT_NE(image, -1);
  int width = 0;
  int height = 0;
  const Bytes pixels = soft_image_bytes(image, &width, &height);
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 8);
  // The first colour argument lands in byte 2 and the last in byte 0, each within 3 since JPEG is
  // lossy.
  for (size_t i = 0; i < pixels.size(); i += 4) {
    ASSERT_EQ(pixels[i + 3], 255) << "pixel " << i / 4;
    ASSERT_NEAR(pixels[i + 2], 200, 3);
    ASSERT_NEAR(pixels[i + 1], 100, 3);
    ASSERT_NEAR(pixels[i], 50, 3);
  }
  kit::DeleteSoftImage(image);

  const int kept = load_graphic("keep");
  ASSERT_NE(kept, -1);
  EXPECT_EQ(soft_image_bytes(kept), small.bgra) << "a compressed picture keeps its stored alpha";
  kit::DeleteSoftImage(kept);

  // libjpeg fills the missing rows of a cut picture; it must simply not crash.
  const int truncated = load_graphic("BROKEN");
  if (truncated != -1) kit::DeleteSoftImage(truncated);
  // Errors from the cut picture are dropped so the count sees only the garbage entry.
  errors_.clear();
  EXPECT_EQ(load_graphic("GARBAGE"), -1);
  EXPECT_EQ(errors_.size(), 1u);
}

// Past the picture memory budget a load first drops the cached pictures not
// used this frame; when that is not enough it fails like a missing picture,
// with a content error naming it.
TEST_F(PictureLoadingTest, PicturesStayWithinTheirMemoryBudget) {
  // 512 x 512 x 4 = 1,048,576 bytes, so two such pictures fill the 2 MB budget.
  const authoring::PixelImage flat{512, 512, Bytes(512 * 512 * 4, 0x40)};  // 1 MB decoded, a few bytes packed
  const Bytes packed = authoring::encode_picture_smallest(flat);
  ASSERT_LT(packed.size(), 20000u);
  pack_archive(folder(), "kr_gra.kru", PackKind::Graphic,
               {pack_entry("BIG1", packed), pack_entry("BIG2", packed), pack_entry("BIG3", packed)});
  pack_archive(folder(), "kr_jpg.kru", PackKind::Jpeg,
               {pack_entry("PHOTO", test_support::encode_test_jpeg(1024, 1024, 9, 9, 9))});
  ASSERT_TRUE(mount_archives());
  const int64_t previous_budget = set_picture_memory_budget(int64_t{2} << 20);
  const int64_t before = kit::picture_memory_bytes();
  kit::reset_picture_memory_peak();

  // The cache judges use by frame number: every load in frame 1 marks its picture as in use.
  g_system.frame_counter = 1;
  const int first = load_picture_cached("BIG1", nullptr, nullptr);
  ASSERT_NE(first, -1);
  // Because the graph shares the pixels, memory grows by just the two pictures' 2 MB.
  const int graph = kit::CreateGraphFromSoftImage(first);  // shares the cached picture's pixels
  ASSERT_NE(load_picture_cached("BIG2", nullptr, nullptr), -1);
  EXPECT_EQ(kit::picture_memory_bytes() - before, int64_t{2} << 20);
  // A third MB would pass the budget and nothing used this frame may be dropped, so BIG3 fails.
  EXPECT_EQ(load_picture_cached("BIG3", nullptr, nullptr), -1) << "both pictures are in use this frame";
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("picture BIG3 in"), std::string::npos) << errors_[0];
  EXPECT_NE(errors_[0].find("more than the 2 MB"), std::string::npos) << errors_[0];

  g_system.frame_counter = 2;
  // BIG1 and BIG2 date from frame 1, so both leave the cache and BIG3 is alone in it; memory stays
  // at 2 MB because the graph keeps BIG1's megabyte.
  EXPECT_NE(load_picture_cached("BIG3", nullptr, nullptr), -1) << "the pictures of the last frame made room";
  EXPECT_EQ(g_picture_cache.count, 1);
  EXPECT_EQ(kit::picture_memory_bytes() - before, int64_t{2} << 20) << "the graph still holds BIG1";
  kit::DeleteGraph(graph);

  // A JPEG picture's size is read from its header: past the budget it is
  // refused before anything is decoded.
  errors_.clear();
  // 1024 x 1024 x 4 is 4 MB, twice the budget, so the photo is refused with the peak unchanged; by
  // then BIG3, unused since frame 2, has left the cache and memory is back at the baseline.
  g_system.frame_counter = 3;
  const int64_t held_before_the_photo = kit::picture_memory_bytes();
  kit::reset_picture_memory_peak();
  EXPECT_EQ(load_graphic("PHOTO"), -1);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("picture PHOTO in"), std::string::npos) << errors_[0];
  EXPECT_NE(errors_[0].find("more than the 2 MB"), std::string::npos) << errors_[0];
  EXPECT_EQ(kit::picture_memory_peak(), held_before_the_photo) << "no picture was made";
  EXPECT_EQ(g_picture_cache.count, 0);
  EXPECT_EQ(kit::picture_memory_bytes(), before);
  set_picture_memory_budget(previous_budget);
}

// Cut and damaged JPEG data gives -1 or some opaque picture, never a read past
// a buffer (run under the sanitizers); other picture formats are refused.
TEST(JpegEntryTest, DamagedOrForeignDataNeverCrashes) {
  const Bytes jpeg = test_support::encode_test_jpeg(24, 16, 10, 20, 30);
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    Bytes damaged(jpeg.begin(), jpeg.begin() + long(random() % (jpeg.size() + 1)));
    // Bytes from index 2 on are changed, so the two bytes a JPEG starts with stay intact.
    for (int flips = 0; flips < 4 && damaged.size() > 2; ++flips)
      damaged[2 + random() % (damaged.size() - 2)] = uint8_t(random());
    const int image = decode_jpeg_image(damaged);
    if (image != -1) kit::DeleteSoftImage(image);
  }
  // A PNG signature, a BMP's 'BM' start and no bytes at all each give -1.
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(decode_jpeg_image(png), -1);
  EXPECT_EQ(decode_jpeg_image(Bytes{'B', 'M'}), -1);
  EXPECT_EQ(decode_jpeg_image(Bytes{}), -1);
}

TEST_F(PictureLoadingTest, SoftImagesSaveAsBottomUpBmp) {
  const int image = kit::MakeARGB8ColorSoftImage(2, 3);
  auto* pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(image));
  for (int i = 0; i < 24; ++i) pixels[i] = uint8_t(i);
  ASSERT_TRUE(save_soft_image_bmp("out.bmp", image));
  const Bytes file = test_support::read_bytes(game_.file("out.bmp"));
  ASSERT_EQ(file.size(), 54u + 24u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(read_le32(&file[18]), 2u);
  EXPECT_EQ(read_le32(&file[22]), 3u);
  EXPECT_EQ(read_le16(&file[28]), 32u);
  // The bottom row, row 2, begins at source byte 2 x 2 x 4 = 16 and is written first; the top
  // row's first byte, 0, lands at file offset 70.
  EXPECT_EQ(file[54], 16) << "the bottom row comes first";
  EXPECT_EQ(file[54 + 16], 0);
  // A name climbing out of the game folder and an image handle of -1 both make the save fail.
  EXPECT_FALSE(save_soft_image_bmp("../escape.bmp", image));
  EXPECT_FALSE(save_soft_image_bmp("x.bmp", -1));
  kit::DeleteSoftImage(image);
}

}  // namespace
