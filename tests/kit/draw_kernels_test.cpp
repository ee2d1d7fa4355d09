// The vector kernels must give the same bits as the portable ones, and both
// must be exact at the ends of the opacity scale.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kit/blend_kernels.h"

namespace {

namespace kernels = kit::kernels;

constexpr size_t kCount = 67;  // not a multiple of the vector width: the tail runs too

std::vector<uint32_t> random_words(std::mt19937& random) {
  std::vector<uint32_t> words(kCount);
  for (uint32_t& word : words) word = random();
  // Alphas at the ends of the scale are where rounding faults show.
  words[0] |= 0xFF000000u;
  words[1] &= 0x00FFFFFFu;
  return words;
}

// Premultiplied words keep every colour byte at or below the alpha byte.
std::vector<uint32_t> premultiplied_words(std::mt19937& random) {
  std::vector<uint32_t> words(kCount);
  for (uint32_t& word : words) {
    const uint32_t alpha = random() & 255;
    word = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) word |= (alpha ? random() % (alpha + 1) : 0) << shift;
  }
  return words;
}

TEST(DrawKernels, VectorAndPortableAgree) {
  std::mt19937 random(7);
  for (int opacity : {0, 1, 77, 128, 255, 256}) {
    for (bool use_alpha : {false, true}) {
      const std::vector<uint32_t> src = random_words(random);
      const std::vector<uint32_t> start = random_words(random);
      std::vector<uint8_t> mask(kCount);
      for (uint8_t& m : mask) m = static_cast<uint8_t>(random());

      std::vector<uint32_t> fast = start, slow = start;
      kernels::blend_row(fast.data(), src.data(), kCount, opacity, use_alpha);
      kernels::portable::blend_row(slow.data(), src.data(), kCount, opacity, use_alpha);
      EXPECT_EQ(fast, slow) << "blend_row opacity " << opacity << " alpha " << use_alpha;

      fast = slow = start;
      kernels::blend_row_masked(fast.data(), src.data(), mask.data(), kCount, opacity, use_alpha);
      kernels::portable::blend_row_masked(slow.data(), src.data(), mask.data(), kCount, opacity, use_alpha);
      EXPECT_EQ(fast, slow) << "blend_row_masked opacity " << opacity;
    }
    const std::vector<uint32_t> premultiplied = premultiplied_words(random);
    const std::vector<uint32_t> start = random_words(random);
    std::vector<uint32_t> fast = start, slow = start;
    kernels::blend_row_premultiplied(fast.data(), premultiplied.data(), kCount, opacity);
    kernels::portable::blend_row_premultiplied(slow.data(), premultiplied.data(), kCount, opacity);
    EXPECT_EQ(fast, slow) << "blend_row_premultiplied opacity " << opacity;
  }
}

TEST(DrawKernels, BilinearVectorAndPortableAgree) {
  std::mt19937 random(11);
  const std::vector<uint32_t> row0 = random_words(random), row1 = random_words(random);
  std::vector<kernels::BilinearTap> taps(kCount);
  for (kernels::BilinearTap& tap : taps) {
    tap.first = static_cast<int32_t>(random() % (kCount - 1));
    tap.second = tap.first + 1;
    tap.weight = static_cast<int32_t>(random() & 255);
  }
  for (bool premultiply : {false, true}) {
    std::vector<uint32_t> fast(kCount), slow(kCount);
    kernels::sample_row_bilinear(fast.data(), row0.data(), row1.data(), 100, taps.data(), kCount, premultiply);
    kernels::portable::sample_row_bilinear(slow.data(), row0.data(), row1.data(), 100, taps.data(), kCount,
                                           premultiply);
    EXPECT_EQ(fast, slow) << "premultiply " << premultiply;
  }
}

TEST(DrawKernels, ExactAtBothEnds) {
  std::mt19937 random(3);
  const std::vector<uint32_t> src = random_words(random);
  const std::vector<uint32_t> start = random_words(random);
  std::vector<uint32_t> out = start;
  kernels::blend_row(out.data(), src.data(), kCount, 0, false);
  for (size_t i = 0; i < kCount; ++i) EXPECT_EQ(out[i], start[i] | 0xFF000000u);

  out = start;
  kernels::blend_row(out.data(), src.data(), kCount, kernels::kFullOpacity, false);
  for (size_t i = 0; i < kCount; ++i) EXPECT_EQ(out[i], src[i] | 0xFF000000u);

  // With the source's alpha: alpha 255 writes the source, alpha 0 keeps dst.
  out = start;
  kernels::blend_row(out.data(), src.data(), kCount, kernels::kFullOpacity, true);
  EXPECT_EQ(out[0], src[0]);
  EXPECT_EQ(out[1], start[1] | 0xFF000000u);
}

}  // namespace
