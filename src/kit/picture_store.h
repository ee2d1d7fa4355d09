// The kit's own records behind soft-image and graph handles. Private to the
// kit's picture files: the engine reaches pictures only through picture.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/picture_file.h"

namespace kit {

// Handle numbers are shared by soft images and graphs and never reused, so a
// stale handle can never name a newer object; -1 once all are used.
int next_picture_handle();

enum class SoftImageFormat { ARGB8, XRGB8, PAL8 };

// The pixel words of a soft image, which the graphs made from a 32-bit image
// with alpha share with it. Counted in the picture memory while they live;
// never resized.
struct PixelWords {
  explicit PixelWords(size_t count);
  PixelWords(const PixelWords&) = delete;
  PixelWords& operator=(const PixelWords&) = delete;
  ~PixelWords();
  std::vector<uint32_t> words;
};

struct SoftImage {
  int width = 0;
  int height = 0;
  SoftImageFormat format = SoftImageFormat::ARGB8;
  // width * 4 bytes (width bytes for PAL8) a row, top-down, zero-filled;
  // held in words so 32-bit pixels can be read as words.
  std::shared_ptr<PixelWords> storage;
  std::array<uint32_t, 256> palette{};  // PAL8 only: BGRA words

  int bytes_per_pixel() const { return format == SoftImageFormat::PAL8 ? 1 : 4; }
  size_t pitch() const { return static_cast<size_t>(width) * bytes_per_pixel(); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(storage->words.data()); }
  const uint8_t* row(int y) const { return bytes() + pitch() * y; }
  // Before the pixels change, the graphs that share them get copies of their
  // own, so a graph keeps the picture it was made from and the image's
  // address stays the same.
  uint8_t* bytes_to_write();
  uint8_t* row_to_write(int y) { return bytes_to_write() + pitch() * y; }
};

// A rectangle copied from a source picture to a destination picture.
struct CopyRect {
  int64_t src_x = 0;
  int64_t src_y = 0;
  int64_t dst_x = 0;
  int64_t dst_y = 0;
  int64_t width = 0;
  int64_t height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};
// Cuts a copy to the parts that lie inside both pictures. Works in 64 bits,
// so positions and sizes anywhere in the int range cannot overflow.
CopyRect clip_copy(CopyRect copy, int src_width, int src_height, int dst_width, int dst_height);

SoftImage* find_soft_image(int handle);
int add_soft_image(SoftImage&& image);

// A run of visible pixels in one graph row: transparent gaps lie between
// runs. An opaque run holds only alpha 255 and is copied as it stands; any
// other run is blended pixel by pixel.
struct PixelRun {
  int32_t begin = 0;
  int32_t end = 0;
  bool opaque = false;
};

struct Graph {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;      // straight-alpha BGRA words, rows top-down; empty while shared
  std::shared_ptr<const PixelWords> shared;  // the soft image's words, when the graph shares them
  std::vector<uint8_t> rule_levels;  // rule graphs only: one level a pixel
  bool opaque = false;               // every pixel has alpha 255
  std::vector<PixelRun> runs;        // the visible runs of all rows in order
  std::vector<uint32_t> row_first_run;  // height + 1 entries into runs
  // Pixels after each row's width that belong to no row: room a movie's
  // converter may write into. Drawing never reads them.
  int row_slack = 0;

  size_t pitch() const { return static_cast<size_t>(width) + row_slack; }
  const uint32_t* words() const { return shared ? shared->words.data() : pixels.data(); }
  const uint32_t* row(int y) const { return words() + static_cast<size_t>(y) * pitch(); }
  bool is_rule_graph() const { return !rule_levels.empty(); }
  // The graph's own pixels to change, copied from the shared words first.
  uint32_t* pixels_to_write();
};

Graph* find_graph(int handle);
// The graph about to be drawn: a movie graph first shows the present frame.
const Graph* find_graph_to_draw(int handle);
// Stores a finished graph (its runs are worked out here) and returns its handle.
int add_graph(Graph&& graph);
// Works out the opaque flag and the visible runs again after the pixels changed.
void analyse_graph_pixels(Graph& graph);

// Picture memory: the bytes held by soft images' words (shared words count
// once) and graphs' own pixels and rule levels.
void count_picture_bytes(int64_t bytes);

}  // namespace kit
