// A movie's decoded pictures into a graph's BGRA rows: pictures of 4:2:0 YUV
// at the graph's size and an even height by the kit's own AVX2 converter,
// which gives libswscale's bytes, and everything else (other formats, odd
// heights, a stream that changed its size, a processor without AVX2) by
// libswscale, scaled to the graph.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <cstddef>
#include <cstdint>

struct SwsContext;

namespace kit {

// libswscale's vector converters write whole vectors past a row's end and,
// at an odd height, a line past the last one, so the rows converted into
// have this much room after each row and after the last: pixels that are
// never drawn.
constexpr int kConversionRowSlackBytes = 64;
constexpr int kConversionExtraRows = 2;

class PictureConverter {
 public:
  PictureConverter() = default;
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Converts the frame to width x height opaque BGRA words at pixels, rows
  // pitch words apart with the room above. False when it cannot.
  bool convert(const AVFrame& frame, uint32_t* pixels, int width, int height, size_t pitch);

 private:
  SwsContext* scaler_ = nullptr;
};

}  // namespace kit
