// The kit's pictures: soft images in main memory, graphs held by the kit, and
// software drawing into the back buffer of the game's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Blend modes of SetDrawBlendMode.
constexpr int DX_BLENDMODE_NOBLEND = 0;
constexpr int DX_BLENDMODE_ALPHA = 1;
// Draw modes of SetDrawMode.
constexpr int DX_DRAWMODE_NEAREST = 0;
constexpr int DX_DRAWMODE_BILINEAR = 1;

// Soft images: straight-alpha BGRA rows top-down, pitch width * 4, zero-filled;
// PAL8 images one palette index a pixel, pitch = width.
int MakeARGB8ColorSoftImage(int width, int height);
int MakeXRGB8ColorSoftImage(int width, int height);
int MakePAL8ColorSoftImage(int width, int height);
int SetPaletteSoftImage(int handle, int index, int r, int g, int b, int a);
void* GetImageAddressSoftImage(int handle);
int GetSoftImageSize(int handle, int* width, int* height);
// 4 for a 32-bit soft image (ARGB8 or XRGB8), 1 for a PAL8 one, -1 for an
// invalid handle.
int GetSoftImageBytesPerPixel(int handle);
int FillSoftImage(int handle, int r, int g, int b, int a);
int BltSoftImage(int src_x, int src_y, int width, int height, int src_handle, int dest_x, int dest_y,
                 int dest_handle);
int DeleteSoftImage(int handle);
int InitSoftImage();

// Graphs.
int CreateGraphFromSoftImage(int soft_handle);
int CreateBlendGraphFromSoftImage(int soft_handle);
int MakeGraph(int width, int height);
int GetDrawScreenGraph(int x1, int y1, int x2, int y2, int graph_handle);
int LoadGraph(const char* path);  // picture files, and movies (kit/movie.h)
// Why the last LoadGraph gave -1 for a file that was there ("not an MPEG
// movie"); empty when it loaded or found no file. A damaged picture is also
// named on stderr with --debug; a movie, read from a temporary copy, is not:
// the engine names it by its entry.
const std::string& last_graph_load_problem();
int GetGraphSize(int handle, int* width, int* height);
int DeleteGraph(int handle);
int InitGraph();

// Picture memory: the bytes all soft images and graphs hold now (a graph that
// shares its soft image's pixels adds nothing), and the most they held since
// the peak was last reset.
int64_t picture_memory_bytes();
int64_t picture_memory_peak();
void reset_picture_memory_peak();
// How many soft images and graphs live now.
struct PictureCounts {
  size_t soft_images = 0;
  size_t graphs = 0;
  bool operator==(const PictureCounts&) const = default;
};
PictureCounts picture_counts();

// Drawing into the back buffer. Every draw clips.
int SetDrawBlendMode(int mode, int value);
int SetDrawMode(int mode);
int ClsDrawScreen();
int DrawGraph(int x, int y, int graph_handle, int use_alpha);
int DrawRectGraph(int dest_x, int dest_y, int src_x, int src_y, int width, int height, int graph_handle,
                  int use_alpha, int turn);
int DrawExtendGraph(int x1, int y1, int x2, int y2, int graph_handle, int use_alpha);
int DrawBlendGraph(int x, int y, int graph_handle, int use_alpha, int rule_graph_handle, int border,
                   int range);
int DrawBox(int x1, int y1, int x2, int y2, unsigned int color, int fill);
unsigned int GetColor(int r, int g, int b);

// Many graphs drawn as one layer, such as the glyphs of a text page.
struct GraphAt {
  int x = 0;
  int y = 0;
  int graph = -1;
  bool operator==(const GraphAt&) const = default;
};
// Where a batch drew and with which settings.
struct DrawBatchPlace {
  int use_alpha = 0;
  int opacity = -1;
  int screen_width = 0;
  int screen_height = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DrawBatchPlace&) const = default;
};
// What the last drawing of a batch of graphs did: the batch, its place, and
// the back buffer's pixels there before and after (kept once the same batch
// came twice in a row). Held by whoever draws the batch each frame.
struct DrawBatchMemo {
  std::vector<GraphAt> draws;
  DrawBatchPlace place;
  std::vector<uint32_t> before;
  std::vector<uint32_t> after;
};
// Draws the graphs in order, exactly as DrawGraph would one by one. When the
// same batch is drawn again over the same pixels, the pixels it left last
// time are copied back instead: drawing depends on nothing else, since
// graphs that share a soft image's pixels never change them.
int DrawGraphs(const std::vector<GraphAt>& draws, int use_alpha, DrawBatchMemo& memo);

// The back buffer, BGRA with alpha 255, of the size SetGraphMode chose.
// ScreenFlip presents it; after a flip the last composed frame stays
// readable for capture.
struct BackBuffer {
  int width = 0;
  int height = 0;
  uint32_t* pixels = nullptr;  // width * height pixels, 0xAARRGGBB in memory order B, G, R, A
};
BackBuffer back_buffer();
void resize_back_buffer(int width, int height);

}  // namespace kit
