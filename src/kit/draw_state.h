// The kit's drawing settings and the pieces its draw operations share.
// Private to the kit's drawing files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/blend_kernels.h"
#include "kit/picture.h"
#include "kit/picture_store.h"

namespace kit {

// Set by SetDrawBlendMode and SetDrawMode; put back by the state reset.
struct DrawSettings {
  int blend_mode = DX_BLENDMODE_NOBLEND;
  int blend_value = 255;
  int draw_mode = DX_DRAWMODE_NEAREST;
};
extern DrawSettings g_draw_settings;

// The opacity every draw uses now, 0..256 (256 fully opaque).
int current_opacity();

// The back buffer's size, read without settling a pending clear.
struct ScreenSize {
  int width = 0;
  int height = 0;
};
ScreenSize back_buffer_size();
// The back buffer for a draw into [left, right) x [top, bottom). A draw that
// gives every pixel of that rectangle an opaque colour of its own, and
// covers the whole buffer, makes a pending clear unneeded.
BackBuffer back_buffer_to_draw(int64_t left, int64_t top, int64_t right, int64_t bottom, bool writes_opaque);
// Clears the back buffer to opaque black before it is next read or drawn on.
void clear_back_buffer();

// Buffers reused by every draw, so that drawing never allocates once they
// have grown to the largest row drawn.
struct DrawScratch {
  std::vector<uint32_t> pixels;
  std::vector<int32_t> columns;
  std::vector<int32_t> rows;
  std::vector<kernels::BilinearTap> taps;
  std::vector<uint16_t> mixed;  // one source row mixed for bilinear sampling
};
DrawScratch& draw_scratch();
template <typename T>
T* scratch_of_size(std::vector<T>& buffer, size_t count) {
  if (buffer.size() < count) buffer.resize(count);
  return buffer.data();
}

// Whether a draw of the graph gives every pixel it reaches an opaque colour
// of the graph's own.
bool writes_opaque(const Graph& graph, bool use_alpha, int opacity);

// Draws a rectangle of a graph 1:1 into the back buffer, cut to both.
void draw_graph_region(const Graph& graph, const CopyRect& copy, bool use_alpha, int opacity);

// Draws graph pixels picked by tables: back-buffer pixel (x + i, y + j)
// takes graph pixel (columns[i], rows[j]). The caller has cut the target
// rectangle to the back buffer.
void draw_picked_pixels(const Graph& graph, int x, int y, const int32_t* columns, size_t width,
                        const int32_t* rows, size_t height, bool use_alpha, int opacity);

// Writes a run of finished source pixels (straight alpha) into the back
// buffer. Inline, since graphs with soft rims draw many runs of a pixel or two.
inline void draw_pixel_run(uint32_t* dst, const uint32_t* src, size_t count, bool source_opaque, bool use_alpha,
                           int opacity) {
  if (opacity == kernels::kFullOpacity) {
    if (source_opaque) {
      std::memcpy(dst, src, count * 4);
    } else if (!use_alpha) {
      kernels::copy_row_opaque(dst, src, count);
    } else {
      kernels::blend_row(dst, src, count, opacity, true);
    }
  } else {
    kernels::blend_row(dst, src, count, opacity, use_alpha && !source_opaque);
  }
}

// The back-buffer span [begin, end) of one axis that a target span covers.
struct Span {
  int64_t begin = 0;
  int64_t end = 0;
  bool empty() const { return end <= begin; }
};
Span clip_span(int64_t begin, int64_t end, int64_t size);

}  // namespace kit
