// Row kernels of the kit's software drawing. Every kernel writes BGRA words
// into the back buffer and leaves their alpha byte at 255.
//
// Opacities are in 0..256, where 256 is fully opaque; a byte alpha a becomes
// a + (a >> 7), so 0 stays 0 and 255 becomes 256. A pixel is blended as
// d + (((s - d) * opacity) >> 8), which gives exactly d at 0 and exactly s at
// 256. Products of two opacities are (x * y) >> 8, again exact at the ends.
//
// Each kernel has a portable version (kit::kernels::portable) and, where the
// compiler targets SSE2, a vector version that gives the same bits; the plain
// kit::kernels names pick the fastest one built.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::kernels {

constexpr int kFullOpacity = 256;
constexpr uint32_t kAlphaMask = 0xFF000000u;

// A byte value of 0..255 on the 0..256 opacity scale.
constexpr int opacity_from_byte(int value) { return value + (value >> 7); }

// Column (or row) of a bilinear sample: the two source indices and the weight
// of the second, 0..255.
struct BilinearTap {
  int32_t first = 0;
  int32_t second = 0;
  int32_t weight = 0;
};

// Copies words, forcing alpha to 255.
void copy_row_opaque(uint32_t* dst, const uint32_t* src, size_t count);

// Blends straight-alpha source words over dst with the given opacity
// (0..256); with use_source_alpha, each pixel's opacity is also scaled by
// its own alpha.
void blend_row(uint32_t* dst, const uint32_t* src, size_t count, int opacity, bool use_source_alpha);

// As blend_row, with each pixel's opacity also scaled by a mask byte (0..255).
void blend_row_masked(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count, int opacity,
                      bool use_source_alpha);

// Blends premultiplied source words over dst with the given opacity:
// d * (1 - a) + s, both terms scaled by the opacity.
void blend_row_premultiplied(uint32_t* dst, const uint32_t* src, size_t count, int opacity);

// Writes one row of bilinear samples taken between two source rows. With
// premultiply, the samples are premultiplied by their alpha before they are
// mixed, so transparent pixels lend no colour; the result is premultiplied.
void sample_row_bilinear(uint32_t* out, const uint32_t* row0, const uint32_t* row1, int row_weight,
                         const BilinearTap* columns, size_t count, bool premultiply);

namespace portable {
void copy_row_opaque(uint32_t* dst, const uint32_t* src, size_t count);
void blend_row(uint32_t* dst, const uint32_t* src, size_t count, int opacity, bool use_source_alpha);
void blend_row_masked(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count, int opacity,
                      bool use_source_alpha);
void blend_row_premultiplied(uint32_t* dst, const uint32_t* src, size_t count, int opacity);
void sample_row_bilinear(uint32_t* out, const uint32_t* row0, const uint32_t* row1, int row_weight,
                         const BilinearTap* columns, size_t count, bool premultiply);
}  // namespace portable

}  // namespace kit::kernels
