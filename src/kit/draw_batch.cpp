// A batch of graphs drawn as one layer, copied from the last frame's result
// while neither the batch nor the pixels under it changed.
#include <algorithm>
#include <cstring>

#include "kit/draw_state.h"
#include "kit/picture.h"

namespace kit {

namespace {

// The back-buffer rectangle the batch draws into, or an empty one when some
// graph's pixels may change (a graph of its own, a movie) or it is missing.
DrawBatchPlace batch_place(const std::vector<GraphAt>& draws, ScreenSize screen) {
  int64_t left = screen.width, top = screen.height, right = 0, bottom = 0;
  for (const GraphAt& draw : draws) {
    const Graph* graph = find_graph(draw.graph);
    if (!graph || !graph->shared) return {};
    const CopyRect copy = clip_copy({0, 0, draw.x, draw.y, graph->width, graph->height}, graph->width,
                                    graph->height, screen.width, screen.height);
    if (copy.empty()) continue;
    left = std::min(left, copy.dst_x);
    top = std::min(top, copy.dst_y);
    right = std::max(right, copy.dst_x + copy.width);
    bottom = std::max(bottom, copy.dst_y + copy.height);
  }
  if (right <= left || bottom <= top) return {};
  DrawBatchPlace place;
  place.screen_width = screen.width;
  place.screen_height = screen.height;
  place.left = static_cast<int>(left);
  place.top = static_cast<int>(top);
  place.width = static_cast<int>(right - left);
  place.height = static_cast<int>(bottom - top);
  return place;
}

uint32_t* place_row(const BackBuffer& screen, const DrawBatchPlace& place, int row) {
  return screen.pixels + static_cast<size_t>(place.top + row) * screen.width + place.left;
}

void save_place(const BackBuffer& screen, const DrawBatchPlace& place, std::vector<uint32_t>& pixels) {
  const auto width = static_cast<size_t>(place.width);
  pixels.resize(width * place.height);
  for (int row = 0; row < place.height; ++row) {
    std::memcpy(pixels.data() + row * width, place_row(screen, place, row), width * 4);
  }
}

bool place_holds(const BackBuffer& screen, const DrawBatchPlace& place, const std::vector<uint32_t>& pixels) {
  const auto width = static_cast<size_t>(place.width);
  for (int row = 0; row < place.height; ++row) {
    if (std::memcmp(pixels.data() + row * width, place_row(screen, place, row), width * 4) != 0) return false;
  }
  return true;
}

void restore_place(const BackBuffer& screen, const DrawBatchPlace& place, const std::vector<uint32_t>& pixels) {
  const auto width = static_cast<size_t>(place.width);
  for (int row = 0; row < place.height; ++row) {
    std::memcpy(place_row(screen, place, row), pixels.data() + row * width, width * 4);
  }
}

void draw_each(const std::vector<GraphAt>& draws, int use_alpha) {
  for (const GraphAt& draw : draws) DrawGraph(draw.x, draw.y, draw.graph, use_alpha);
}

}  // namespace

int DrawGraphs(const std::vector<GraphAt>& draws, int use_alpha, DrawBatchMemo& memo) {
  DrawBatchPlace place = batch_place(draws, back_buffer_size());
  place.use_alpha = use_alpha;
  place.opacity = current_opacity();
  if (place.width == 0 || place.opacity == 0) {
    memo = DrawBatchMemo{};
    draw_each(draws, use_alpha);
    return 0;
  }
  const BackBuffer screen = back_buffer();
  if (memo.draws != draws || memo.place != place) {
    // A new batch is only remembered: the pixels are kept once it comes again.
    memo.draws = draws;
    memo.place = place;
    memo.before.clear();
    memo.after.clear();
    draw_each(draws, use_alpha);
    return 0;
  }
  if (memo.before.empty()) {
    save_place(screen, place, memo.before);
    draw_each(draws, use_alpha);
    save_place(screen, place, memo.after);
    return 0;
  }
  if (place_holds(screen, place, memo.before)) {
    restore_place(screen, place, memo.after);
    return 0;
  }
  // The pixels under the batch changed: they are kept again next frame, so
  // pixels that change every frame cost the copies only every other frame.
  memo.before.clear();
  memo.after.clear();
  draw_each(draws, use_alpha);
  return 0;
}

}  // namespace kit
