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
  return {round_to_int16(luma << 13),    round_to_int16(red_v << 13),   round_to_int16(blue_u << 13),
          round_to_int16(green_v << 13), round_to_int16(green_u << 13), round_to_int16(luma_offset << 3)};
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

// The sums stay far inside 16 bits, so the vector code's saturating adds
// never saturate and plain ints give the same values. From an even x: each
// chroma sample serves two columns of both rows.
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

// A sum s is clamped to 0..255 by adding it to 32767 - 255 with signed
// saturation and taking that bias off again with unsigned saturation. Half
// the bias rides on the luma term and half on each chroma term, so neither
// overflows before the saturating sum.
constexpr int16_t kClampBias = 32767 - 255;
constexpr int16_t kHalfBias = kClampBias / 2;
static_assert(kHalfBias * 2 == kClampBias);

// The three chroma terms of sixteen pixels, each repeated for the two pixels
// that share it, plus half the clamping bias.
struct ChromaTerms {
  __m256i blue;
  __m256i green;
  __m256i red;
};

EMAKI_AVX2 inline __m256i chroma_words(const uint8_t* samples) {
  const __m256i words = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
  return _mm256_sub_epi16(_mm256_slli_epi16(words, 3), _mm256_set1_epi16(kChromaOffset));
}

// Sixteen luma words (in the order the chroma terms repeat) to eight pixels
// in each 128-bit half of the two results.
EMAKI_AVX2 inline void pixels16_avx2(__m256i luma_words, const ChromaTerms& chroma, const YuvCoefficients& c,
                                     __m256i out[2]) {
  const __m256i scaled = _mm256_sub_epi16(_mm256_slli_epi16(luma_words, 3), _mm256_set1_epi16(c.luma_offset));
  const __m256i luma = _mm256_add_epi16(_mm256_mulhi_epi16(scaled, _mm256_set1_epi16(c.luma)),
                                        _mm256_set1_epi16(kHalfBias));
  const __m256i bias = _mm256_set1_epi16(kClampBias);
  const __m256i blue = _mm256_subs_epu16(_mm256_adds_epi16(luma, chroma.blue), bias);
  const __m256i green = _mm256_subs_epu16(_mm256_adds_epi16(luma, chroma.green), bias);
  const __m256i red = _mm256_subs_epu16(_mm256_adds_epi16(luma, chroma.red), bias);
  const __m256i blue_green = _mm256_or_si256(blue, _mm256_slli_epi16(green, 8));
  const __m256i red_alpha = _mm256_or_si256(red, _mm256_set1_epi16(static_cast<int16_t>(0xFF00)));
  out[0] = _mm256_unpacklo_epi16(blue_green, red_alpha);
  out[1] = _mm256_unpackhi_epi16(blue_green, red_alpha);
}

// Thirty-two pixels of one row. The luma bytes split into words by halves:
// the low words hold pixels 0-7 and 16-23, the high ones 8-15 and 24-31, and
// the pixels come out in fours within each 128-bit half.
EMAKI_AVX2 inline void row32_avx2(const uint8_t* luma, const ChromaTerms& low, const ChromaTerms& high,
                                  const YuvCoefficients& c, uint32_t* out) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(luma));
  const __m256i zero = _mm256_setzero_si256();
  __m256i first[2];
  __m256i second[2];
  pixels16_avx2(_mm256_unpacklo_epi8(bytes, zero), low, c, first);
  pixels16_avx2(_mm256_unpackhi_epi8(bytes, zero), high, c, second);
  auto* to = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(to, _mm256_permute2x128_si256(first[0], first[1], 0x20));
  _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(second[0], second[1], 0x20));
  _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(first[0], first[1], 0x31));
  _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(second[0], second[1], 0x31));
}

// Converts whole runs of 32 pixels of both rows; returns how many pixels.
EMAKI_AVX2 int row_pair_avx2(const RowPair& rows, int width, const YuvCoefficients& c) {
  const __m256i half_bias = _mm256_set1_epi16(kHalfBias);
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    const __m256i u = chroma_words(rows.u + x / 2);
    const __m256i v = chroma_words(rows.v + x / 2);
    const __m256i blue = _mm256_add_epi16(_mm256_mulhi_epi16(u, _mm256_set1_epi16(c.blue_u)), half_bias);
    const __m256i green = _mm256_add_epi16(_mm256_adds_epi16(_mm256_mulhi_epi16(u, _mm256_set1_epi16(c.green_u)),
                                                             _mm256_mulhi_epi16(v, _mm256_set1_epi16(c.green_v))),
                                           half_bias);
    const __m256i red = _mm256_add_epi16(_mm256_mulhi_epi16(v, _mm256_set1_epi16(c.red_v)), half_bias);
    const ChromaTerms low{_mm256_unpacklo_epi16(blue, blue), _mm256_unpacklo_epi16(green, green),
                          _mm256_unpacklo_epi16(red, red)};
    const ChromaTerms high{_mm256_unpackhi_epi16(blue, blue), _mm256_unpackhi_epi16(green, green),
                           _mm256_unpackhi_epi16(red, red)};
    row32_avx2(rows.luma[0] + x, low, high, c, rows.out[0] + x);
    row32_avx2(rows.luma[1] + x, low, high, c, rows.out[1] + x);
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
