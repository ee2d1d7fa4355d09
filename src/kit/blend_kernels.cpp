#include "kit/blend_kernels.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/state_reset.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit::kernels {

namespace {

int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 255u); }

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

// (first * (256 - w) + second * w) >> 8: a mix by a tap's weight.
int mix(int first, int second, int weight) { return (first * (kFullOpacity - weight) + second * weight) >> 8; }

namespace portable {

void copy_row_opaque(uint32_t* dst, const uint32_t* src, size_t count) {
  for (size_t i = 0; i < count; ++i) dst[i] = src[i] | kAlphaMask;
}

void pick_row(uint32_t* out, const uint32_t* src, const int32_t* columns, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = src[columns[i]];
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

void mix_rows(uint16_t* mixed, const uint32_t* row0, const uint32_t* row1, const BilinearTap& row_tap,
              size_t begin, size_t end, bool premultiply) {
  for (size_t x = begin; x < end; ++x) {
    const uint32_t upper = premultiply ? premultiplied(row0[x]) : row0[x];
    const uint32_t lower = premultiply ? premultiplied(row1[x]) : row1[x];
    for (int c = 0; c < 4; ++c) {
      mixed[x * 4 + c] = static_cast<uint16_t>(mix(channel(upper, c * 8), channel(lower, c * 8), row_tap.weight()));
    }
  }
}

void sample_columns(uint32_t* out, const uint16_t* mixed, const BilinearTap* columns, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint16_t* left = mixed + static_cast<size_t>(columns[i].first) * 4;
    const uint16_t* right = mixed + static_cast<size_t>(columns[i].second) * 4;
    uint32_t word = 0;
    for (int c = 0; c < 4; ++c) word |= static_cast<uint32_t>(mix(left[c], right[c], columns[i].weight())) << (c * 8);
    out[i] = word;
  }
}

}  // namespace portable

#if defined(__SSE2__)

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

// Each of four pixels' alpha as an opacity (scaled by the draw's opacity),
// doubled and repeated over the pixel's four lanes: pixels 0 and 1 in lo,
// 2 and 3 in hi.
template <bool kScaled>
void source_opacities(__m128i pixels, __m128i opacity16, __m128i& lo, __m128i& hi) {
  __m128i a = _mm_srli_epi32(pixels, 24);
  a = _mm_add_epi32(a, _mm_srli_epi32(a, 7));
  if constexpr (kScaled) a = scale16(a, opacity16);  // the upper half of each word stays 0
  a = _mm_slli_epi32(a, 1);
  a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
  lo = _mm_unpacklo_epi32(a, a);
  hi = _mm_unpackhi_epi32(a, a);
}

template <bool kUseSourceAlpha, bool kScaled>
size_t blend_row_sse2(uint32_t* dst, const uint32_t* src, size_t count, int opacity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  const __m128i opacity16 = _mm_set1_epi16(static_cast<short>(opacity));
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = load4(src + i);
    const __m128i d = load4(dst + i);
    __m128i opacity_lo = _mm_slli_epi16(opacity16, 1), opacity_hi = opacity_lo;
    if constexpr (kUseSourceAlpha) source_opacities<kScaled>(s, opacity16, opacity_lo, opacity_hi);
    const __m128i lo = blend16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), opacity_lo);
    const __m128i hi = blend16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), opacity_hi);
    store4(dst + i, _mm_or_si128(_mm_packus_epi16(lo, hi), alpha_mask));
  }
  return i;
}

// Most mask bytes of a rule blend are 0 or 255: groups of four such bytes
// are skipped or copied without arithmetic (with the same result).
template <bool kUseSourceAlpha, bool kScaled>
size_t blend_row_masked_sse2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count,
                             int opacity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  const __m128i opacity16 = _mm_set1_epi16(static_cast<short>(opacity));
  auto pixel_opacity = [&](__m128i mask16, __m128i src16) {
    __m128i a = opacity_from_bytes(mask16);
    if constexpr (kScaled) a = scale16(a, opacity16);
    if constexpr (kUseSourceAlpha) a = scale16(a, opacity_from_bytes(broadcast_alpha(src16)));
    return _mm_slli_epi16(a, 1);
  };
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint32_t mask_word;
    std::memcpy(&mask_word, mask + i, sizeof mask_word);
    if (mask_word == 0) continue;
    const __m128i s = load4(src + i);
    if (!kScaled && !kUseSourceAlpha && mask_word == 0xFFFFFFFFu) {
      store4(dst + i, _mm_or_si128(s, alpha_mask));
      continue;
    }
    __m128i m = _mm_cvtsi32_si128(static_cast<int>(mask_word));
    m = _mm_unpacklo_epi8(m, m);
    m = _mm_unpacklo_epi16(m, m);  // each mask byte four times, one per channel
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
size_t mix_rows_sse2(uint16_t* mixed, const uint32_t* row0, const uint32_t* row1, const BilinearTap& row_tap,
                     size_t begin, size_t end) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i upper_weight = _mm_set1_epi16(static_cast<short>(kFullOpacity - row_tap.weight()));
  const __m128i lower_weight = _mm_set1_epi16(static_cast<short>(row_tap.weight()));
  auto mix_half = [&](__m128i upper, __m128i lower) {
    if constexpr (kPremultiply) {
      upper = premultiply16(upper);
      lower = premultiply16(lower);
    }
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(upper, upper_weight), _mm_mullo_epi16(lower, lower_weight)),
                          8);
  };
  size_t x = begin;
  for (; x + 4 <= end; x += 4) {
    const __m128i upper = load4(row0 + x);
    const __m128i lower = load4(row1 + x);
    auto* out = reinterpret_cast<__m128i*>(mixed + x * 4);
    _mm_storeu_si128(out, mix_half(_mm_unpacklo_epi8(upper, zero), _mm_unpacklo_epi8(lower, zero)));
    _mm_storeu_si128(out + 1, mix_half(_mm_unpackhi_epi8(upper, zero), _mm_unpackhi_epi8(lower, zero)));
  }
  return x;
}

// One column sample: lanes 0-3 hold the mixed channels times 256.
__m128i sample_column(const uint16_t* mixed, const BilinearTap& tap) {
  const uint16_t* left = mixed + static_cast<size_t>(tap.first) * 4;
  const __m128i pixels =
      tap.second == tap.first + 1
          ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(left))
          : _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mixed + tap.second * size_t{4})));
  const __m128i weighted = _mm_mullo_epi16(pixels, _mm_load_si128(reinterpret_cast<const __m128i*>(tap.weights)));
  return _mm_add_epi16(weighted, _mm_srli_si128(weighted, 8));
}

size_t copy_row_opaque_sse2(uint32_t* dst, const uint32_t* src, size_t count) {
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(kAlphaMask));
  size_t i = 0;
  for (; i + 4 <= count; i += 4) store4(dst + i, _mm_or_si128(load4(src + i), alpha_mask));
  return i;
}

size_t sample_columns_sse2(uint32_t* out, const uint16_t* mixed, const BilinearTap* columns, size_t count) {
  size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128i both =
        _mm_srli_epi16(_mm_unpacklo_epi64(sample_column(mixed, columns[i]), sample_column(mixed, columns[i + 1])), 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(both, both));
  }
  return i;
}

// The AVX2 versions blend eight pixels at a time. The 256-bit unpacks work
// within each 128-bit half, and the pack puts the pixels back in order.

#define EMAKI_AVX2 __attribute__((target("avx2")))

// (x * y) >> 8 in the low 16 bits of each 32-bit word, for values in 0..256.
EMAKI_AVX2 inline __m256i scale_words_avx2(__m256i x, __m256i y) {
  return _mm256_mulhi_epu16(_mm256_slli_epi16(x, 7), _mm256_slli_epi16(y, 1));
}

// A word per pixel: the pixel's alpha as an opacity, 0..256.
EMAKI_AVX2 inline __m256i alpha_opacities_avx2(__m256i pixels) {
  const __m256i a = _mm256_srli_epi32(pixels, 24);
  return _mm256_add_epi32(a, _mm256_srli_epi32(a, 7));
}

// Blends eight source pixels over eight destination pixels, each with the
// opacity (0..256) in the low 16 bits of its word of opacities.
EMAKI_AVX2 inline __m256i blend8_avx2(__m256i s, __m256i d, __m256i opacities) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i doubled = _mm256_slli_epi32(opacities, 1);
  doubled = _mm256_or_si256(doubled, _mm256_slli_epi32(doubled, 16));
  const __m256i d_lo = _mm256_unpacklo_epi8(d, zero), d_hi = _mm256_unpackhi_epi8(d, zero);
  const __m256i difference_lo = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(s, zero), d_lo), 7);
  const __m256i difference_hi = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(s, zero), d_hi), 7);
  const __m256i lo = _mm256_add_epi16(d_lo, _mm256_mulhi_epi16(difference_lo, _mm256_unpacklo_epi32(doubled, doubled)));
  const __m256i hi = _mm256_add_epi16(d_hi, _mm256_mulhi_epi16(difference_hi, _mm256_unpackhi_epi32(doubled, doubled)));
  return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(static_cast<int>(kAlphaMask)));
}

// The same blend two channels at a time and without shuffles: blue and red
// in the low bytes of the 16-bit lanes, green and alpha in the high bytes,
// each pixel's opacity doubled in both halves of its word. Every channel's
// result lies between its source and destination bytes, so the halves come
// back together without saturating.
EMAKI_AVX2 inline __m256i blend8_paired_avx2(__m256i s, __m256i d, __m256i doubled) {
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF);
  auto blend_half = [doubled](__m256i source, __m256i destination) __attribute__((target("avx2"))) {
    const __m256i difference = _mm256_slli_epi16(_mm256_sub_epi16(source, destination), 7);
    return _mm256_add_epi16(destination, _mm256_mulhi_epi16(difference, doubled));
  };
  const __m256i low = blend_half(_mm256_and_si256(s, low_bytes), _mm256_and_si256(d, low_bytes));
  const __m256i high = blend_half(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8));
  return _mm256_or_si256(_mm256_or_si256(low, _mm256_slli_epi16(high, 8)),
                         _mm256_set1_epi32(static_cast<int>(kAlphaMask)));
}

// Sixteen level bytes as 16-bit lanes, pixels 0-3 and 8-11 in the low 128
// bits and 4-7 and 12-15 in the high, so that unpacking the lanes with
// themselves gives the words of pixels 0-7 (low unpack) and 8-15 (high).
EMAKI_AVX2 inline __m256i levels16_avx2(const uint8_t* levels) {
  const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels)));
  const __m256i order = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1,  //
                                         4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1);
  return _mm256_shuffle_epi8(bytes, order);
}

EMAKI_AVX2 inline __m256i load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
EMAKI_AVX2 inline void store8(uint32_t* p, __m256i value) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), value);
}

template <bool kUseSourceAlpha, bool kScaled>
EMAKI_AVX2 size_t blend_row_avx2(uint32_t* dst, const uint32_t* src, size_t count, int opacity) {
  const __m256i opacity_words = _mm256_set1_epi32(opacity);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i s = load8(src + i);
    __m256i opacities = opacity_words;
    if constexpr (kUseSourceAlpha) {
      opacities = alpha_opacities_avx2(s);
      if constexpr (kScaled) opacities = scale_words_avx2(opacities, opacity_words);
    }
    store8(dst + i, blend8_avx2(s, load8(dst + i), opacities));
  }
  return i;
}

// Blends eight pixels, each with the opacity of its mask byte (one a word),
// scaled by the draw's opacity and, when asked, the source's own alpha.
template <bool kUseSourceAlpha, bool kScaled>
EMAKI_AVX2 inline void blend8_masked_avx2(uint32_t* dst, __m256i s, __m256i mask_words, __m256i opacity_words) {
  __m256i opacities = _mm256_add_epi32(mask_words, _mm256_srli_epi32(mask_words, 7));
  if constexpr (kScaled) opacities = scale_words_avx2(opacities, opacity_words);
  if constexpr (kUseSourceAlpha) opacities = scale_words_avx2(opacities, alpha_opacities_avx2(s));
  store8(dst, blend8_avx2(s, load8(dst), opacities));
}

template <bool kUseSourceAlpha, bool kScaled>
EMAKI_AVX2 size_t blend_row_masked_avx2(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count,
                                        int opacity) {
  const __m256i opacity_words = _mm256_set1_epi32(opacity);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t mask_bytes;
    std::memcpy(&mask_bytes, mask + i, sizeof mask_bytes);
    if (mask_bytes == 0) continue;
    const __m256i s = load8(src + i);
    if (!kScaled && !kUseSourceAlpha && mask_bytes == ~uint64_t{0}) {
      store8(dst + i, _mm256_or_si256(s, _mm256_set1_epi32(static_cast<int>(kAlphaMask))));
      continue;
    }
    const __m256i mask_words = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(mask_bytes)));
    blend8_masked_avx2<kUseSourceAlpha, kScaled>(dst + i, s, mask_words, opacity_words);
  }
  return i;
}

// The mask bytes come from the rule levels through the ramp, eight at a
// time, so no mask is written and read again.
template <bool kUseSourceAlpha, bool kScaled>
EMAKI_AVX2 size_t blend_row_ruled_avx2(uint32_t* dst, const uint32_t* src, const uint8_t* levels, size_t count,
                                       int opacity, const RuleRamp& ramp) {
  const __m256i opacity_words = _mm256_set1_epi32(opacity);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i start = _mm256_set1_epi32(ramp.start);
  const __m256i band = _mm256_set1_epi32(ramp.band);
  const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(ramp.multiplier));
  const __m256i full = _mm256_set1_epi32(255);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t level_bytes;
    std::memcpy(&level_bytes, levels + i, sizeof level_bytes);
    __m256i into = _mm256_sub_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(level_bytes))), start);
    into = _mm256_min_epi32(_mm256_max_epi32(into, zero), band);
    const __m256i mask_words = _mm256_srli_epi32(_mm256_mullo_epi32(into, multiplier), 24);
    if (_mm256_testz_si256(mask_words, mask_words)) continue;
    const __m256i s = load8(src + i);
    if (!kScaled && !kUseSourceAlpha && _mm256_testc_si256(mask_words, full)) {
      store8(dst + i, _mm256_or_si256(s, _mm256_set1_epi32(static_cast<int>(kAlphaMask))));
      continue;
    }
    blend8_masked_avx2<kUseSourceAlpha, kScaled>(dst + i, s, mask_words, opacity_words);
  }
  return i;
}

// As blend_row_ruled_avx2 for a ramp with a 16-bit reciprocal: sixteen mask
// bytes at a time, as (255 * into * reciprocal) >> (16 + shift) in 16-bit
// lanes, which gives the same bytes as the 32-bit multiply.
template <bool kUseSourceAlpha, bool kScaled>
EMAKI_AVX2 size_t blend_row_ruled16_avx2(uint32_t* dst, const uint32_t* src, const uint8_t* levels, size_t count,
                                         int opacity, const RuleRamp& ramp) {
  const __m256i opacity_words = _mm256_set1_epi32(opacity);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i start = _mm256_set1_epi16(static_cast<short>(ramp.start));
  const __m256i band = _mm256_set1_epi16(static_cast<short>(ramp.band));
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i reciprocal = _mm256_set1_epi16(static_cast<short>(ramp.reciprocal));
  const __m128i shift = _mm_cvtsi32_si128(ramp.reciprocal_shift);
  const __m256i alpha_mask = _mm256_set1_epi32(static_cast<int>(kAlphaMask));
  const __m256i opacity_doubled = _mm256_set1_epi16(static_cast<short>(opacity * 2));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m256i into = _mm256_sub_epi16(levels16_avx2(levels + i), start);
    into = _mm256_min_epi16(_mm256_max_epi16(into, zero), band);
    const __m256i masks = _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_mullo_epi16(into, full), reciprocal), shift);
    if (_mm256_testz_si256(masks, masks)) continue;
    const __m256i s0 = load8(src + i), s1 = load8(src + i + 8);
    if (!kScaled && !kUseSourceAlpha && _mm256_testc_si256(masks, full)) {
      store8(dst + i, _mm256_or_si256(s0, alpha_mask));
      store8(dst + i + 8, _mm256_or_si256(s1, alpha_mask));
      continue;
    }
    if constexpr (kUseSourceAlpha) {
      // Back to pixel order, one word a pixel.
      const __m256i ordered = _mm256_permute4x64_epi64(masks, 0xD8);
      blend8_masked_avx2<true, kScaled>(dst + i, s0, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(ordered)),
                                        opacity_words);
      blend8_masked_avx2<true, kScaled>(dst + i + 8, s1,
                                        _mm256_cvtepu16_epi32(_mm256_extracti128_si256(ordered, 1)), opacity_words);
    } else {
      __m256i opacities = _mm256_add_epi16(masks, _mm256_srli_epi16(masks, 7));
      if constexpr (kScaled) opacities = _mm256_mulhi_epu16(_mm256_slli_epi16(opacities, 7), opacity_doubled);
      const __m256i doubled = _mm256_add_epi16(opacities, opacities);
      store8(dst + i, blend8_paired_avx2(s0, load8(dst + i), _mm256_unpacklo_epi16(doubled, doubled)));
      store8(dst + i + 8, blend8_paired_avx2(s1, load8(dst + i + 8), _mm256_unpackhi_epi16(doubled, doubled)));
    }
  }
  return i;
}

EMAKI_AVX2 size_t pick_row_avx2(uint32_t* out, const uint32_t* src, const int32_t* columns, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i indices = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
    store8(out + i, _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), indices, 4));
  }
  return i;
}

#undef EMAKI_AVX2

// Calls a kernel instantiated for the draw's settings: whether each pixel's
// own alpha counts, and whether the draw's opacity scales it (below 256).
template <typename Kernel>
size_t for_settings(bool use_source_alpha, int opacity, Kernel kernel) {
  if (opacity == kFullOpacity) {
    return use_source_alpha ? kernel.template operator()<true, false>() : kernel.template operator()<false, false>();
  }
  return use_source_alpha ? kernel.template operator()<true, true>() : kernel.template operator()<false, true>();
}

#endif

KernelLevel detect_kernel_level() {
#if defined(__SSE2__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? KernelLevel::Avx2 : KernelLevel::Sse2;
#else
  return KernelLevel::Portable;
#endif
}

KernelLevel current_level = detect_kernel_level();

void reset_kernel_level() { current_level = best_kernel_level(); }
const bool kernel_level_registered = register_state_reset(reset_kernel_level);

bool use_level(KernelLevel level) { return current_level >= level; }

}  // namespace

KernelLevel best_kernel_level() {
  static const KernelLevel best = detect_kernel_level();
  return best;
}

void set_kernel_level(KernelLevel level) { current_level = std::min(level, best_kernel_level()); }

// Each operation lets the best allowed version do what it can, and the
// portable one finish the rest of the row.

void copy_row_opaque(uint32_t* dst, const uint32_t* src, size_t count) {
  size_t done = 0;
#if defined(__SSE2__)
  if (use_level(KernelLevel::Sse2)) done = copy_row_opaque_sse2(dst, src, count);
#endif
  portable::copy_row_opaque(dst + done, src + done, count - done);
}

void pick_row(uint32_t* out, const uint32_t* src, const int32_t* columns, size_t count) {
  size_t done = 0;
#if defined(__SSE2__)
  if (use_level(KernelLevel::Avx2)) done = pick_row_avx2(out, src, columns, count);
#endif
  portable::pick_row(out + done, src, columns + done, count - done);
}

void blend_long_row(uint32_t* dst, const uint32_t* src, size_t count, int opacity, bool use_source_alpha) {
  size_t done = 0;
#if defined(__SSE2__)
  if (use_level(KernelLevel::Avx2)) {
    done = for_settings(use_source_alpha, opacity, [&]<bool kSourceAlpha, bool kScaled>() {
      return blend_row_avx2<kSourceAlpha, kScaled>(dst, src, count, opacity);
    });
  }
  if (use_level(KernelLevel::Sse2)) {
    done += for_settings(use_source_alpha, opacity, [&]<bool kSourceAlpha, bool kScaled>() {
      return blend_row_sse2<kSourceAlpha, kScaled>(dst + done, src + done, count - done, opacity);
    });
  }
#endif
  blend_pixels(dst + done, src + done, count - done, opacity, use_source_alpha);
}

void blend_row_masked(uint32_t* dst, const uint32_t* src, const uint8_t* mask, size_t count, int opacity,
                      bool use_source_alpha) {
  size_t done = 0;
#if defined(__SSE2__)
  if (use_level(KernelLevel::Avx2)) {
    done = for_settings(use_source_alpha, opacity, [&]<bool kSourceAlpha, bool kScaled>() {
      return blend_row_masked_avx2<kSourceAlpha, kScaled>(dst, src, mask, count, opacity);
    });
  }
  if (use_level(KernelLevel::Sse2)) {
    done += for_settings(use_source_alpha, opacity, [&]<bool kSourceAlpha, bool kScaled>() {
      return blend_row_masked_sse2<kSourceAlpha, kScaled>(dst + done, src + done, mask + done, count - done,
                                                          opacity);
    });
  }
#endif
  portable::blend_row_masked(dst + done, src + done, mask + done, count - done, opacity, use_source_alpha);
}

namespace {

// A 16-bit reciprocal of the band and its shift such that
// (255 * into * reciprocal) >> (16 + shift) is 255 * into / band, truncated,
// for every into in 0..band; none (0) for the few bands that have no such pair.
struct BandReciprocal {
  uint16_t reciprocal = 0;
  uint8_t shift = 0;
};

BandReciprocal find_band_reciprocal(int band) {
  for (int shift = 0; shift <= 8; ++shift) {
    const uint32_t scaled = uint32_t{1} << (16 + shift);
    const uint32_t reciprocal = scaled / band + (scaled % band != 0 ? 1 : 0);
    if (reciprocal > 0xFFFF) continue;
    bool exact = true;
    for (uint32_t into = 0; into <= static_cast<uint32_t>(band) && exact; ++into) {
      exact = (255 * into * reciprocal) >> (16 + shift) == 255 * into / band;
    }
    if (exact) return {static_cast<uint16_t>(reciprocal), static_cast<uint8_t>(shift)};
  }
  return {};
}

const BandReciprocal& band_reciprocal(int band) {
  static const auto table = [] {
    std::array<BandReciprocal, 257> reciprocals{};
    for (int b = 1; b <= 256; ++b) reciprocals[b] = find_band_reciprocal(b);
    return reciprocals;
  }();
  return table[band];
}

}  // namespace

RuleRamp RuleRamp::below(int border, int range) {
  RuleRamp ramp;
  // A range of 1 or less is a hard edge: one level, clear right below the border.
  ramp.band = range <= 1 ? 1 : std::min(range, 255) + 1;
  ramp.start = border - ramp.band;
  const uint32_t scaled_full = 255u << 24;
  ramp.multiplier = scaled_full / ramp.band + (scaled_full % ramp.band != 0 ? 1 : 0);
  // The 16-bit lanes hold level - start only for starts within a level's reach.
  if (ramp.start > -256 && ramp.start < 256) {
    ramp.reciprocal = band_reciprocal(ramp.band).reciprocal;
    ramp.reciprocal_shift = band_reciprocal(ramp.band).shift;
  }
  return ramp;
}

void blend_row_ruled(uint32_t* dst, const uint32_t* src, const uint8_t* levels, size_t count, int opacity,
                     bool use_source_alpha, const RuleRamp& ramp) {
  size_t done = 0;
#if defined(__SSE2__)
  if (use_level(KernelLevel::Avx2)) {
    done = for_settings(use_source_alpha, opacity, [&]<bool kSourceAlpha, bool kScaled>() {
      if (ramp.reciprocal != 0) {
        return blend_row_ruled16_avx2<kSourceAlpha, kScaled>(dst, src, levels, count, opacity, ramp);
      }
      return blend_row_ruled_avx2<kSourceAlpha, kScaled>(dst, src, levels, count, opacity, ramp);
    });
  }
#endif
  // The rest in pieces: their mask bytes, then the masked blend.
  constexpr size_t piece = 256;
  uint8_t mask[piece];
  while (done < count) {
    const size_t length = std::min(piece, count - done);
    for (size_t i = 0; i < length; ++i) mask[i] = ramp.mask_byte(levels[done + i]);
    blend_row_masked(dst + done, src + done, mask, length, opacity, use_source_alpha);
    done += length;
  }
}

void blend_row_premultiplied(uint32_t* dst, const uint32_t* src, size_t count, int opacity) {
  size_t done = 0;
#if defined(__SSE2__)
  if (use_level(KernelLevel::Sse2)) {
    done = opacity == kFullOpacity ? blend_row_premultiplied_sse2<false>(dst, src, count, opacity)
                                   : blend_row_premultiplied_sse2<true>(dst, src, count, opacity);
  }
#endif
  portable::blend_row_premultiplied(dst + done, src + done, count - done, opacity);
}

void mix_rows(uint16_t* mixed, const uint32_t* row0, const uint32_t* row1, const BilinearTap& row_tap,
              size_t begin, size_t end, bool premultiply) {
  size_t done = begin;
#if defined(__SSE2__)
  if (use_level(KernelLevel::Sse2)) {
    done = premultiply ? mix_rows_sse2<true>(mixed, row0, row1, row_tap, begin, end)
                       : mix_rows_sse2<false>(mixed, row0, row1, row_tap, begin, end);
  }
#endif
  portable::mix_rows(mixed, row0, row1, row_tap, done, end, premultiply);
}

void sample_columns(uint32_t* out, const uint16_t* mixed, const BilinearTap* columns, size_t count) {
  size_t done = 0;
#if defined(__SSE2__)
  if (use_level(KernelLevel::Sse2)) done = sample_columns_sse2(out, mixed, columns, count);
#endif
  portable::sample_columns(out + done, mixed, columns + done, count - done);
}

}  // namespace kit::kernels
