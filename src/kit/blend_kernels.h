// Row kernels of the kit's software drawing. Every kernel writes BGRA words
// into the back buffer, whose words are opaque, and keeps them opaque.
//
// Opacities are in 0..256, where 256 is fully opaque; a byte alpha a becomes
// a + (a >> 7), so 0 stays 0 and 255 becomes 256. A pixel is blended as
// d + (((s - d) * opacity) >> 8), which gives exactly d at 0 and exactly s at
// 256. Products of two opacities are (x * y) >> 8, again exact at the ends.
//
// Each kernel has a portable version and, where the compiler targets SSE2,
// vector versions (SSE2, and AVX2 where the processor has it) that give
// exactly the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::kernels {

constexpr int kFullOpacity = 256;
constexpr uint32_t kAlphaMask = 0xFF000000u;

// A byte value of 0..255 on the 0..256 opacity scale.
constexpr int opacity_from_byte(int value) { return value + (value >> 7); }

// One axis of a bilinear sample: the two source indices and their weights,
// 256 - w for the first and w for the second (w in 0..256), each repeated
// for the four channels so the vector kernels can load them as they stand.
struct alignas(16) BilinearTap {
  int16_t weights[8] = {kFullOpacity, kFullOpacity, kFullOpacity, kFullOpacity, 0, 0, 0, 0};
  int32_t first = 0;
  int32_t second = 0;

  static BilinearTap between(int32_t first, int32_t second, int weight) {
    BilinearTap tap;
    for (int i = 0; i < 4; ++i) {
      tap.weights[i] = static_cast<int16_t>(kFullOpacity - weight);
      tap.weights[i + 4] = static_cast<int16_t>(weight);
    }
    tap.first = first;
    tap.second = second;
    return tap;
  }
  int weight() const { return weights[4]; }
};

// Copies words, forcing alpha to 255.
void copy_row_opaque(uint32_t* dst, const uint32_t* src, size_t count);

// Picks source words by index: out[i] = src[columns[i]].
void pick_row(uint32_t* out, const uint32_t* src, const int32_t* columns, size_t count);

// The product of two values on the 0..256 scale (or a byte and an opacity).
constexpr int scale(int x, int y) { return (x * y) >> 8; }
constexpr int alpha_opacity(uint32_t pixel) { return opacity_from_byte(static_cast<int>(pixel >> 24)); }

// One pixel blended: each colour byte d + (((s - d) * opacity) >> 8), which
// is (d * (256 - opacity) + s * opacity) >> 8, worked out for blue and red
// together (each product stays within its 16 bits) and then green.
inline uint32_t blend_pixel(uint32_t dst, uint32_t src, int opacity) {
  const auto take = static_cast<uint32_t>(opacity);
  const uint32_t keep = kFullOpacity - take;
  const uint32_t blue_red = (((dst & 0xFF00FFu) * keep + (src & 0xFF00FFu) * take) >> 8) & 0xFF00FFu;
  const uint32_t green = (((dst & 0xFF00u) * keep + (src & 0xFF00u) * take) >> 8) & 0xFF00u;
  return kAlphaMask | blue_red | green;
}

// The portable blend of blend_row below, pixel by pixel.
inline void blend_pixels(uint32_t* dst, const uint32_t* src, size_t count, int opacity, bool use_source_alpha) {
  for (size_t i = 0; i < count; ++i) {
    dst[i] = blend_pixel(dst[i], src[i], use_source_alpha ? scale(alpha_opacity(src[i]), opacity) : opacity);
  }
}

// Rows shorter than this are blended pixel by pixel where they are drawn:
// the rims of drawn shapes are runs of a pixel or two, which would not pay
// for the call into the vector kernels.
constexpr size_t kShortRow = 4;

// blend_row for rows of kShortRow pixels or more.
void blend_long_row(uint32_t* dst, const uint32_t* src, size_t count, int opacity, bool use_source_alpha);

// Blends straight-alpha source words over dst with the given opacity
// (0..256); with use_source_alpha, each pixel's opacity is also scaled by
// its own alpha.
inline void blend_row(uint32_t* dst, const uint32_t* src, size_t count, int opacity, bool use_source_alpha) {
  if (count < kShortRow) {
    blend_pixels(dst, src, count, opacity, use_source_alpha);
  } else {
    blend_long_row(dst, src, count, opacity, use_source_alpha);
  }
}

// As blend_row, with each pixel's opacity also scaled by a mask byte (0..255).
void blend_row_masked(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count, int opacity,
                      bool use_source_alpha);

// The rule blend's mask byte for each rule level: 0 up to the ramp's start,
// then 255 * (level - start) / band (truncated), 255 from start + band on.
// The multiplier, ceil(255 * 2^24 / band), turns the division into a
// multiply and a shift that give exactly those bytes for every level.
struct RuleRamp {
  int start = 0;
  int band = 1;  // 1..256
  uint32_t multiplier = 255u << 24;
  // The same bytes from 16-bit lanes, for the vector kernels: 255 * into
  // times the reciprocal, shifted right by 16 + reciprocal_shift; 0 where
  // the band has no such 16-bit reciprocal.
  uint16_t reciprocal = 0;
  int reciprocal_shift = 0;

  // Full at and above the border, rising over the range + 1 levels below it
  // (one level, a hard edge, for a range of 1 or less).
  static RuleRamp below(int border, int range);
  uint8_t mask_byte(uint8_t level) const {
    const int into = level - start < 0 ? 0 : level - start > band ? band : level - start;
    return static_cast<uint8_t>((static_cast<uint32_t>(into) * multiplier) >> 24);
  }
};

// As blend_row_masked, each pixel's mask byte taken from the ramp at its rule
// level.
void blend_row_ruled(uint32_t* dst, const uint32_t* src, const uint8_t* levels, size_t count, int opacity,
                     bool use_source_alpha, const RuleRamp& ramp);

// Blends premultiplied source words over dst with the given opacity:
// d * (1 - a) + s, both terms scaled by the opacity.
void blend_row_premultiplied(uint32_t* dst, const uint32_t* src, size_t count, int opacity);

// Bilinear sampling runs in two passes per target row. mix_rows mixes two
// source rows by the row tap's weights into 16-bit channels (four a pixel,
// for source pixels begin to end - 1); with premultiply, each pixel's colour
// is first multiplied by its alpha so that transparent pixels lend no colour,
// and the samples come out premultiplied. sample_columns then mixes
// neighbouring mixed pixels by each column tap into finished words.
void mix_rows(uint16_t* mixed, const uint32_t* row0, const uint32_t* row1, const BilinearTap& row_tap,
              size_t begin, size_t end, bool premultiply);
void sample_columns(uint32_t* out, const uint16_t* mixed, const BilinearTap* columns, size_t count);

// The instruction sets the kernels may use. The kit uses the best the
// processor offers; a test may lower the level to check each version
// against the portable one (the state reset puts the best back).
enum class KernelLevel { Portable, Sse2, Avx2 };
KernelLevel best_kernel_level();
void set_kernel_level(KernelLevel level);  // never above the best

}  // namespace kit::kernels
