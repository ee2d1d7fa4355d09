// Drawing into the back buffer: blend settings, clearing, graphs drawn 1:1,
// the rule blend and boxes. Every draw is cut to the back buffer.
#include <algorithm>
#include <cstring>

#include "kit/blend_kernels.h"
#include "kit/draw_state.h"
#include "base/state_reset.h"

namespace kit {

DrawSettings g_draw_settings;

namespace {

void reset_draw_settings() { g_draw_settings = DrawSettings{}; }
const bool draw_settings_registered = register_state_reset(reset_draw_settings);

uint32_t* back_row(const BackBuffer& screen, int64_t y) { return screen.pixels + y * screen.width; }

// Fills the back buffer's rectangle [x1, x2) x [y1, y2) with one colour.
void fill_rect(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour, int opacity) {
  const ScreenSize size = back_buffer_size();
  const Span columns = clip_span(x1, x2, size.width);
  const Span rows = clip_span(y1, y2, size.height);
  if (columns.empty() || rows.empty() || opacity == 0) return;
  const BackBuffer screen = back_buffer_to_draw(columns.begin, rows.begin, columns.end, rows.end,
                                                opacity == kernels::kFullOpacity);
  const size_t width = static_cast<size_t>(columns.end - columns.begin);
  uint32_t* source = nullptr;
  if (opacity != kernels::kFullOpacity) {
    source = scratch_of_size(draw_scratch().pixels, width);
    std::fill(source, source + width, colour);
  }
  for (int64_t y = rows.begin; y < rows.end; ++y) {
    uint32_t* dst = back_row(screen, y) + columns.begin;
    if (source) {
      kernels::blend_row(dst, source, width, opacity, false);
    } else {
      std::fill(dst, dst + width, colour);
    }
  }
}

}  // namespace

DrawScratch& draw_scratch() {
  static DrawScratch scratch;
  return scratch;
}

int current_opacity() {
  if (g_draw_settings.blend_mode == DX_BLENDMODE_NOBLEND) return kernels::kFullOpacity;
  return kernels::opacity_from_byte(g_draw_settings.blend_value);
}

bool writes_opaque(const Graph& graph, bool use_alpha, int opacity) {
  return opacity == kernels::kFullOpacity && (graph.opaque || !use_alpha);
}

Span clip_span(int64_t begin, int64_t end, int64_t size) {
  return {std::max<int64_t>(begin, 0), std::min<int64_t>(end, size)};
}

void draw_graph_region(const Graph& graph, const CopyRect& wanted, bool use_alpha, int opacity) {
  const ScreenSize size = back_buffer_size();
  if (opacity == 0) return;
  const CopyRect copy = clip_copy(wanted, graph.width, graph.height, size.width, size.height);
  if (copy.empty()) return;
  const BackBuffer screen = back_buffer_to_draw(copy.dst_x, copy.dst_y, copy.dst_x + copy.width,
                                                copy.dst_y + copy.height, writes_opaque(graph, use_alpha, opacity));
  const int64_t first_column = copy.src_x;
  const int64_t end_column = copy.src_x + copy.width;
  const int64_t shift = copy.dst_x - copy.src_x;  // back-buffer column minus graph column
  for (int64_t j = 0; j < copy.height; ++j) {
    const int source_y = static_cast<int>(copy.src_y + j);
    const uint32_t* src = graph.row(source_y);
    uint32_t* dst = back_row(screen, copy.dst_y + j);
    if (!use_alpha) {
      draw_pixel_run(dst + copy.dst_x, src + first_column, static_cast<size_t>(copy.width), graph.opaque, false,
                     opacity);
      continue;
    }
    // Only the row's visible runs are drawn; transparent gaps are skipped.
    const uint32_t runs_end = graph.row_first_run[source_y + 1];
    for (uint32_t r = graph.row_first_run[source_y]; r < runs_end; ++r) {
      const PixelRun& run = graph.runs[r];
      const int64_t begin = std::max<int64_t>(run.begin, first_column);
      const int64_t end = std::min<int64_t>(run.end, end_column);
      if (begin >= end) continue;
      draw_pixel_run(dst + begin + shift, src + begin, static_cast<size_t>(end - begin), run.opaque, true, opacity);
    }
  }
}

void draw_picked_pixels(const Graph& graph, int x, int y, const int32_t* columns, size_t width,
                        const int32_t* rows, size_t height, bool use_alpha, int opacity) {
  if (opacity == 0) return;
  const BackBuffer screen = back_buffer_to_draw(x, y, x + static_cast<int64_t>(width), y + static_cast<int64_t>(height),
                                                writes_opaque(graph, use_alpha, opacity));
  if (!screen.pixels) return;
  // An opaque graph drawn at full opacity is picked straight into the
  // screen, and a row that repeats the source row above it is a copy of
  // the row drawn above.
  const bool straight = graph.opaque && opacity == kernels::kFullOpacity;
  uint32_t* picked = straight ? nullptr : scratch_of_size(draw_scratch().pixels, width);
  for (size_t j = 0; j < height; ++j) {
    uint32_t* dst = back_row(screen, y + static_cast<int64_t>(j)) + x;
    const bool repeated = j > 0 && rows[j] == rows[j - 1];
    if (straight && repeated) {
      std::memcpy(dst, dst - screen.width, width * 4);
      continue;
    }
    uint32_t* out = straight ? dst : picked;
    if (!repeated) {
      const uint32_t* src = graph.row(rows[j]);
      kernels::pick_row(out, src, columns, width);
    }
    if (!straight) draw_pixel_run(dst, picked, width, graph.opaque, use_alpha, opacity);
  }
}

int SetDrawBlendMode(int mode, int value) {
  if (mode != DX_BLENDMODE_NOBLEND && mode != DX_BLENDMODE_ALPHA) return -1;
  g_draw_settings.blend_mode = mode;
  g_draw_settings.blend_value = std::clamp(value, 0, 255);
  return 0;
}

int SetDrawMode(int mode) {
  if (mode != DX_DRAWMODE_NEAREST && mode != DX_DRAWMODE_BILINEAR) return -1;
  g_draw_settings.draw_mode = mode;
  return 0;
}

int ClsDrawScreen() {
  clear_back_buffer();
  return 0;
}

int DrawGraph(int x, int y, int graph_handle, int use_alpha) {
  const Graph* graph = find_graph_to_draw(graph_handle);
  if (!graph) return -1;
  draw_graph_region(*graph, {0, 0, x, y, graph->width, graph->height}, use_alpha != 0, current_opacity());
  return 0;
}

// Draws the graph's rectangle (src_x, src_y, width, height) at (dest_x,
// dest_y); with turn, mirrored left to right.
int DrawRectGraph(int dest_x, int dest_y, int src_x, int src_y, int width, int height, int graph_handle,
                  int use_alpha, int turn) {
  const Graph* graph = find_graph_to_draw(graph_handle);
  if (!graph) return -1;
  if (!turn) {
    draw_graph_region(*graph, {src_x, src_y, dest_x, dest_y, width, height}, use_alpha != 0, current_opacity());
    return 0;
  }
  // Mirrored: graph column c lands on target column mirror - c. Cut the
  // rectangle to the graph, then its target to the back buffer.
  const Span graph_columns = clip_span(src_x, int64_t{src_x} + width, graph->width);
  const Span graph_rows = clip_span(src_y, int64_t{src_y} + height, graph->height);
  const int64_t mirror = int64_t{dest_x} + src_x + width - 1;
  const int64_t row_shift = int64_t{dest_y} - src_y;  // target row minus graph row
  const ScreenSize screen = back_buffer_size();
  const Span target_columns = clip_span(mirror - graph_columns.end + 1, mirror - graph_columns.begin + 1, screen.width);
  const Span target_rows = clip_span(graph_rows.begin + row_shift, graph_rows.end + row_shift, screen.height);
  if (graph_columns.empty() || graph_rows.empty() || target_columns.empty() || target_rows.empty()) return 0;
  DrawScratch& scratch = draw_scratch();
  const size_t columns_count = static_cast<size_t>(target_columns.end - target_columns.begin);
  const size_t rows_count = static_cast<size_t>(target_rows.end - target_rows.begin);
  int32_t* columns = scratch_of_size(scratch.columns, columns_count);
  int32_t* rows = scratch_of_size(scratch.rows, rows_count);
  for (size_t i = 0; i < columns_count; ++i) {
    columns[i] = static_cast<int32_t>(mirror - target_columns.begin - static_cast<int64_t>(i));
  }
  for (size_t j = 0; j < rows_count; ++j) {
    rows[j] = static_cast<int32_t>(target_rows.begin + static_cast<int64_t>(j) - row_shift);
  }
  draw_picked_pixels(*graph, static_cast<int>(target_columns.begin), static_cast<int>(target_rows.begin), columns,
                     columns_count, rows, rows_count, use_alpha != 0, current_opacity());
  return 0;
}

// Draws a graph with a per-pixel opacity from a rule graph's levels, the
// rule graph's top-left corner on the graph's. A border of 0 or less draws
// everything, 255 or more nothing; a rule graph smaller than the graph
// draws nothing.
int DrawBlendGraph(int x, int y, int graph_handle, int use_alpha, int rule_graph_handle, int border, int range) {
  const Graph* graph = find_graph_to_draw(graph_handle);
  const Graph* rule = find_graph(rule_graph_handle);
  if (!graph || !rule || !rule->is_rule_graph()) return -1;
  if (rule->width < graph->width || rule->height < graph->height) return -1;
  const int opacity = current_opacity();
  const CopyRect whole{0, 0, x, y, graph->width, graph->height};
  if (border <= 0) {
    draw_graph_region(*graph, whole, use_alpha != 0, opacity);
    return 0;
  }
  const BackBuffer screen = back_buffer();
  if (border >= 255 || opacity == 0 || !screen.pixels) return 0;
  const CopyRect copy = clip_copy(whole, graph->width, graph->height, screen.width, screen.height);
  if (copy.empty()) return 0;
  const kernels::RuleRamp ramp = kernels::RuleRamp::below(border, range);
  const size_t width = static_cast<size_t>(copy.width);
  for (int64_t j = 0; j < copy.height; ++j) {
    const int64_t source_y = copy.src_y + j;
    const uint8_t* levels = rule->rule_levels.data() + source_y * rule->width + copy.src_x;
    kernels::blend_row_ruled(back_row(screen, copy.dst_y + j) + copy.dst_x,
                             graph->row(static_cast<int>(source_y)) + copy.src_x, levels, width, opacity,
                             use_alpha != 0 && !graph->opaque, ramp);
  }
  return 0;
}

// Draws a box from (x1, y1) to (x2, y2), right and bottom edges excluded,
// filled or as a one-pixel outline. Corners may come in either order.
int DrawBox(int x1, int y1, int x2, int y2, unsigned int color, int fill) {
  const int64_t left = std::min(x1, x2), right = std::max(x1, x2);
  const int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  const uint32_t colour = color | kernels::kAlphaMask;
  const int opacity = current_opacity();
  if (fill || right - left <= 2 || bottom - top <= 2) {
    fill_rect(left, top, right, bottom, colour, opacity);
    return 0;
  }
  fill_rect(left, top, right, top + 1, colour, opacity);
  fill_rect(left, bottom - 1, right, bottom, colour, opacity);
  fill_rect(left, top + 1, left + 1, bottom - 1, colour, opacity);
  fill_rect(right - 1, top + 1, right, bottom - 1, colour, opacity);
  return 0;
}

unsigned int GetColor(int r, int g, int b) {
  auto byte = [](int value) { return static_cast<unsigned int>(std::clamp(value, 0, 255)); };
  return byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace kit
