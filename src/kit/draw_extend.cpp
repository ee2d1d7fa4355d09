// Stretched drawing: a graph drawn onto a rectangle of any size, sampled by
// nearest pixel or, after SetDrawMode(1), bilinearly. The target is cut to
// the back buffer before any pixel is worked out, and the rectangle's
// arithmetic is done in 64 bits, so huge or far-away rectangles cost nothing.
#include "kit/blend_kernels.h"
#include "kit/draw_state.h"

namespace kit {

namespace {

// Where a target pixel's centre falls in the graph, on one axis: target
// index i of a span of target_size pixels over source_size pixels, in 1/256
// pixel, measured from the first source pixel's centre.
int64_t source_position_256(int64_t i, int64_t source_size, int64_t target_size) {
  return (2 * i + 1) * source_size * 256 / (2 * target_size) - 128;
}

int32_t nearest_index(int64_t i, int64_t source_size, int64_t target_size) {
  return static_cast<int32_t>((2 * i + 1) * source_size / (2 * target_size));
}

kernels::BilinearTap bilinear_tap(int64_t i, int64_t source_size, int64_t target_size) {
  const int64_t position = source_position_256(i, source_size, target_size);
  const int64_t last = source_size - 1;
  if (position <= 0) return kernels::BilinearTap::between(0, 0, 0);
  const int64_t first = position >> 8;
  if (first >= last) return kernels::BilinearTap::between(static_cast<int32_t>(last), static_cast<int32_t>(last), 0);
  return kernels::BilinearTap::between(static_cast<int32_t>(first), static_cast<int32_t>(first + 1),
                                       static_cast<int>(position & 255));
}

struct StretchTarget {
  int64_t left;         // the whole rectangle's top-left corner
  int64_t top;
  int64_t width;        // the whole rectangle's size
  int64_t height;
  Span columns;         // the part inside the back buffer
  Span rows;
};

void draw_nearest(const Graph& graph, const StretchTarget& target, bool use_alpha, int opacity) {
  DrawScratch& scratch = draw_scratch();
  const size_t width = static_cast<size_t>(target.columns.end - target.columns.begin);
  const size_t height = static_cast<size_t>(target.rows.end - target.rows.begin);
  int32_t* columns = scratch_of_size(scratch.columns, width);
  int32_t* rows = scratch_of_size(scratch.rows, height);
  for (size_t i = 0; i < width; ++i) {
    columns[i] = nearest_index(target.columns.begin - target.left + static_cast<int64_t>(i), graph.width, target.width);
  }
  for (size_t j = 0; j < height; ++j) {
    rows[j] = nearest_index(target.rows.begin - target.top + static_cast<int64_t>(j), graph.height, target.height);
  }
  draw_picked_pixels(graph, static_cast<int>(target.columns.begin), static_cast<int>(target.rows.begin), columns,
                     width, rows, height, use_alpha, opacity);
}

void draw_bilinear(const Graph& graph, const StretchTarget& target, bool use_alpha, int opacity) {
  DrawScratch& scratch = draw_scratch();
  const BackBuffer screen = back_buffer_to_draw(target.columns.begin, target.rows.begin, target.columns.end,
                                                target.rows.end, writes_opaque(graph, use_alpha, opacity));
  const size_t width = static_cast<size_t>(target.columns.end - target.columns.begin);
  kernels::BilinearTap* columns = scratch_of_size(scratch.taps, width);
  for (size_t i = 0; i < width; ++i) {
    columns[i] = bilinear_tap(target.columns.begin - target.left + static_cast<int64_t>(i), graph.width, target.width);
  }
  // Transparent pixels must lend no colour to their neighbours, so a graph
  // with transparency is sampled premultiplied and blended as such.
  const bool premultiplied = use_alpha && !graph.opaque;
  const bool straight_to_screen = graph.opaque && opacity == kernels::kFullOpacity;
  uint32_t* samples = scratch_of_size(scratch.pixels, width);
  uint16_t* mixed = scratch_of_size(scratch.mixed, static_cast<size_t>(graph.width) * 4);
  // Only the source columns the taps reach are mixed; rows whose taps repeat
  // the previous row's reuse its mix.
  const size_t mixed_begin = static_cast<size_t>(columns[0].first);
  const size_t mixed_end = static_cast<size_t>(columns[width - 1].second) + 1;
  kernels::BilinearTap mixed_row;
  bool mixed_valid = false;
  for (int64_t y = target.rows.begin; y < target.rows.end; ++y) {
    const kernels::BilinearTap row = bilinear_tap(y - target.top, graph.height, target.height);
    if (!mixed_valid || row.first != mixed_row.first || row.second != mixed_row.second ||
        row.weight() != mixed_row.weight()) {
      kernels::mix_rows(mixed, graph.row(row.first), graph.row(row.second), row, mixed_begin, mixed_end,
                        premultiplied);
      mixed_row = row;
      mixed_valid = true;
    }
    uint32_t* dst = screen.pixels + y * screen.width + target.columns.begin;
    uint32_t* out = straight_to_screen ? dst : samples;
    kernels::sample_columns(out, mixed, columns, width);
    if (straight_to_screen) continue;
    if (premultiplied) {
      kernels::blend_row_premultiplied(dst, samples, width, opacity);
    } else {
      draw_pixel_run(dst, samples, width, graph.opaque, false, opacity);
    }
  }
}

}  // namespace

// Draws the graph stretched onto (x1, y1)-(x2, y2), right and bottom edges
// excluded. A rectangle with no width or height, or an inverted one, draws
// nothing.
int DrawExtendGraph(int x1, int y1, int x2, int y2, int graph_handle, int use_alpha) {
  const Graph* graph = find_graph_to_draw(graph_handle);
  if (!graph) return -1;
  const ScreenSize screen = back_buffer_size();
  const int opacity = current_opacity();
  StretchTarget target{x1, y1, int64_t{x2} - x1, int64_t{y2} - y1, clip_span(x1, x2, screen.width),
                       clip_span(y1, y2, screen.height)};
  if (target.width <= 0 || target.height <= 0 || opacity == 0) return 0;
  if (target.width == graph->width && target.height == graph->height) {
    // Both samplings give the graph's own pixels at its own size.
    draw_graph_region(*graph, {0, 0, x1, y1, graph->width, graph->height}, use_alpha != 0, opacity);
    return 0;
  }
  if (target.columns.empty() || target.rows.empty()) return 0;
  if (g_draw_settings.draw_mode == DX_DRAWMODE_BILINEAR) {
    draw_bilinear(*graph, target, use_alpha != 0, opacity);
  } else {
    draw_nearest(*graph, target, use_alpha != 0, opacity);
  }
  return 0;
}

}  // namespace kit
