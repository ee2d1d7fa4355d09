// A movie picture converts to the very bytes sws_scale gives for it (4:2:0
// YUV of video and JPEG range to BGRA, SWS_BILINEAR, unscaled), for every
// (Y, U, V) at even and odd widths and heights, by the kit's own converter
// with each kernel.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/movie_picture.h"
#include "kit/yuv_to_bgra.h"

namespace {

struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

constexpr uint32_t kUntouched = 0x12345678u;

FramePtr make_frame(int width, int height, AVPixelFormat format, int align) {
  FramePtr frame(av_frame_alloc());
  frame->width = width;
  frame->height = height;
  frame->format = format;
  if (av_frame_get_buffer(frame.get(), align) < 0) return nullptr;
  return frame;
}

// Every (V, Y) with any one U: the first 128 x 128 chroma samples each hold
// a V and a group of four Ys, so the 256 x 256 pixels they cover hold every
// pair once. Pixels past those (an odd width or height) get more of the same.
void fill_every_v_and_y(AVFrame& frame) {
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const int sample = (y / 2 % 128) * 128 + x / 2 % 128;
      frame.data[0][y * frame.linesize[0] + x] = static_cast<uint8_t>(sample / 256 * 4 + y % 2 * 2 + x % 2);
    }
  }
  for (int y = 0; y < (frame.height + 1) / 2; ++y) {
    for (int x = 0; x < (frame.width + 1) / 2; ++x) {
      frame.data[2][y * frame.linesize[2] + x] = static_cast<uint8_t>((y % 128) * 128 + x % 128);
    }
  }
}

void fill_u(AVFrame& frame, int u) {
  for (int y = 0; y < (frame.height + 1) / 2; ++y) {
    std::memset(frame.data[1] + y * frame.linesize[1], u, (frame.width + 1) / 2);
  }
}

// Rows with the room the converters may write into, marked to show what
// they wrote.
struct Pixels {
  int width;
  int height;
  size_t pitch;
  std::vector<uint32_t> words;
  Pixels(int w, int h) : width(w), height(h), pitch(w + kit::kConversionRowSlackBytes / 4) {
    words.assign(pitch * (h + kit::kConversionExtraRows), kUntouched);
  }
  uint32_t at(int x, int y) const { return words[y * pitch + x]; }
  const uint32_t* row(int y) const { return words.data() + y * pitch; }
  void mark() { std::fill(words.begin(), words.end(), kUntouched); }
};

// The first pixel where the two differ, or success.
testing::AssertionResult same_pixels(const Pixels& got, const Pixels& expected, const std::string& what) {
  for (int y = 0; y < got.height; ++y) {
    if (std::memcmp(got.row(y), expected.row(y), got.width * sizeof(uint32_t)) == 0) continue;
    for (int x = 0; x < got.width; ++x) {
      if (got.at(x, y) != expected.at(x, y)) {
        std::ostringstream words;
        words << std::hex << got.at(x, y) << " for sws_scale's " << expected.at(x, y);
        return testing::AssertionFailure() << what << " at " << x << "," << y << ": " << words.str();
      }
    }
  }
  return testing::AssertionSuccess();
}

// Nothing past each row's width or past the last row.
bool only_the_picture_written(const Pixels& pixels) {
  const auto untouched = [](const uint32_t* from, const uint32_t* to) {
    return std::all_of(from, to, [](uint32_t word) { return word == kUntouched; });
  };
  for (int y = 0; y < pixels.height; ++y) {
    if (!untouched(pixels.row(y) + pixels.width, pixels.row(y) + pixels.pitch)) return false;
  }
  return untouched(pixels.row(pixels.height), pixels.words.data() + pixels.words.size());
}

kit::Yuv420Picture picture_of(const AVFrame& frame) {
  kit::Yuv420Picture picture;
  for (int plane = 0; plane < 3; ++plane) {
    picture.planes[plane] = frame.data[plane];
    picture.strides[plane] = frame.linesize[plane];
  }
  picture.width = frame.width;
  picture.height = frame.height;
  picture.full_range = frame.format == AV_PIX_FMT_YUVJ420P;
  return picture;
}

TEST(MoviePicture, EveryYuvConvertsToTheBytesOfSwsScale) {
  struct Case {
    int width;
    int height;
    int align;  // of the frame's rows: 1 gives rows exactly as wide as the picture
  };
  for (const Case size : {Case{256, 256, 32}, Case{257, 256, 1}, Case{256, 257, 32}, Case{257, 257, 1}}) {
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
      const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) +
                               (format == AV_PIX_FMT_YUVJ420P ? " JPEG range" : " video range");
      FramePtr frame = make_frame(size.width, size.height, format, size.align);
      ASSERT_TRUE(frame);
      SwsContext* reference = sws_getContext(size.width, size.height, format, size.width, size.height,
                                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
      ASSERT_TRUE(reference);
      kit::PictureConverter converter;
      const bool even_height = size.height % 2 == 0;
      const bool direct = even_height && kit::best_yuv_kernel() == kit::YuvKernel::avx2;
      fill_every_v_and_y(*frame);
      Pixels expected(size.width, size.height), converted(size.width, size.height), portable(size.width, size.height);
      for (int u = 0; u < 256; ++u) {
        fill_u(*frame, u);
        converted.mark();
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(expected.words.data()), nullptr, nullptr, nullptr};
        const int strides[4] = {static_cast<int>(expected.pitch * 4), 0, 0, 0};
        sws_scale(reference, frame->data, frame->linesize, 0, size.height, planes, strides);

        ASSERT_TRUE(converter.convert(*frame, converted.words.data(), size.width, size.height, converted.pitch));
        ASSERT_TRUE(same_pixels(converted, expected, what + ", U " + std::to_string(u)));
        if (direct) {
          ASSERT_TRUE(only_the_picture_written(converted)) << what;
        }
        if (!even_height || !kit::yuv_conversion_matches_libswscale()) continue;
        kit::yuv420_to_bgra(picture_of(*frame), portable.words.data(), portable.pitch, kit::YuvKernel::portable);
        ASSERT_TRUE(same_pixels(portable, expected, what + ", portable kernel, U " + std::to_string(u)));
      }
      sws_freeContext(reference);
    }
  }
}

// Widths around the vector kernel's 32 pixels, at the smallest even height.
TEST(MoviePicture, NarrowWidthsConvertAlike) {
  FramePtr frame = make_frame(70, 2, AV_PIX_FMT_YUV420P, 1);
  ASSERT_TRUE(frame);
  for (int width = 1; width <= 70; ++width) {
    frame->width = width;
    for (int i = 0; i < frame->linesize[0] * 2; ++i) frame->data[0][i] = static_cast<uint8_t>(i * 37 + width);
    for (int i = 0; i < frame->linesize[1]; ++i) {
      frame->data[1][i] = static_cast<uint8_t>(i * 91 + width);
      frame->data[2][i] = static_cast<uint8_t>(i * 53 + 7 * width);
    }
    SwsContext* reference = sws_getContext(width, 2, AV_PIX_FMT_YUV420P, width, 2, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                           nullptr, nullptr, nullptr);
    ASSERT_TRUE(reference);
    Pixels expected(width, 2), converted(width, 2);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(expected.words.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(expected.pitch * 4), 0, 0, 0};
    sws_scale(reference, frame->data, frame->linesize, 0, 2, planes, strides);
    sws_freeContext(reference);
    kit::PictureConverter converter;
    ASSERT_TRUE(converter.convert(*frame, converted.words.data(), width, 2, converted.pitch));
    ASSERT_TRUE(same_pixels(converted, expected, "width " + std::to_string(width)));
  }
}

}  // namespace
