// Graphs: the kit's own copies of pictures, made from soft images, blank, or
// captured from the back buffer, ready to be drawn.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "kit/blend_kernels.h"
#include "kit/costly_work.h"
#include "kit/picture.h"
#include "kit/picture_store.h"

namespace kit {

namespace {

// Runs shorter than this are blended rather than copied or skipped: splitting
// a row into many tiny pieces costs more than blending them.
constexpr int kShortestRun = 16;

enum class Coverage { Transparent, Partial, Opaque };

struct Segment {
  int32_t begin;
  int32_t end;
  Coverage coverage;
};

Coverage coverage_of(uint32_t pixel) {
  const uint32_t alpha = pixel >> 24;
  if (alpha == 0) return Coverage::Transparent;
  return alpha == 255 ? Coverage::Opaque : Coverage::Partial;
}

// Splits a row into segments of equal coverage.
void split_row(const uint32_t* row, int width, std::vector<Segment>& segments) {
  segments.clear();
  for (int x = 0; x < width; ++x) {
    const Coverage coverage = coverage_of(row[x]);
    if (segments.empty() || segments.back().coverage != coverage) {
      segments.push_back({x, x + 1, coverage});
    } else {
      segments.back().end = x + 1;
    }
  }
}

// Turns short opaque runs and short gaps between visible pixels into
// blended runs, joins neighbours of equal coverage, and keeps what is visible.
void append_visible_runs(std::vector<Segment>& segments, std::vector<PixelRun>& runs) {
  for (size_t i = 0; i < segments.size(); ++i) {
    Segment& segment = segments[i];
    const bool short_segment = segment.end - segment.begin < kShortestRun;
    const bool inner = i > 0 && i + 1 < segments.size();
    if (short_segment && (segment.coverage == Coverage::Opaque || inner)) segment.coverage = Coverage::Partial;
  }
  const size_t first = runs.size();
  for (const Segment& segment : segments) {
    if (segment.coverage == Coverage::Transparent) continue;
    const bool opaque = segment.coverage == Coverage::Opaque;
    if (runs.size() > first && runs.back().end == segment.begin && runs.back().opaque == opaque) {
      runs.back().end = segment.end;
    } else {
      runs.push_back({segment.begin, segment.end, opaque});
    }
  }
}

Graph graph_of_size(int width, int height) {
  Graph graph;
  graph.width = width;
  graph.height = height;
  graph.pixels.assign(static_cast<size_t>(width) * height, 0);
  return graph;
}

// The graph's pixels from a soft image: a 32-bit image with alpha shares its
// words with the graph until either changes them, images without alpha
// become opaque, palette images take their palette's colours.
Graph graph_from_soft_image(const SoftImage& image) {
  if (image.format == SoftImageFormat::ARGB8) {
    Graph graph;
    graph.width = image.width;
    graph.height = image.height;
    graph.shared = image.storage;
    return graph;
  }
  Graph graph = graph_of_size(image.width, image.height);
  const size_t count = graph.pixels.size();
  if (image.format == SoftImageFormat::XRGB8) {
    kernels::copy_row_opaque(graph.pixels.data(), image.storage->words.data(), count);
  } else {
    for (size_t i = 0; i < count; ++i) graph.pixels[i] = image.palette[image.bytes()[i]] | kernels::kAlphaMask;
  }
  return graph;
}

// A rule graph's level of each pixel: the palette index of a palette image,
// else the mean of the colour bytes (rule pictures are grey).
std::vector<uint8_t> rule_levels_of(const SoftImage& image) {
  const size_t count = static_cast<size_t>(image.width) * image.height;
  if (image.format == SoftImageFormat::PAL8) return std::vector<uint8_t>(image.bytes(), image.bytes() + count);
  std::vector<uint8_t> levels(count);
  const uint8_t* bgra = image.bytes();
  for (size_t i = 0; i < count; ++i) {
    levels[i] = static_cast<uint8_t>((bgra[i * 4] + bgra[i * 4 + 1] + bgra[i * 4 + 2]) / 3);
  }
  return levels;
}

template <typename Make>
int create_graph(Make make) {
  try {
    return add_graph(make());
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

}  // namespace

void analyse_graph_pixels(Graph& graph) {
  graph.runs.clear();
  graph.row_first_run.assign(1, 0);
  graph.opaque = true;
  for (int y = 0; y < graph.height && graph.opaque; ++y) {
    graph.opaque = std::all_of(graph.row(y), graph.row(y) + graph.width,
                               [](uint32_t pixel) { return (pixel >> 24) == 255; });
  }
  std::vector<Segment> segments;
  for (int y = 0; y < graph.height; ++y) {
    if (graph.opaque) {
      graph.runs.push_back({0, graph.width, true});
    } else {
      split_row(graph.row(y), graph.width, segments);
      append_visible_runs(segments, graph.runs);
    }
    graph.row_first_run.push_back(static_cast<uint32_t>(graph.runs.size()));
  }
}

int CreateGraphFromSoftImage(int soft_handle) {
  SoftImage* image = find_soft_image(soft_handle);
  if (!image) return -1;
  return create_graph([&] { return graph_from_soft_image(*image); });
}

int CreateBlendGraphFromSoftImage(int soft_handle) {
  SoftImage* image = find_soft_image(soft_handle);
  if (!image) return -1;
  return create_graph([&] {
    Graph graph = graph_from_soft_image(*image);
    graph.rule_levels = rule_levels_of(*image);
    return graph;
  });
}

int MakeGraph(int width, int height) {
  if (!picture_size_allowed(width, height)) return -1;
  return create_graph([&] { return graph_of_size(width, height); });
}

// Copies the back buffer's rectangle (x1, y1)-(x2, y2), right and bottom
// edges excluded, into the graph from its top-left corner. What lies outside
// the back buffer or the graph is not copied.
int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int graph_handle) {
  Graph* graph = find_graph(graph_handle);
  const BackBuffer screen = back_buffer();
  if (!graph || !screen.pixels) return -1;
  charge_costly_work();
  const CopyRect copy = clip_copy({x1, y1, 0, 0, int64_t{x2} - x1, int64_t{y2} - y1}, screen.width,
                                  screen.height, graph->width, graph->height);
  if (copy.empty()) return 0;
  uint32_t* pixels = graph->pixels_to_write();
  for (int64_t y = 0; y < copy.height; ++y) {
    const uint32_t* from = screen.pixels + (copy.src_y + y) * screen.width + copy.src_x;
    uint32_t* to = pixels + (copy.dst_y + y) * static_cast<int64_t>(graph->pitch()) + copy.dst_x;
    std::memcpy(to, from, static_cast<size_t>(copy.width) * 4);
  }
  analyse_graph_pixels(*graph);
  return 0;
}

int GetGraphSize(int handle, int* width, int* height) {
  const Graph* graph = find_graph(handle);
  if (width) *width = graph ? graph->width : 0;
  if (height) *height = graph ? graph->height : 0;
  return graph ? 0 : -1;
}

}  // namespace kit
