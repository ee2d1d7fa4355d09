// LoadGraph: BMP, PNG and JPEG files of the game folder, and damaged ones.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "kit/draw_test_support.h"
#include "kit/kit_file_layer.h"
#include "kit/picture.h"
#include "formats/picture_file.h"
#include "platform/game_files.h"
#include "support/jpeg_writer.h"

namespace {

using namespace kit_test;
using Bytes = std::vector<uint8_t>;

// A BMP with a 40-byte header; rows are given bottom-up unless height < 0.
Bytes bmp_file(int width, int height, int bits, const Bytes& palette, const Bytes& rows,
               uint32_t compression = 0, const Bytes& masks = {}) {
  const size_t pixel_offset = 54 + masks.size() + palette.size();
  Bytes out(pixel_offset, 0);
  out[0] = 'B';
  out[1] = 'M';
  write_le32(&out[2], static_cast<uint32_t>(pixel_offset + rows.size()));
  write_le32(&out[10], static_cast<uint32_t>(pixel_offset));
  write_le32(&out[14], 40);
  write_le32(&out[18], static_cast<uint32_t>(width));
  write_le32(&out[22], static_cast<uint32_t>(height));
  write_le16(&out[26], 1);
  write_le16(&out[28], static_cast<uint32_t>(bits));
  write_le32(&out[30], compression);
  write_le32(&out[46], static_cast<uint32_t>(palette.size() / 4));
  std::copy(masks.begin(), masks.end(), out.begin() + 54);
  std::copy(palette.begin(), palette.end(), out.begin() + 54 + masks.size());
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

Bytes png_file(int width, int height, const std::vector<uint32_t>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

Bytes jpeg_file(int width, int height, uint8_t grey) {
  return test_support::encode_test_jpeg(width, height, grey, grey, grey);
}

class LoadGraphTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    char pattern[] = "/tmp/emaki-load-graph-XXXXXX";
    folder = mkdtemp(pattern);
    platform::set_game_root(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    DrawTest::TearDown();
  }
  void write(const std::string& name, const Bytes& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Loads the file and draws it at (0, 0) over blue; -1 when refused.
  int load_and_draw(const std::string& name) {
    const int graph = kit::LoadGraph(name.c_str());
    if (graph != -1) kit::DrawGraph(0, 0, graph, 1);
    return graph;
  }
  std::string folder;
};

TEST_F(LoadGraphTest, BmpDepthsAndRowOrders) {
  // 2 x 2, bottom-up 24-bit: stored rows are (bottom) red, white; (top) black, blue.
  write("panic.bmp", bmp_file(2, 2, 24, {}, {0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0}));
  ASSERT_NE(load_and_draw("PANIC.BMP"), -1);  // found without regard to case
  EXPECT_EQ(screen_pixel(0, 0), kBlack);
  EXPECT_EQ(screen_pixel(1, 0), kBlue);
  EXPECT_EQ(screen_pixel(0, 1), kRed);
  EXPECT_EQ(screen_pixel(1, 1), kWhite);

  // 8-bit palette, top-down (negative height), rows padded to 4 bytes.
  write("pal.bmp", bmp_file(3, -1, 8, {0, 0, 255, 0, 255, 255, 255, 0}, {1, 0, 1, 0}));
  ASSERT_NE(load_and_draw("pal.bmp"), -1);
  EXPECT_EQ(screen_pixel(0, 0), kWhite);
  EXPECT_EQ(screen_pixel(1, 0), kRed);

  // 1-bit: the first pixel is the top bit.
  write("mono.bmp", bmp_file(3, 1, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {0b10100000, 0, 0, 0}));
  ASSERT_NE(load_and_draw("mono.bmp"), -1);
  EXPECT_EQ(screen_pixel(0, 0), kWhite);
  EXPECT_EQ(screen_pixel(1, 0), kBlack);
  EXPECT_EQ(screen_pixel(2, 0), kWhite);

  // 16-bit 5-6-5 through colour masks.
  write("masks.bmp", bmp_file(1, 1, 16, {}, {0x00, 0xF8, 0, 0}, 3,
                              {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}));
  ASSERT_NE(load_and_draw("masks.bmp"), -1);
  EXPECT_EQ(screen_pixel(0, 0), kRed);

  // 32-bit with masks of 24, 8 and 0 bits: every channel stays in its byte.
  write("wide.bmp", bmp_file(1, 1, 32, {}, {0x00, 0xFF, 0xFF, 0xFF}, 3,
                             {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_NE(load_and_draw("wide.bmp"), -1);
  EXPECT_EQ(screen_pixel(0, 0), kRed);
}

TEST_F(LoadGraphTest, PngKeepsItsAlphaAndJpegIsOpaque) {
  write("a.png", png_file(2, 1, {argb(0, 255, 0, 0), argb(255, 0, 255, 0)}));
  ASSERT_NE(load_and_draw("a.png"), -1);
  EXPECT_EQ(screen_pixel(0, 0), kBlue);
  EXPECT_EQ(screen_pixel(1, 0), argb(255, 0, 255, 0));

  write("b.jpg", jpeg_file(8, 8, 200));
  const int graph = load_and_draw("b.jpg");
  ASSERT_NE(graph, -1);
  int width = 0, height = 0;
  kit::GetGraphSize(graph, &width, &height);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 8);
  EXPECT_NEAR(static_cast<int>(screen_pixel(3, 3) & 255), 200, 2);
  EXPECT_EQ(screen_pixel(3, 3) >> 24, 255u);
}

TEST_F(LoadGraphTest, MoviesMissingAndDamagedFilesGiveMinusOne) {
  write("OP.MPG", Bytes(64, 0));
  write("op.mpeg", Bytes(64, 0));
  const Bytes good_bmp = bmp_file(2, 2, 24, {}, Bytes(16, 0));
  const Bytes good_png = png_file(4, 4, std::vector<uint32_t>(16, kRed));
  const Bytes good_jpeg = jpeg_file(16, 16, 90);
  write("short.bmp", Bytes(good_bmp.begin(), good_bmp.end() - 4));
  write("short.png", Bytes(good_png.begin(), good_png.begin() + static_cast<long>(good_png.size() / 2)));
  write("short.jpg", Bytes(good_jpeg.begin(), good_jpeg.begin() + static_cast<long>(good_jpeg.size() / 2)));
  Bytes huge = good_bmp;
  write_le32(&huge[18], 1u << 30);
  write("huge.bmp", huge);
  Bytes rle = good_bmp;
  write_le32(&rle[30], 1);
  write("rle.bmp", rle);
  Bytes bad_palette = bmp_file(1, 1, 8, Bytes(4 * 300, 0), {0, 0, 0, 0});
  write("palette.bmp", bad_palette);
  // Red from bits 0 and 2 only: no such channel can be read.
  write("gaps.bmp", bmp_file(1, 1, 32, {}, {5, 0, 0, 0}, 3, {5, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0}));
  Bytes deep = good_bmp;
  write_le16(&deep[28], 7);
  write("deep.bmp", deep);
  write("text.bmp", Bytes{'h', 'e', 'l', 'l', 'o'});
  write("empty.png", Bytes{});
  for (const char* name : {"OP.MPG", "op.mpeg", "nothing.bmp", "short.bmp", "short.png", "short.jpg", "huge.bmp",
                           "rle.bmp", "palette.bmp", "gaps.bmp", "deep.bmp", "text.bmp", "empty.png", "../outside.bmp",
                           "/etc/passwd"}) {
    EXPECT_EQ(kit::LoadGraph(name), -1) << name;
  }
  EXPECT_EQ(kit::LoadGraph(nullptr), -1);
  EXPECT_EQ(screen_pixels(), std::vector<uint32_t>(48, kBlue));
}

// A damaged picture is named on stderr only with the kit's log on
// (`--debug`); a damaged movie never is, since its path is a temporary copy's:
// the engine names it by its entry. Both keep their problem for the caller.
TEST_F(LoadGraphTest, DamagedFilesAreNamedOnlyWithTheLog) {
  write("OP.MPG", Bytes(64, 0));
  write("text.bmp", Bytes{'h', 'e', 'l', 'l', 'o'});
  for (const bool log : {false, true}) {
    kit::set_file_log(log);
    for (const std::string name : {"OP.MPG", "text.bmp"}) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(kit::LoadGraph(name.c_str()), -1);
      const std::string printed = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(kit::last_graph_load_problem().empty()) << name;
      if (log && name == "text.bmp")
        EXPECT_EQ(printed.rfind("emaki: LoadGraph: " + name + ": ", 0), 0u) << printed;
      else
        EXPECT_EQ(printed, "") << name;
    }
  }
  EXPECT_EQ(kit::LoadGraph("nothing.bmp"), -1);
  EXPECT_EQ(kit::last_graph_load_problem(), "");
}

// Random damage to pictures of every kind: decoding never crashes, never
// reads past the file (run under the sanitizers), and what it accepts has
// the size it reports.
TEST(PictureFileDecoding, RandomlyDamagedFilesNeverCrash) {
  const std::vector<Bytes> sources = {
      bmp_file(5, 3, 24, {}, Bytes(48, 0x40)),
      bmp_file(7, -2, 4, Bytes(64, 0x80), Bytes(8, 0x12)),
      bmp_file(3, 2, 16, {}, Bytes(16, 0x3C), 3, {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}),
      png_file(4, 3, std::vector<uint32_t>(12, argb(128, 10, 20, 30))),
      jpeg_file(16, 8, 77),
  };
  std::mt19937 random(2024);
  int accepted = 0;
  for (const Bytes& source : sources) {
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = source;
      if (round % 3 == 0) damaged.resize(random() % (damaged.size() + 1));
      // The first bytes stay, so each reader sees its own kind of file.
      for (int flips = 0; flips < 4 && damaged.size() > 2; ++flips) {
        damaged[2 + random() % (damaged.size() - 2)] = static_cast<uint8_t>(random());
      }
      kit::DecodedPicture picture;
      std::string error;
      if (kit::decode_picture_file(damaged, picture, error)) {
        ++accepted;
        EXPECT_EQ(picture.pixels.size(), static_cast<size_t>(picture.width) * picture.height);
      } else {
        EXPECT_FALSE(error.empty());
      }
    }
  }
  EXPECT_GT(accepted, 0) << "some damage must leave a readable picture";
}

}  // namespace
