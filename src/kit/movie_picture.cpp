#include "kit/movie_picture.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include "kit/yuv_to_bgra.h"

namespace kit {

namespace {

// libswscale converts unscaled 4:2:0 pictures of an even height with the
// arithmetic of yuv420_to_bgra; at an odd height it takes its general path,
// which interpolates the chroma. The kit's converter serves where its AVX2
// kernel runs (x86 only, where libswscale computes the same arithmetic):
// without AVX2, libswscale's own vector code is many times faster than the
// portable kernel.
bool converts_directly(const AVFrame& frame, int width, int height) {
  const bool yuv420 = frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P;
  const int chroma_width = (width + 1) / 2;
  return best_yuv_kernel() == YuvKernel::avx2 && yuv420 && frame.width == width && frame.height == height &&
         height % 2 == 0 && frame.data[0] && frame.data[1] && frame.data[2] && frame.linesize[0] >= width &&
         frame.linesize[1] >= chroma_width && frame.linesize[2] >= chroma_width;
}

}  // namespace

PictureConverter::~PictureConverter() { sws_freeContext(scaler_); }

bool PictureConverter::convert(const AVFrame& frame, uint32_t* pixels, int width, int height, size_t pitch) {
  if (frame.width <= 0 || frame.height <= 0 || frame.format < 0) return false;
  if (converts_directly(frame, width, height)) {
    Yuv420Picture picture;
    for (int plane = 0; plane < 3; ++plane) {
      picture.planes[plane] = frame.data[plane];
      picture.strides[plane] = frame.linesize[plane];
    }
    picture.width = width;
    picture.height = height;
    picture.full_range = frame.format == AV_PIX_FMT_YUVJ420P;
    yuv420_to_bgra(picture, pixels, pitch);
    return true;
  }
  scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width,
                                 height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) return false;
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
  const int strides[4] = {static_cast<int>(pitch * 4), 0, 0, 0};
  sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides);
  return true;
}

}  // namespace kit
