// Progressive JPEG files: the scans a file may send are bounded, so a small
// file can never ask for minutes of decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/picture_file.h"
#include "support/jpeg_writer.h"

namespace {

using test_support::JpegScan;

// libjpeg's own progression for colour pictures: ten scans.
const std::vector<JpegScan> kUsualScans = {
    {{0, 1, 2}, 0, 0, 0, 1}, {{0}, 1, 5, 0, 2}, {{2}, 1, 63, 0, 1},  {{1}, 1, 63, 0, 1},  {{0}, 6, 63, 0, 2},
    {{0}, 1, 63, 2, 1},      {{0, 1, 2}, 0, 0, 1, 0}, {{2}, 1, 63, 1, 0}, {{1}, 1, 63, 1, 0}, {{0}, 1, 63, 1, 0},
};

// The DC scan, then coefficients 1 to bands of each named component, each
// band in a scan of its own.
std::vector<JpegScan> one_band_per_scan(const std::vector<int>& components, int bands) {
  std::vector<JpegScan> scans = {{{0, 1, 2}, 0, 0, 0, 0}};
  for (int component : components) {
    for (int band = 1; band <= bands; ++band) scans.push_back({{component}, band, band, 0, 0});
  }
  return scans;
}

TEST(PictureFileJpegTest, ScansPastTheLimitsAreRefused) {
  struct Case {
    const char* what;
    std::vector<JpegScan> scans;
    const char* refusal;  // nullptr: the picture decodes
  };
  // A 64 x 64 picture has 64 luma blocks and 16 of each chroma component:
  // the DC scan visits all 96, a luma band 64, a chroma band 16.
  const Case cases[] = {
      {"the usual ten scans", kUsualScans, nullptr},
      {"64 scans, 11.5 passes over the blocks", one_band_per_scan({1}, 63), nullptr},
      {"21 scans, 14 passes over the blocks", one_band_per_scan({0}, 20), nullptr},
      {"127 scans, 22 passes over the blocks", one_band_per_scan({1, 2}, 63), "bad JPEG: too many scans"},
      {"31 scans, 21 passes over the blocks", one_band_per_scan({0}, 30), "bad JPEG: too much work in its scans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = test_support::encode_progressive_test_jpeg(64, 64, 200, 40, 90, c.scans);
    kit::DecodedPicture picture;
    std::string error;
    EXPECT_EQ(kit::decode_picture_file(file, picture, error), c.refusal == nullptr) << error;
    if (c.refusal) {
      EXPECT_EQ(error, c.refusal);
    } else {
      ASSERT_EQ(picture.width, 64);
      EXPECT_NEAR(int(picture.pixels[64 * 32 + 32] >> 16 & 0xFF), 200, 3);
    }
  }
}

}  // namespace
