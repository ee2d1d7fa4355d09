// Every vector version of the kernels must give the same bits as the
// portable one, and all must be exact at the ends of the opacity scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "kit/blend_kernels.h"
#include "shell/state.h"

namespace {

namespace kernels = kit::kernels;
using kernels::KernelLevel;

constexpr size_t kCount = 75;  // every vector width and a tail run

// Runs the operation with the portable kernels and with each vector version
// the processor has, and expects the same output from all.
template <typename Output>
void expect_same_at_every_level(const char* what, const std::function<Output()>& run) {
  kernels::set_kernel_level(KernelLevel::Portable);
  const Output portable = run();
  for (KernelLevel level : {KernelLevel::Sse2, KernelLevel::Avx2}) {
    if (level > kernels::best_kernel_level()) continue;
    kernels::set_kernel_level(level);
    EXPECT_EQ(run(), portable) << what << " at level " << static_cast<int>(level);
  }
  reset_engine_state();
}

std::vector<uint32_t> random_words(std::mt19937& random) {
  std::vector<uint32_t> words(kCount);
  for (uint32_t& word : words) word = random();
  // Alphas at the ends of the scale are where rounding faults show.
  words[0] |= 0xFF000000u;
  words[1] &= 0x00FFFFFFu;
  return words;
}

// Back-buffer words are always opaque.
std::vector<uint32_t> opaque_words(std::mt19937& random) {
  std::vector<uint32_t> words = random_words(random);
  for (uint32_t& word : words) word |= 0xFF000000u;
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
  using Words = std::vector<uint32_t>;
  for (int opacity : {0, 1, 77, 128, 255, 256}) {
    for (bool use_alpha : {false, true}) {
      const Words src = random_words(random);
      const Words start = opaque_words(random);
      std::vector<uint8_t> mask(kCount);
      for (uint8_t& m : mask) m = static_cast<uint8_t>(random());
      // Runs of the mask's ends, where the vector kernels take shortcuts.
      std::fill(mask.begin() + 8, mask.begin() + 16, 0);
      std::fill(mask.begin() + 16, mask.begin() + 24, 255);
      for (size_t count : {size_t{1}, size_t{7}, size_t{12}, kCount}) {  // short runs end inside one vector
        expect_same_at_every_level<Words>("blend_row", [&] {
          Words out = start;
          kernels::blend_row(out.data(), src.data(), count, opacity, use_alpha);
          return out;
        });
      }
      expect_same_at_every_level<Words>("blend_row_masked", [&] {
        Words out = start;
        kernels::blend_row_masked(out.data(), src.data(), mask.data(), kCount, opacity, use_alpha);
        return out;
      });
      // The mask's bytes read as rule levels, with runs below and above the ramp.
      const kernels::RuleRamp ramp = kernels::RuleRamp::below(128, 64);
      expect_same_at_every_level<Words>("blend_row_ruled", [&] {
        Words out = start;
        kernels::blend_row_ruled(out.data(), src.data(), mask.data(), kCount, opacity, use_alpha, ramp);
        return out;
      });
    }
    const Words premultiplied = premultiplied_words(random);
    const Words start = opaque_words(random);
    expect_same_at_every_level<Words>("blend_row_premultiplied", [&] {
      Words out = start;
      kernels::blend_row_premultiplied(out.data(), premultiplied.data(), kCount, opacity);
      return out;
    });
  }
  const Words src = random_words(random);
  std::vector<int32_t> columns(kCount);
  for (int32_t& column : columns) column = static_cast<int32_t>(random() % kCount);
  expect_same_at_every_level<Words>("pick_row", [&] {
    Words out(kCount);
    kernels::pick_row(out.data(), src.data(), columns.data(), kCount);
    return out;
  });
  expect_same_at_every_level<Words>("copy_row_opaque", [&] {
    Words out(kCount);
    kernels::copy_row_opaque(out.data(), src.data(), kCount);
    return out;
  });
}

// The ramp's multiply gives the truncated division for every level, border
// and range.
TEST(DrawKernels, RuleRampIsTheLinearRiseBelowTheBorder) {
  for (int border = -300; border <= 300; border += 7) {
    for (int range : {-3, 0, 1, 2, 63, 64, 200, 254, 255, 999}) {
      const kernels::RuleRamp ramp = kernels::RuleRamp::below(border, range);
      const int band = range <= 1 ? 1 : std::min(range, 255) + 1;  // a hard edge at 1 or less
      for (int level = 0; level < 256; ++level) {
        const int expected = std::clamp(255 * (level - (border - band)) / band, 0, 255);
        ASSERT_EQ(ramp.mask_byte(static_cast<uint8_t>(level)), expected)
            << "border " << border << ", range " << range << ", level " << level;
      }
    }
  }
}

// The vector kernels work the ramp out in lanes of their own: every level
// of every band, at borders across the levels, must still match.
TEST(DrawKernels, RuledBlendAgreesForEveryBandAndLevel) {
  std::mt19937 random(5);
  std::vector<uint8_t> levels(256 + 13);  // every level, and a tail
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint32_t> src(levels.size()), start(levels.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    src[i] = random();
    start[i] = random() | 0xFF000000u;
  }
  for (int range = 0; range <= 256; ++range) {
    for (int border : {1, 40, 128, 200, 254}) {
      const kernels::RuleRamp ramp = kernels::RuleRamp::below(border, range);
      expect_same_at_every_level<std::vector<uint32_t>>("blend_row_ruled", [&] {
        std::vector<uint32_t> out = start;
        kernels::blend_row_ruled(out.data(), src.data(), levels.data(), levels.size(), kernels::kFullOpacity, false,
                                 ramp);
        return out;
      });
    }
  }
}

TEST(DrawKernels, BilinearVectorAndPortableAgree) {
  std::mt19937 random(11);
  const std::vector<uint32_t> row0 = random_words(random), row1 = random_words(random);
  std::vector<kernels::BilinearTap> taps;
  for (size_t i = 0; i < kCount; ++i) {
    const auto first = static_cast<int32_t>(random() % (kCount - 1));
    // Mostly neighbours, sometimes one pixel twice (the edges), weights up to 256.
    const int32_t second = i % 5 == 0 ? first : first + 1;
    taps.push_back(kernels::BilinearTap::between(first, second, static_cast<int>(random() % 257)));
  }
  for (bool premultiply : {false, true}) {
    const kernels::BilinearTap row_tap = kernels::BilinearTap::between(0, 1, 100);
    using Mixed = std::vector<uint16_t>;
    expect_same_at_every_level<Mixed>("mix_rows", [&] {
      Mixed mixed(kCount * 4);
      kernels::mix_rows(mixed.data(), row0.data(), row1.data(), row_tap, 1, kCount, premultiply);
      return mixed;
    });
    Mixed mixed(kCount * 4);
    kernels::mix_rows(mixed.data(), row0.data(), row1.data(), row_tap, 0, kCount, premultiply);
    expect_same_at_every_level<std::vector<uint32_t>>("sample_columns", [&] {
      std::vector<uint32_t> out(kCount);
      kernels::sample_columns(out.data(), mixed.data(), taps.data(), kCount);
      return out;
    });
  }
}

TEST(DrawKernels, ExactAtBothEnds) {
  std::mt19937 random(3);
  const std::vector<uint32_t> src = random_words(random);
  const std::vector<uint32_t> start = opaque_words(random);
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
