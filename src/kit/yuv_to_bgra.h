// Planar 4:2:0 YUV (as the MPEG decoders give it) to opaque BGRA words, of
// the same size. The arithmetic is libswscale's own for this conversion on
// x86 (its unscaled 16-bit fixed-point path), so a picture converted here is
// byte for byte the one sws_scale gives at an even height: each term is
// (a * b) >> 16 of 16-bit words, and each channel the clamped sum of a luma
// and a chroma term.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

struct Yuv420Picture {
  const uint8_t* planes[3] = {};  // Y, U, V; the chroma planes have (width + 1) / 2 by (height + 1) / 2 samples
  ptrdiff_t strides[3] = {};      // bytes from one row to the next, per plane
  int width = 0;
  int height = 0;
  bool full_range = false;  // JPEG range (0..255) rather than video range (16..235)
};

enum class YuvKernel { portable, avx2 };

// AVX2 where the processor has it, chosen once at start-up.
YuvKernel best_yuv_kernel();

// Whether this build's conversion is libswscale's: its x86 converters
// compute exactly this arithmetic; elsewhere libswscale may round otherwise.
bool yuv_conversion_matches_libswscale();

// Writes width x height pixels, rows pitch words apart, and nothing else.
// The kernel must be the portable one or at most best_yuv_kernel().
void yuv420_to_bgra(const Yuv420Picture& picture, uint32_t* pixels, size_t pitch,
                    YuvKernel kernel = best_yuv_kernel());

}  // namespace kit
