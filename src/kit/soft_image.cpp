// Soft images: pictures in main memory that the engine reads and writes
// directly, and from which graphs are made.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "kit/picture.h"
#include "kit/picture_store.h"

namespace kit {

namespace {

// Rejects sizes that picture_size_allowed refuses. Otherwise it sizes the storage as pitch times
// height bytes, rounded up to whole 32-bit words, so 5 bytes take 2 words. It gives -1 when
// allocation fails and the handle from add_soft_image on success.
int make_soft_image(int width, int height, SoftImageFormat format) {
  if (!picture_size_allowed(width, height)) return -1;
  SoftImage image;
  image.width = width;
  image.height = height;
  image.format = format;
  const size_t byte_count = image.pitch() * static_cast<size_t>(height);
  try {
    image.storage = std::make_shared<PixelWords>((byte_count + 3) / 4);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return add_soft_image(std::move(image));
}

// Clamping keeps a channel outside 0..255 from spilling into its neighbour's byte: 300 becomes 255
// and -5 becomes 0.
uint32_t clamp_byte(int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); }

// Packs blue into the lowest byte and alpha into the highest, so r=1, g=2, b=3, a=4 gives
// 0x04010203.
uint32_t bgra_word(int r, int g, int b, int a) {
  return clamp_byte(b) | clamp_byte(g) << 8 | clamp_byte(r) << 16 | clamp_byte(a) << 24;
}

// Copies byte rows with memmove because source and destination may be one image whose rows
// overlap.
void copy_rows(const SoftImage& src, SoftImage& dst, const CopyRect& copy) {
  const size_t row_bytes = static_cast<size_t>(copy.width) * src.bytes_per_pixel();
  const size_t src_offset = static_cast<size_t>(copy.src_x) * src.bytes_per_pixel();
  const size_t dst_offset = static_cast<size_t>(copy.dst_x) * dst.bytes_per_pixel();
  // Within one image a copy downwards must start at the bottom so that no
  // row is overwritten before it was read.
  const bool bottom_up = &src == &dst && copy.dst_y > copy.src_y;
  for (int64_t i = 0; i < copy.height; ++i) {
    // For a height of 3 going bottom up, y runs 2, 1, 0.
    const int64_t y = bottom_up ? copy.height - 1 - i : i;
    std::memmove(dst.row_to_write(static_cast<int>(copy.dst_y + y)) + dst_offset,
                 src.row(static_cast<int>(copy.src_y + y)) + src_offset, row_bytes);
  }
}

// Each source byte is a palette index whose 4-byte word is written out, so the destination must
// have 4 bytes per pixel.
void copy_rows_through_palette(const SoftImage& src, SoftImage& dst, const CopyRect& copy) {
  for (int64_t y = 0; y < copy.height; ++y) {
    const uint8_t* from = src.row(static_cast<int>(copy.src_y + y)) + copy.src_x;
    uint8_t* to = dst.row_to_write(static_cast<int>(copy.dst_y + y)) + copy.dst_x * 4;
    for (int64_t x = 0; x < copy.width; ++x) std::memcpy(to + x * 4, &src.palette[from[x]], 4);
  }
}

}  // namespace

int MakeARGB8ColorSoftImage(int width, int height) {
  return make_soft_image(width, height, SoftImageFormat::ARGB8);
}

int MakeXRGB8ColorSoftImage(int width, int height) {
  return make_soft_image(width, height, SoftImageFormat::XRGB8);
}

int MakePAL8ColorSoftImage(int width, int height) { return make_soft_image(width, height, SoftImageFormat::PAL8); }

// Gives -1 for an unknown handle, a non-palette image, or an index outside 0..255; the colour is
// clamped and packed like any other.
int SetPaletteSoftImage(int handle, int index, int r, int g, int b, int a) {
  SoftImage* image = find_soft_image(handle);
  if (!image || image->format != SoftImageFormat::PAL8 || index < 0 || index > 255) return -1;
  image->palette[index] = bgra_word(r, g, b, a);
  return 0;
}

void* GetImageAddressSoftImage(int handle) {
  SoftImage* image = find_soft_image(handle);
  return image ? image->bytes_to_write() : nullptr;
}

// An unknown handle still writes 0 to each output that is not null, then gives -1.
int GetSoftImageSize(int handle, int* width, int* height) {
  const SoftImage* image = find_soft_image(handle);
  if (width) *width = image ? image->width : 0;
  if (height) *height = image ? image->height : 0;
  return image ? 0 : -1;
}

int GetSoftImageBytesPerPixel(int handle) {
  const SoftImage* image = find_soft_image(handle);
  return image ? image->bytes_per_pixel() : -1;
}

// Fills every storage word, including rounding past the last row. Palette images are refused
// because a word there is not one pixel.
int FillSoftImage(int handle, int r, int g, int b, int a) {
  SoftImage* image = find_soft_image(handle);
  if (!image || image->format == SoftImageFormat::PAL8) return -1;
  uint32_t* words = reinterpret_cast<uint32_t*>(image->bytes_to_write());
  std::fill(words, words + image->storage->words.size(), bgra_word(r, g, b, a));
  return 0;
}

// Copies a rectangle between soft images, cut to both images. Pixels are
// replaced, alpha bytes included; a palette image copied into a 32-bit one
// goes through its palette. A 32-bit image cannot be copied into a palette one.
int BltSoftImage(int src_x, int src_y, int width, int height, int src_handle, int dest_x, int dest_y,
                 int dest_handle) {
  const SoftImage* src = find_soft_image(src_handle);
  SoftImage* dst = find_soft_image(dest_handle);
  if (!src || !dst) return -1;
  // A palette source into a 32-bit destination differs in bytes per pixel (1 against 4) but is
  // allowed. Any other pair must match.
  const bool through_palette = src->format == SoftImageFormat::PAL8 && dst->format != SoftImageFormat::PAL8;
  if (src->bytes_per_pixel() != dst->bytes_per_pixel() && !through_palette) return -1;
  // clip_copy cuts the rectangle to both images. Nothing left to copy still counts as success.
  const CopyRect copy =
      clip_copy({src_x, src_y, dest_x, dest_y, width, height}, src->width, src->height, dst->width, dst->height);
  if (copy.empty()) return 0;
  if (through_palette) {
    copy_rows_through_palette(*src, *dst, copy);
  } else {
    copy_rows(*src, *dst, copy);
  }
  return 0;
}

}  // namespace kit
