#include "present/soft_image_helpers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "base/little_endian.h"
#include "kit/picture.h"
#include "script/error_sink.h"
#include "present/transitions.h"

namespace {

struct ImageView {
  uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;

  uint8_t* at(int x, int y) const { return pixels + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

// The image's pixels, or nullopt for an invalid handle or an image without
// size. A palette image is refused as a content error: its pixels are one
// byte each.
std::optional<ImageView> view_of(int handle) {
  if (handle == -1) return std::nullopt;
  ImageView view;
  if (kit::GetSoftImageSize(handle, &view.width, &view.height) != 0 || view.width <= 0 || view.height <= 0)
    return std::nullopt;
  if (kit::GetSoftImageBytesPerPixel(handle) != 4) {
    report_script_error(ERROR_SCRIPT, "soft image " + std::to_string(handle) + " is not a 32-bit picture");
    return std::nullopt;
  }
  view.pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(handle));
  if (view.pixels == nullptr) return std::nullopt;
  return view;
}

// A rectangle of the source placed on the destination, cut to both images.
struct Placement {
  int dest_x, dest_y, source_x, source_y, width, height;
};

// Cuts one axis; 64-bit so that far-off positions cannot overflow.
bool clip_axis(int& dest, int& source, int& length, int source_limit, int dest_limit) {
  long long d = dest, s = source, n = length;
  if (s < 0) {
    n += s;
    d -= s;
    s = 0;
  }
  if (d < 0) {
    n += d;
    s -= d;
    d = 0;
  }
  n = std::min({n, source_limit - s, dest_limit - d});
  if (n <= 0) return false;
  dest = int(d);
  source = int(s);
  length = int(n);
  return true;
}

std::optional<Placement> clip(Placement p, const ImageView& source, const ImageView& dest) {
  if (!clip_axis(p.dest_x, p.source_x, p.width, source.width, dest.width) ||
      !clip_axis(p.dest_y, p.source_y, p.height, source.height, dest.height))
    return std::nullopt;
  return p;
}

void blend_row(uint8_t* d, const uint8_t* s, int pixels) {
  for (int i = 0; i < pixels; ++i, d += 4, s += 4) {
    const int a = s[3];
    for (int c = 0; c < 3; ++c) d[c] = uint8_t(((255 - a) * d[c] + s[c] * a) >> 8);
  }
}

void write_span(const ImageView& image, int x1, int x2, int y, uint32_t pixel) {
  uint8_t bytes[4];
  write_le32(bytes, pixel);
  for (int x = x1; x < x2; ++x) std::memcpy(image.at(x, y), bytes, 4);
}

// Orders the corners and clamps them to an image of that size.
void order_and_clamp(int width, int height, int& x1, int& y1, int& x2, int& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::clamp(x1, 0, width);
  x2 = std::clamp(x2, 0, width);
  y1 = std::clamp(y1, 0, height);
  y2 = std::clamp(y2, 0, height);
}

// The rule mask's bytes. The mask is made at the game's size; its own size
// is what bounds the writes, so a mask of another size is never overrun.
struct MaskView {
  uint8_t* bytes = nullptr;
  int width = 0;
  int height = 0;

  void fill(int x1, int y1, int x2, int y2, uint8_t value) const {
    order_and_clamp(width, height, x1, y1, x2, y2);
    for (int y = y1; y < y2; ++y) std::memset(bytes + size_t(y) * size_t(width) + size_t(x1), value, size_t(x2 - x1));
  }
};

std::optional<MaskView> rule_mask_view() {
  const int mask = g_transition.mask_image;
  MaskView view;
  if (mask == -1 || kit::GetSoftImageSize(mask, &view.width, &view.height) != 0) return std::nullopt;
  view.bytes = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(mask));
  if (view.bytes == nullptr || view.width <= 0 || view.height <= 0) return std::nullopt;
  return view;
}

}  // namespace

int duplicate_soft_image(int source) {
  int width = 0;
  int height = 0;
  if (kit::GetSoftImageSize(source, &width, &height) != 0) return -1;
  const int copy = kit::MakeXRGB8ColorSoftImage(width, height);
  blit_soft_image(copy, 0, 0, source);
  return copy;
}

// Copies go through the kit, which cuts them to both images and takes a
// palette source through its palette.
void blit_soft_image(int dest, int x, int y, int source) {
  int width = 0;
  int height = 0;
  if (kit::GetSoftImageSize(source, &width, &height) == 0) kit::BltSoftImage(0, 0, width, height, source, x, y, dest);
}

void blit_soft_image_rect(int dest, int dest_x, int dest_y, int source, int source_x, int source_y, int width,
                          int height) {
  kit::BltSoftImage(source_x, source_y, width, height, source, dest_x, dest_y, dest);
}

void alpha_blend_soft_image(int dest, int x, int y, int source) { blend_soft_image_clipped(dest, x, y, source); }

bool blend_soft_image_clipped(int dest, int x, int y, int source) {
  const std::optional<ImageView> d = view_of(dest);
  const std::optional<ImageView> s = view_of(source);
  if (!d || !s) return true;
  const std::optional<Placement> p = clip({x, y, 0, 0, s->width, s->height}, *s, *d);
  if (!p) return false;
  for (int row = 0; row < p->height; ++row)
    blend_row(d->at(p->dest_x, p->dest_y + row), s->at(p->source_x, p->source_y + row), p->width);
  return false;
}

void fill_soft_image_rect(int image, int x1, int y1, int x2, int y2, uint32_t pixel) {
  const std::optional<ImageView> view = view_of(image);
  if (!view) return;
  order_and_clamp(view->width, view->height, x1, y1, x2, y2);
  for (int y = y1; y < y2; ++y) write_span(*view, x1, x2, y, pixel);
}

void draw_soft_image_frame(int image, int x1, int y1, int x2, int y2, uint32_t pixel) {
  const std::optional<ImageView> view = view_of(image);
  if (!view) return;
  order_and_clamp(view->width, view->height, x1, y1, x2, y2);
  if (x1 >= x2 || y1 >= y2) return;  // nothing of the rectangle lies inside
  for (int y = y1 + 1; y < y2 - 1; ++y) {
    write_span(*view, x1, x1 + 1, y, pixel);
    write_span(*view, x2 - 1, x2, y, pixel);
  }
  write_span(*view, x1, x2, y1, pixel);
  write_span(*view, x1, x2, y2 - 1, pixel);
}

void fill_rule_mask_rect(int x1, int y1, int x2, int y2, uint8_t value) {
  if (const std::optional<MaskView> mask = rule_mask_view()) mask->fill(x1, y1, x2, y2, value);
}

void draw_rule_mask_line(int x1, int y1, int x2, int y2, uint8_t value) {
  const std::optional<MaskView> mask = rule_mask_view();
  if (!mask) return;
  if (y1 == y2) {
    if (y1 >= 0 && y1 < mask->height) mask->fill(x1, y1, x2, y1 + 1, value);
  } else if (x1 == x2) {
    if (x1 >= 0 && x1 < mask->width) mask->fill(x1, y1, x1 + 1, y2, value);
  }
}
