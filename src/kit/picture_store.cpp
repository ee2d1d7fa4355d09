#include "kit/picture_store.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>

#include "kit/movie_internal.h"
#include "kit/picture.h"
#include "base/state_reset.h"

namespace kit {

namespace {

// Not put back by the state reset: a handle number must stay unique for the
// whole run, so a handle kept across a reset can never name a new object.
int last_picture_handle = 0;

int64_t held_picture_bytes = 0;
int64_t peak_picture_bytes = 0;

std::unordered_map<int, SoftImage>& soft_images() {
  static std::unordered_map<int, SoftImage> images;
  return images;
}

std::unordered_map<int, Graph>& graphs() {
  static std::unordered_map<int, Graph> all;
  return all;
}

template <typename T>
T* find_in(std::unordered_map<int, T>& table, int handle) {
  const auto found = table.find(handle);
  return found == table.end() ? nullptr : &found->second;
}

int64_t own_bytes(const Graph& graph) {
  return static_cast<int64_t>(graph.pixels.size() * sizeof(uint32_t) + graph.rule_levels.size());
}

enum class Movies { dropped, kept };

void clear_graphs(Movies movies) {
  for (auto it = graphs().begin(); it != graphs().end();) {
    if (movies == Movies::kept && graph_plays_movie(it->first)) {
      ++it;
      continue;
    }
    count_picture_bytes(-own_bytes(it->second));
    it = graphs().erase(it);
  }
}

void reset_picture_store() {
  soft_images().clear();
  clear_graphs(Movies::dropped);
}

const bool picture_store_registered = register_state_reset(reset_picture_store);

// Cuts one axis: the start positions move together, the length shrinks.
void clip_axis(int64_t& src, int64_t& dst, int64_t& length, int64_t src_size, int64_t dst_size) {
  if (src < 0) {
    dst -= src;
    length += src;
    src = 0;
  }
  if (dst < 0) {
    src -= dst;
    length += dst;
    dst = 0;
  }
  length = std::min({length, src_size - src, dst_size - dst});
}
}  // namespace

CopyRect clip_copy(CopyRect copy, int src_width, int src_height, int dst_width, int dst_height) {
  clip_axis(copy.src_x, copy.dst_x, copy.width, src_width, dst_width);
  clip_axis(copy.src_y, copy.dst_y, copy.height, src_height, dst_height);
  return copy;
}

// Once every number has been given out there are no more handles (-1):
// a number is never given twice.
int next_picture_handle() { return last_picture_handle == INT_MAX ? -1 : ++last_picture_handle; }

SoftImage* find_soft_image(int handle) { return find_in(soft_images(), handle); }
Graph* find_graph(int handle) { return find_in(graphs(), handle); }

const Graph* find_graph_to_draw(int handle) {
  advance_movie_of_graph(handle);
  return find_graph(handle);
}

int add_soft_image(SoftImage&& image) {
  const int handle = next_picture_handle();
  if (handle >= 0) soft_images().emplace(handle, std::move(image));
  return handle;
}

int add_graph(Graph&& graph) {
  analyse_graph_pixels(graph);
  const int handle = next_picture_handle();
  if (handle < 0) return handle;
  count_picture_bytes(own_bytes(graph));
  graphs().emplace(handle, std::move(graph));
  return handle;
}

PixelWords::PixelWords(size_t count) : words(count, 0) {
  count_picture_bytes(static_cast<int64_t>(count * sizeof(uint32_t)));
}

PixelWords::~PixelWords() { count_picture_bytes(-static_cast<int64_t>(words.size() * sizeof(uint32_t))); }

uint8_t* SoftImage::bytes_to_write() {
  if (storage.use_count() > 1) {
    for (auto& [handle, graph] : graphs()) {
      if (graph.shared == storage) graph.pixels_to_write();
    }
  }
  return reinterpret_cast<uint8_t*>(storage->words.data());
}

uint32_t* Graph::pixels_to_write() {
  if (shared) {
    pixels.assign(shared->words.begin(), shared->words.end());
    count_picture_bytes(static_cast<int64_t>(pixels.size() * sizeof(uint32_t)));
    shared.reset();
  }
  return pixels.data();
}

void count_picture_bytes(int64_t bytes) {
  held_picture_bytes += bytes;
  peak_picture_bytes = std::max(peak_picture_bytes, held_picture_bytes);
}

int64_t picture_memory_bytes() { return held_picture_bytes; }
int64_t picture_memory_peak() { return peak_picture_bytes; }
void reset_picture_memory_peak() { peak_picture_bytes = held_picture_bytes; }
PictureCounts picture_counts() { return {soft_images().size(), graphs().size()}; }

int DeleteGraph(int handle) {
  close_movie_of_graph(handle);
  const auto found = graphs().find(handle);
  if (found == graphs().end()) return -1;
  count_picture_bytes(-own_bytes(found->second));
  graphs().erase(found);
  return 0;
}

// Every graph goes but a playing movie's: the kit draws in software, so a
// screen-mode switch (which makes the graphs again) takes nothing from a
// movie, and the movie plays on. The kit's end closes the movies first.
int InitGraph() {
  clear_graphs(Movies::kept);
  return 0;
}

int DeleteSoftImage(int handle) { return soft_images().erase(handle) > 0 ? 0 : -1; }

int InitSoftImage() {
  soft_images().clear();
  return 0;
}

}  // namespace kit
