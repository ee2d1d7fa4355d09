#include "kit/blend_kernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit::kernels {

namespace {

int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 255u); }
int alpha_opacity(uint32_t pixel) { return opacity_from_byte(channel(pixel, 24)); }
// The product of two values on the 0..256 scale (or a byte and an opacity).
int scale(int x, int y) { return (x * y) >> 8; }

uint32_t blend_pixel(uint32_t dst, uint32_t src, int opacity) {
  uint32_t out = kAlphaMask;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = channel(dst, shift);
    const int s = channel(src, shift);
    out |= static_cast<uint32_t>(d + (((s - d) * opacity) >> 8)) << shift;
  }
  return out;
}

uint32_t blend_premultiplied_pixel(uint32_t dst, uint32_t src, int opacity) {
  const int keep = kFullOpacity - scale(alpha_opacity(src), opacity);
  uint32_t out = kAlphaMask;
  for (int shift = 0; shift < 24; shift += 8) {
    // Stays within a byte for premultiplied sources; the clamp matches the
    // vector kernel's saturation for any other input.
    const int value = scale(channel(src, shift), opacity) + scale(channel(dst, shift), keep);
    out |= static_cast<uint32_t>(std::min(value, 255)) << shift;
  }
  return out;
}

uint32_t premultiplied(uint32_t pixel) {
  const int opacity = alpha_opacity(pixel);
  uint32_t out = pixel & kAlphaMask;
  for (int shift = 0; shift < 24; shift += 8) {
    out |= static_cast<uint32_t>(scale(channel(pixel, shift), opacity)) << shift;
  }
  return out;
}

// Mixes two pixels channel by channel, the second with weight 0..256.
uint32_t mix_pixels(uint32_t first, uint32_t second, int weight) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int value = (channel(first, shift) * (kFullOpacity - weight) + channel(second, shift) * weight) >> 8;
    out |= static_cast<uint32_t>(value) << shift;
  }
  return out;
}

}  // namespace

namespace portable {

void copy_row_opaque(uint32_t* dst, const uint32_t* src, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = src[i] | kAlphaMask;
}

void blend_row(uint32_t* dst, const uint32_t* src, size_t count, int opacity, bool use_source_alpha) {
  for (size_t i = 0; i < count; ++i) {
    const int a = use_source_alpha ? scale(alpha_opacity(src[i]), opacity) : opacity;
    dst[i] = blend_pixel(dst[i], src[i], a);
  }
}

void blend_row_masked(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count, int opacity,
                      bool use_source_alpha) {
  for (size_t i = 0; i < count; ++i) {
    int a = scale(opacity_from_byte(mask[i]), opacity);
    if (use_source_alpha) a = scale(a, alpha_opacity(src[i]));
    dst[i] = blend_pixel(dst[i], src[i], a);
  }
}

void blend_row_premultiplied(uint32_t* dst, const uint32_t* src, size_t count, int opacity) {
  for (size_t i = 0; i < count; ++i) dst[i] = blend_premultiplied_pixel(dst[i], src[i], opacity);
}

void sample_row_bilinear(uint32_t* out, const uint32_t* row0, const uint32_t* row1, int row_weight,
                         const BilinearTap* columns, size_t count, bool premultiply) {
  for (size_t i = 0; i < count; ++i) {
    const BilinearTap& tap = columns[i];
    uint32_t p00 = row0[tap.first], p01 = row0[tap.second];
    uint32_t p10 = row1[tap.first], p11 = row1[tap.second];
    if (premultiply) {
      p00 = premultiplied(p00);
      p01 = premultiplied(p01);
      p10 = premultiplied(p10);
      p11 = premultiplied(p11);
    }
    out[i] = mix_pixels(mix_pixels(p00, p10, row_weight), mix_pixels(p01, p11, row_weight), tap.weight);
  }
}

}  // namespace portable

#if defined(__SSE2__)

namespace {

// Two pixels live in one register as eight 16-bit lanes (B, G, R, A twice).

__m128i broadcast_alpha(__m128i pixels16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF);
}

__m128i opacity_from_bytes(__m128i bytes16) { return _mm_add_epi16(bytes16, _mm_srli_epi16(bytes16, 7)); }

// (x * y) >> 8 for lanes in 0..256.
__m128i scale16(__m128i x, __m128i y) { return _mm_mulhi_epu16(_mm_slli_epi16(x, 7), _mm_slli_epi16(y, 1)); }

// d + (((s - d) * opacity) >> 8), opacity given doubled (0..512).
__m128i blend16(__m128i src16, __m128i dst16, __m128i opacity_doubled) {
  const __m128i difference = _mm_slli_epi16(_mm_sub_epi16(src16, dst16), 7);
  return _mm_add_epi16(dst16, _mm_mulhi_epi16(difference, opacity_doubled));
}

__m128i load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store4(uint32_t* p, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value); }

template <bool kUseSourceAlpha, bool kScaled>
size_t blend_row_sse2(uint32_t* dst, const uint32_t* src, size_t count, int opacity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  const __m128i opacity16 = _mm_set1_epi16(static_cast<short>(opacity));
  const __m128i opacity_doubled = _mm_slli_epi16(opacity16, 1);
  auto pixel_opacity = [&](__m128i src16) {
    if constexpr (!kUseSourceAlpha) return opacity_doubled;
    __m128i a = opacity_from_bytes(broadcast_alpha(src16));
    if constexpr (kScaled) a = scale16(a, opacity16);
    return _mm_slli_epi16(a, 1);
  };
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = load4(src + i);
    const __m128i d = load4(dst + i);
    const __m128i s_lo = _mm_unpacklo_epi8(s, zero), s_hi = _mm_unpackhi_epi8(s, zero);
    const __m128i lo = blend16(s_lo, _mm_unpacklo_epi8(d, zero), pixel_opacity(s_lo));
    const __m128i hi = blend16(s_hi, _mm_unpackhi_epi8(d, zero), pixel_opacity(s_hi));
    store4(dst + i, _mm_or_si128(_mm_packus_epi16(lo, hi), alpha_mask));
  }
  return i;
}

template <bool kUseSourceAlpha>
size_t blend_row_masked_sse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count,
                             int opacity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  const __m128i opacity16 = _mm_set1_epi16(static_cast<short>(opacity));
  auto pixel_opacity = [&](__m128i mask16, __m128i src16) {
    __m128i a = scale16(opacity_from_bytes(mask16), opacity16);
    if constexpr (kUseSourceAlpha) a = scale16(a, opacity_from_bytes(broadcast_alpha(src16)));
    return _mm_slli_epi16(a, 1);
  };
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    int mask_word;
    std::memcpy(&mask_word, mask + i, sizeof mask_word);
    __m128i m = _mm_cvtsi32_si128(mask_word);
    m = _mm_unpacklo_epi8(m, m);
    m = _mm_unpacklo_epi16(m, m);  // each mask byte four times, one per channel
    const __m128i s = load4(src + i);
    const __m128i d = load4(dst + i);
    const __m128i s_lo = _mm_unpacklo_epi8(s, zero), s_hi = _mm_unpackhi_epi8(s, zero);
    const __m128i lo = blend16(s_lo, _mm_unpacklo_epi8(d, zero), pixel_opacity(_mm_unpacklo_epi8(m, zero), s_lo));
    const __m128i hi = blend16(s_hi, _mm_unpackhi_epi8(d, zero), pixel_opacity(_mm_unpackhi_epi8(m, zero), s_hi));
    store4(dst + i, _mm_or_si128(_mm_packus_epi16(lo, hi), alpha_mask));
  }
  return i;
}

template <bool kScaled>
size_t blend_row_premultiplied_sse2(uint32_t* dst, const uint32_t* src, size_t count, int opacity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(kFullOpacity);
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  const __m128i opacity16 = _mm_set1_epi16(static_cast<short>(opacity));
  auto half = [&](__m128i src16, __m128i dst_high8) {
    __m128i a = opacity_from_bytes(broadcast_alpha(src16));
    if constexpr (kScaled) {
      a = scale16(a, opacity16);
      src16 = _mm_mulhi_epu16(_mm_slli_epi16(src16, 8), opacity16);
    }
    return _mm_add_epi16(src16, _mm_mulhi_epu16(dst_high8, _mm_sub_epi16(full, a)));
  };
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = load4(src + i);
    const __m128i d = load4(dst + i);
    // The destination bytes land in the high half of each lane: d << 8.
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(zero, d));
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(zero, d));
    store4(dst + i, _mm_or_si128(_mm_packus_epi16(lo, hi), alpha_mask));
  }
  return i;
}

__m128i premultiply16(__m128i pixels16) {
  // Colour lanes scale by the pixel's opacity, alpha lanes by 256 (unchanged).
  const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i full_alpha = _mm_and_si128(alpha_lanes, _mm_set1_epi16(kFullOpacity));
  const __m128i factor =
      _mm_or_si128(_mm_andnot_si128(alpha_lanes, opacity_from_bytes(broadcast_alpha(pixels16))), full_alpha);
  return _mm_mulhi_epu16(_mm_slli_epi16(pixels16, 8), factor);
}

template <bool kPremultiply>
void sample_row_bilinear_sse2(uint32_t* out, const uint32_t* row0, const uint32_t* row1, int row_weight,
                              const BilinearTap* columns, size_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i upper_weight = _mm_set1_epi16(static_cast<short>(kFullOpacity - row_weight));
  const __m128i lower_weight = _mm_set1_epi16(static_cast<short>(row_weight));
  // Lanes 0-3 take the first column with 256 - w, lanes 4-7 the second with w.
  const __m128i column_base = _mm_set_epi16(0, 0, 0, 0, kFullOpacity, kFullOpacity, kFullOpacity, kFullOpacity);
  const __m128i column_sign = _mm_set_epi16(1, 1, 1, 1, -1, -1, -1, -1);
  for (size_t i = 0; i < count; ++i) {
    const BilinearTap& tap = columns[i];
    __m128i upper = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row0[tap.first])),
                                       _mm_cvtsi32_si128(static_cast<int>(row0[tap.second])));
    __m128i lower = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(row1[tap.first])),
                                       _mm_cvtsi32_si128(static_cast<int>(row1[tap.second])));
    upper = _mm_unpacklo_epi8(upper, zero);
    lower = _mm_unpacklo_epi8(lower, zero);
    if constexpr (kPremultiply) {
      upper = premultiply16(upper);
      lower = premultiply16(lower);
    }
    const __m128i vertical = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(upper, upper_weight), _mm_mullo_epi16(lower, lower_weight)), 8);
    const __m128i column_weight =
        _mm_add_epi16(column_base, _mm_mullo_epi16(_mm_set1_epi16(static_cast<short>(tap.weight)), column_sign));
    __m128i mixed = _mm_mullo_epi16(vertical, column_weight);
    mixed = _mm_srli_epi16(_mm_add_epi16(mixed, _mm_srli_si128(mixed, 8)), 8);
    out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, zero)));
  }
}

}  // namespace

void copy_row_opaque(uint32_t* dst, const uint32_t* src, size_t count) {
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  size_t i = 0;
  for (; i + 4 <= count; i += 4) store4(dst + i, _mm_or_si128(load4(src + i), alpha_mask));
  portable::copy_row_opaque(dst + i, src + i, count - i);
}

void blend_row(uint32_t* dst, const uint32_t* src, size_t count, int opacity, bool use_source_alpha) {
  size_t done;
  if (!use_source_alpha) {
    done = blend_row_sse2<false, false>(dst, src, count, opacity);
  } else if (opacity == kFullOpacity) {
    done = blend_row_sse2<true, false>(dst, src, count, opacity);
  } else {
    done = blend_row_sse2<true, true>(dst, src, count, opacity);
  }
  portable::blend_row(dst + done, src + done, count - done, opacity, use_source_alpha);
}

void blend_row_masked(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count, int opacity,
                      bool use_source_alpha) {
  const size_t done = use_source_alpha ? blend_row_masked_sse2<true>(dst, src, mask, count, opacity)
                                       : blend_row_masked_sse2<false>(dst, src, mask, count, opacity);
  portable::blend_row_masked(dst + done, src + done, mask + done, count - done, opacity, use_source_alpha);
}

void blend_row_premultiplied(uint32_t* dst, const uint32_t* src, size_t count, int opacity) {
  const size_t done = opacity == kFullOpacity ? blend_row_premultiplied_sse2<false>(dst, src, count, opacity)
                                              : blend_row_premultiplied_sse2<true>(dst, src, count, opacity);
  portable::blend_row_premultiplied(dst + done, src + done, count - done, opacity);
}

void sample_row_bilinear(uint32_t* out, const uint32_t* row0, const uint32_t* row1, int row_weight,
                         const BilinearTap* columns, size_t count, bool premultiply) {
  if (premultiply) {
    sample_row_bilinear_sse2<true>(out, row0, row1, row_weight, columns, count);
  } else {
    sample_row_bilinear_sse2<false>(out, row0, row1, row_weight, columns, count);
  }
}

#else

void copy_row_opaque(uint32_t* dst, const uint32_t* src, size_t count) {
  portable::copy_row_opaque(dst, src, count);
}
void blend_row(uint32_t* dst, const uint32_t* src, size_t count, int opacity, bool use_source_alpha) {
  portable::blend_row(dst, src, count, opacity, use_source_alpha);
}
void blend_row_masked(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count, int opacity,
                      bool use_source_alpha) {
  portable::blend_row_masked(dst, src, mask, count, opacity, use_source_alpha);
}
void blend_row_premultiplied(uint32_t* dst, const uint32_t* src, size_t count, int opacity) {
  portable::blend_row_premultiplied(dst, src, count, opacity);
}
void sample_row_bilinear(uint32_t* out, const uint32_t* row0, const uint32_t* row1, int row_weight,
                         const BilinearTap* columns, size_t count, bool premultiply) {
  portable::sample_row_bilinear(out, row0, row1, row_weight, columns, count, premultiply);
}

#endif

}  // namespace kit::kernels
