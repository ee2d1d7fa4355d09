#include "kit/yuv_to_bgra.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#define EMAKI_YUV_X86 1
#include <immintrin.h>
#endif

namespace kit {

namespace {

// The 16-bit factors and the luma offset, as libswscale derives them from
// its default (BT.601) table at neutral brightness, contrast and saturation.
struct YuvCoefficients {
  int16_t luma;
  int16_t red_v;
  int16_t blue_u;
  int16_t green_v;
  int16_t green_u;
  int16_t luma_offset;
};

constexpr int kChromaOffset = 128 << 3;

int16_t round_to_int16(int64_t value) {
  const int64_t rounded = (value + (1 << 15)) >> 16;
  return static_cast<int16_t>(std::clamp<int64_t>(rounded, -0x8000, 0x7FFF));
}

YuvCoefficients coefficients_for(bool full_range) {
  const int* table = sws_getCoefficients(SWS_CS_DEFAULT);
  int64_t red_v = table[0];
  int64_t blue_u = table[1];
  int64_t green_u = -table[2];
  int64_t green_v = -table[3];
  int64_t luma = 1 << 16;
  int64_t luma_offset = 0;
  if (full_range) {
    red_v = red_v * 224 / 255;
    blue_u = blue_u * 224 / 255;
    green_u = green_u * 224 / 255;
    green_v = green_v * 224 / 255;
  } else {
    luma = luma * 255 / 219;
    luma_offset = 16 << 16;
  }
  constexpr int64_t kFactorScale = 1 << 13;
  constexpr int64_t kOffsetScale = 1 << 3;
  return {round_to_int16(luma * kFactorScale),    round_to_int16(red_v * kFactorScale),
          round_to_int16(blue_u * kFactorScale),  round_to_int16(green_v * kFactorScale),
          round_to_int16(green_u * kFactorScale), round_to_int16(luma_offset * kOffsetScale)};
}

const YuvCoefficients& coefficients(bool full_range) {
  static const YuvCoefficients video = coefficients_for(false);
  static const YuvCoefficients full = coefficients_for(true);
  return full_range ? full : video;
}

// Two luma rows and the chroma row they share.
struct RowPair {
  const uint8_t* luma[2];
  const uint8_t* u;
  const uint8_t* v;
  uint32_t* out[2];
};

int mulhi(int a, int b) { return (a * b) >> 16; }
uint32_t clamp_byte(int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

// The sums stay far inside 16 bits, so the saturating 16-bit adds of the
// vector code never saturate and plain ints give the same values. From an
// even x, each chroma sample serves two columns of both rows.
void row_pair_portable(const RowPair& rows, int from, int width, const YuvCoefficients& c) {
  for (int x = from; x < width; x += 2) {
    const int u = (rows.u[x / 2] << 3) - kChromaOffset;
    const int v = (rows.v[x / 2] << 3) - kChromaOffset;
    const int blue = mulhi(u, c.blue_u);
    const int green = mulhi(u, c.green_u) + mulhi(v, c.green_v);
    const int red = mulhi(v, c.red_v);
    const int columns = std::min(2, width - x);
    for (int i = 0; i < 2; ++i) {
      for (int column = x; column < x + columns; ++column) {
        const int luma = mulhi((rows.luma[i][column] << 3) - c.luma_offset, c.luma);
        rows.out[i][column] =
            0xFF000000u | clamp_byte(luma + red) << 16 | clamp_byte(luma + green) << 8 | clamp_byte(luma + blue);
      }
    }
  }
}

#if EMAKI_YUV_X86

#define EMAKI_AVX2 __attribute__((target("avx2")))

// The coefficients in every 16-bit lane, loaded once a row pair: the stores
// may alias anything, so values read through a reference would be read
// again after each.
struct YuvVectors {
  __m256i luma;
  __m256i luma_offset;
  __m256i blue_u;
  __m256i green_u;
  __m256i green_v;
  __m256i red_v;
};

EMAKI_AVX2 inline YuvVectors vectors_of(const YuvCoefficients& c) {
  return {_mm256_set1_epi16(c.luma),    _mm256_set1_epi16(c.luma_offset), _mm256_set1_epi16(c.blue_u),
          _mm256_set1_epi16(c.green_u), _mm256_set1_epi16(c.green_v),     _mm256_set1_epi16(c.red_v)};
}

// The three chroma terms of sixteen chroma samples: samples 0-7 in the low
// 128-bit half, 8-15 in the high one.
struct ChromaTerms {
  __m256i blue;
  __m256i green;
  __m256i red;
};

EMAKI_AVX2 inline __m256i chroma_words(const uint8_t* samples) {
  const __m256i words = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
  return _mm256_sub_epi16(_mm256_slli_epi16(words, 3), _mm256_set1_epi16(kChromaOffset));
}

EMAKI_AVX2 inline __m256i luma_terms(__m256i words, const YuvVectors& c) {
  return _mm256_mulhi_epi16(_mm256_sub_epi16(_mm256_slli_epi16(words, 3), c.luma_offset), c.luma);
}

// One channel of 32 pixels as bytes in order (0-15, then 16-31): the sums
// of the even and of the odd pixels, packed with unsigned saturation (the
// clamp to 0..255), then interleaved within each 128-bit half.
EMAKI_AVX2 inline __m256i channel_bytes(__m256i even, __m256i odd, __m256i chroma) {
  const __m256i interleave = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15,  //
                                              0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  const __m256i packed = _mm256_packus_epi16(_mm256_adds_epi16(even, chroma), _mm256_adds_epi16(odd, chroma));
  return _mm256_shuffle_epi8(packed, interleave);
}

// Thirty-two pixels of one row. Each 16-bit word of luma holds an even and
// an odd pixel, which share the chroma sample of the same word.
EMAKI_AVX2 inline void row32_avx2(const uint8_t* luma, const ChromaTerms& chroma, const YuvVectors& c,
                                  uint32_t* out) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma));
  const __m256i even = luma_terms(_mm256_and_si256(bytes, _mm256_set1_epi16(0xFF)), c);
  const __m256i odd = luma_terms(_mm256_srli_epi16(bytes, 8), c);
  const __m256i blue = channel_bytes(even, odd, chroma.blue);
  const __m256i green = channel_bytes(even, odd, chroma.green);
  const __m256i red = channel_bytes(even, odd, chroma.red);
  const __m256i alpha = _mm256_set1_epi8(-1);
  const __m256i blue_green[2] = {_mm256_unpacklo_epi8(blue, green), _mm256_unpackhi_epi8(blue, green)};
  const __m256i red_alpha[2] = {_mm256_unpacklo_epi8(red, alpha), _mm256_unpackhi_epi8(red, alpha)};
  // Pixels 0-3 and 16-19, 4-7 and 20-23, 8-11 and 24-27, 12-15 and 28-31.
  const __m256i fours[4] = {
      _mm256_unpacklo_epi16(blue_green[0], red_alpha[0]), _mm256_unpackhi_epi16(blue_green[0], red_alpha[0]),
      _mm256_unpacklo_epi16(blue_green[1], red_alpha[1]), _mm256_unpackhi_epi16(blue_green[1], red_alpha[1])};
  auto* to = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(to, _mm256_permute2x128_si256(fours[0], fours[1], 0x20));
  _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(fours[2], fours[3], 0x20));
  _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(fours[0], fours[1], 0x31));
  _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(fours[2], fours[3], 0x31));
}

// Converts whole runs of 32 pixels of both rows; returns how many pixels.
EMAKI_AVX2 int row_pair_avx2(const RowPair& rows, int width, const YuvCoefficients& coefficients) {
  const YuvVectors c = vectors_of(coefficients);
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i u = chroma_words(rows.u + x / 2);
    const __m256i v = chroma_words(rows.v + x / 2);
    const ChromaTerms chroma{
        _mm256_mulhi_epi16(u, c.blue_u),
        _mm256_adds_epi16(_mm256_mulhi_epi16(u, c.green_u), _mm256_mulhi_epi16(v, c.green_v)),
        _mm256_mulhi_epi16(v, c.red_v)};
    row32_avx2(rows.luma[0] + x, chroma, c, rows.out[0] + x);
    row32_avx2(rows.luma[1] + x, chroma, c, rows.out[1] + x);
  }
  return x;
}

YuvKernel detect_yuv_kernel() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? YuvKernel::avx2 : YuvKernel::portable;
}

#else

YuvKernel detect_yuv_kernel() { return YuvKernel::portable; }

#endif

}  // namespace

YuvKernel best_yuv_kernel() {
  static const YuvKernel best = detect_yuv_kernel();
  return best;
}

bool yuv_conversion_matches_libswscale() {
#if EMAKI_YUV_X86
  return true;
#else
  return false;
#endif
}

// Rows go in pairs that share a chroma row; an odd last row pairs with
// itself.
void yuv420_to_bgra(const Yuv420Picture& picture, uint32_t* pixels, size_t pitch, [[maybe_unused]] YuvKernel kernel) {
  const YuvCoefficients& c = coefficients(picture.full_range);
  for (int row = 0; row < picture.height; row += 2) {
    const int second = std::min(row + 1, picture.height - 1);
    const RowPair rows{{picture.planes[0] + row * picture.strides[0], picture.planes[0] + second * picture.strides[0]},
                       picture.planes[1] + row / 2 * picture.strides[1],
                       picture.planes[2] + row / 2 * picture.strides[2],
                       {pixels + static_cast<size_t>(row) * pitch, pixels + static_cast<size_t>(second) * pitch}};
    int done = 0;
#if EMAKI_YUV_X86
    if (kernel == YuvKernel::avx2) done = row_pair_avx2(rows, picture.width, c);
#endif
    row_pair_portable(rows, done, picture.width, c);
  }
}

}  // namespace kit
