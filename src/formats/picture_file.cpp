#include "formats/picture_file.h"

#include <png.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <array>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <new>

#include "base/little_endian.h"

namespace kit {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

bool allocate(DecodedPicture& picture, int64_t width, int64_t height, std::string& error) {
  if (!picture_size_allowed(width, height)) {
    error = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " refused";
    return false;
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  try {
    picture.pixels.assign(static_cast<size_t>(width * height), kOpaque);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  return true;
}

// ---- BMP: uncompressed 1, 4, 8, 16, 24 and 32 bits a pixel, rows either way
// up. Pictures come out opaque.

int32_t read_i32(const uint8_t* p) { return static_cast<int32_t>(read_le32(p)); }
// A palette entry or a 24-bit pixel: blue, green and red bytes, opaque.
uint32_t read_bgr(const uint8_t* p) { return kOpaque | static_cast<uint32_t>(read_le(p, 3)); }

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr size_t kFileHeaderSize = 14;

struct BmpLayout {
  int64_t width = 0;
  int64_t height = 0;
  bool top_down = false;
  uint32_t bits = 0;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  size_t palette_offset = 0;
  size_t palette_entry_size = 4;
  uint32_t pixel_offset = 0;
  uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};  // red, green, blue
};

// A colour mask is one run of set bits (or none): any other would give
// channel values past 255.
bool contiguous_mask(uint32_t mask) {
  if (mask == 0) return true;
  const uint32_t low = mask >> std::countr_zero(mask);
  return (low & (low + 1)) == 0;
}

bool read_bmp_layout(const std::vector<uint8_t>& file, BmpLayout& bmp, std::string& error) {
  const uint8_t* p = file.data();
  if (file.size() < kFileHeaderSize + 12) {
    error = "truncated BMP header";
    return false;
  }
  bmp.pixel_offset = read_le32(p + 10);
  const uint32_t header_size = read_le32(p + 14);
  if (header_size == 12) {  // the old core header: 16-bit sizes, 3-byte palette
    bmp.width = read_le16(p + 18);
    bmp.height = read_le16(p + 20);
    bmp.bits = read_le16(p + 24);
    bmp.palette_entry_size = 3;
  } else if (header_size >= 40 && file.size() >= kFileHeaderSize + 40) {
    bmp.width = read_i32(p + 18);
    bmp.height = read_i32(p + 22);
    bmp.bits = read_le16(p + 28);
    bmp.compression = read_le32(p + 30);
    bmp.colours_used = read_le32(p + 46);
  } else {
    error = "unknown BMP header";
    return false;
  }
  bmp.top_down = bmp.height < 0;
  if (bmp.top_down) bmp.height = -bmp.height;
  bmp.palette_offset = kFileHeaderSize + header_size;
  if (bmp.bits == 16 && bmp.compression == kBiRgb) {
    bmp.masks[0] = 0x7C00;
    bmp.masks[1] = 0x03E0;
    bmp.masks[2] = 0x001F;
  }
  if (bmp.compression == kBiBitfields && (bmp.bits == 16 || bmp.bits == 32)) {
    // The three masks follow the 40-byte header (or lie inside a longer one).
    if (file.size() < kFileHeaderSize + 52) {
      error = "truncated BMP colour masks";
      return false;
    }
    for (int i = 0; i < 3; ++i) {
      bmp.masks[i] = read_le32(p + kFileHeaderSize + 40 + 4 * i);
      if (!contiguous_mask(bmp.masks[i])) {
        error = "bad BMP colour masks";
        return false;
      }
    }
    if (header_size == 40) bmp.palette_offset += 12;
  } else if (bmp.compression != kBiRgb) {
    error = "compressed BMP not supported";
    return false;
  }
  const bool known_depth = bmp.bits == 1 || bmp.bits == 4 || bmp.bits == 8 || bmp.bits == 16 || bmp.bits == 24 ||
                           bmp.bits == 32;
  if (!known_depth) {
    error = "BMP depth of " + std::to_string(bmp.bits) + " bits not supported";
    return false;
  }
  return true;
}

// One channel picked out by a mask and widened to 0..255.
uint32_t masked_channel(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint64_t top = (uint64_t{1} << std::popcount(mask)) - 1;
  return static_cast<uint32_t>(uint64_t{(value & mask) >> shift} * 255 / top);
}

bool decode_bmp(const std::vector<uint8_t>& file, DecodedPicture& picture, std::string& error) {
  BmpLayout bmp;
  if (!read_bmp_layout(file, bmp, error)) return false;
  // The rows must lie inside the file before the picture is allocated, so a
  // few damaged header bytes never claim a large buffer. Within the allowed
  // sizes the row product cannot overflow.
  const uint64_t stride = (static_cast<uint64_t>(bmp.width) * bmp.bits + 31) / 32 * 4;
  if (picture_size_allowed(bmp.width, bmp.height) &&
      (bmp.pixel_offset > file.size() || stride * bmp.height > file.size() - bmp.pixel_offset)) {
    error = "truncated BMP pixels";
    return false;
  }
  if (!allocate(picture, bmp.width, bmp.height, error)) return false;
  std::array<uint32_t, 256> palette;
  palette.fill(kOpaque);  // indices past the palette's end read as black
  if (bmp.bits <= 8) {
    const uint32_t entries = bmp.colours_used ? bmp.colours_used : 1u << bmp.bits;
    if (entries > (1u << bmp.bits) || bmp.palette_offset + entries * bmp.palette_entry_size > file.size()) {
      error = "bad BMP palette";
      return false;
    }
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* entry = file.data() + bmp.palette_offset + i * bmp.palette_entry_size;
      palette[i] = read_bgr(entry);
    }
  }
  for (int64_t y = 0; y < bmp.height; ++y) {
    const int64_t stored_row = bmp.top_down ? y : bmp.height - 1 - y;
    const uint8_t* row = file.data() + bmp.pixel_offset + stored_row * stride;
    uint32_t* out = picture.pixels.data() + y * bmp.width;
    for (int64_t x = 0; x < bmp.width; ++x) {
      if (bmp.bits <= 8) {
        const int64_t bit = x * bmp.bits;
        const uint32_t index = (row[bit / 8] >> (8 - bmp.bits - bit % 8)) & ((1u << bmp.bits) - 1);
        out[x] = palette[index];
      } else if (bmp.bits == 24) {
        out[x] = read_bgr(row + x * 3);
      } else {
        const uint32_t value = bmp.bits == 16 ? read_le16(row + x * 2) : read_le32(row + x * 4);
        out[x] = kOpaque | masked_channel(value, bmp.masks[0]) << 16 | masked_channel(value, bmp.masks[1]) << 8 |
                 masked_channel(value, bmp.masks[2]);
      }
    }
  }
  return true;
}

// ---- PNG, through libpng's simplified reader: the header is read first,
// and the pixels are only made once the file's data can fill them.

// Deflate expands at most 1032 times; every row starts with a filter byte.
constexpr uint64_t kDeflateLargestExpansion = 1032;
constexpr size_t kPngDepthAt = 24;  // in the header chunk, which always comes first
constexpr size_t kPngColourTypeAt = 25;

bool png_data_can_fill(const std::vector<uint8_t>& file, const png_image& image) {
  const uint8_t colour_type = file[kPngColourTypeAt];
  const uint64_t channels = colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
  const uint64_t row_bytes = 1 + (uint64_t{image.width} * channels * file[kPngDepthAt] + 7) / 8;
  return uint64_t{image.height} * row_bytes <= kDeflateLargestExpansion * file.size();
}

bool decode_png(const std::vector<uint8_t>& file, DecodedPicture& picture, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    error = std::string("bad PNG: ") + image.message;
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  if (!png_data_can_fill(file, image)) {
    png_image_free(&image);
    error = "PNG data too short for its size";
    return false;
  }
  if (!allocate(picture, image.width, image.height, error)) {
    png_image_free(&image);
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    error = std::string("bad PNG: ") + image.message;
    return false;
  }
  return true;
}

// ---- JPEG, through libjpeg. Its errors jump back here; any warning (such
// as data ending early) also counts as a bad file.

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_failed(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void jpeg_warned(j_common_ptr info, int level) {
  if (level < 0) jpeg_failed(info);
}

// A progressive file may send its coefficients in many scans, each of which
// walks the blocks of its components again: a small file can so ask for
// minutes of work. Ordinary encoders write about ten scans, a tenth of a
// pass to a few passes over the picture's blocks each; more than 64 scans,
// or more block visits than 16 full passes, ends the decode as a bad file.
constexpr int kJpegScanLimit = 64;
constexpr int64_t kJpegFullPassBudget = 16;

struct JpegWork {
  jpeg_progress_mgr manager;
  int scans_seen = 0;
  int64_t blocks_visited = 0;
};

int64_t component_blocks(const jpeg_component_info& component) {
  return int64_t{component.width_in_blocks} * component.height_in_blocks;
}

[[noreturn]] void jpeg_refuse(j_common_ptr info, const char* reason) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  std::snprintf(errors->message, sizeof errors->message, "%s", reason);
  std::longjmp(errors->jump, 1);
}

// Called before each step of reading; counts each scan once as it starts.
void jpeg_check_work(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  auto* work = reinterpret_cast<JpegWork*>(info->progress);
  if (info->input_scan_number == work->scans_seen) return;
  work->scans_seen = info->input_scan_number;
  if (work->scans_seen > kJpegScanLimit) jpeg_refuse(common, "too many scans");
  int64_t full_pass = 0;
  for (int i = 0; i < info->num_components; ++i) full_pass += component_blocks(info->comp_info[i]);
  for (int i = 0; i < info->comps_in_scan; ++i) work->blocks_visited += component_blocks(*info->cur_comp_info[i]);
  if (work->blocks_visited > kJpegFullPassBudget * full_pass) jpeg_refuse(common, "too much work in its scans");
}

// Every unit of a scan (a block, or in an interleaved scan the blocks of a
// unit of all components) costs at least one bit of Huffman code, and a
// picture has at least as many blocks as units of the largest sampling: a
// file with fewer bits than that cannot fill its size.
bool jpeg_data_can_fill(const jpeg_decompress_struct& info, size_t file_size) {
  const auto units = [](uint64_t pixels, int sampling) {
    const uint64_t unit = uint64_t{DCTSIZE} * uint64_t(sampling > 0 ? sampling : 1);
    return (pixels + unit - 1) / unit;
  };
  return units(info.image_width, info.max_h_samp_factor) * units(info.image_height, info.max_v_samp_factor) <=
         uint64_t{8} * file_size;
}

// The reader's errors jump to the caller's setjmp, which comes between
// these two steps.
void catch_jpeg_errors(jpeg_decompress_struct& info, JpegErrors& errors) {
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpeg_failed;
  errors.manager.emit_message = jpeg_warned;
}

void read_jpeg_header(jpeg_decompress_struct& info, const std::vector<uint8_t>& file, JpegWork* work) {
  jpeg_create_decompress(&info);
  if (work) info.progress = &work->manager;
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
}

// Only trivially destructible objects live in this frame, so the jump back
// from an error skips no destructor.
bool decode_jpeg(const std::vector<uint8_t>& file, DecodedPicture& picture, std::string& error) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  catch_jpeg_errors(info, errors);
  JpegWork work{};
  work.manager.progress_monitor = jpeg_check_work;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    error = std::string("bad JPEG: ") + errors.message;
    return false;
  }
  read_jpeg_header(info, file, &work);
  info.out_color_space = JCS_EXT_BGRA;
  // The size is checked before jpeg_start_decompress, which allocates the
  // coefficients of a progressive picture.
  if (!jpeg_data_can_fill(info, file.size())) {
    jpeg_refuse(reinterpret_cast<j_common_ptr>(&info), "data too short for its size");
  }
  if (!allocate(picture, info.image_width, info.image_height, error)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.pixels.data() + size_t{info.output_scanline} * picture.width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool starts_with(const std::vector<uint8_t>& file, const char* magic, size_t length) {
  return file.size() >= length && std::memcmp(file.data(), magic, length) == 0;
}

}  // namespace

bool read_jpeg_size(const std::vector<uint8_t>& file, int64_t& width, int64_t& height) {
  if (!starts_with(file, "\xFF\xD8", 2)) return false;
  jpeg_decompress_struct info;
  JpegErrors errors;
  catch_jpeg_errors(info, errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  read_jpeg_header(info, file, nullptr);
  width = info.image_width;
  height = info.image_height;
  jpeg_destroy_decompress(&info);
  return true;
}

bool picture_size_allowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

bool decode_picture_file(const std::vector<uint8_t>& file, DecodedPicture& picture, std::string& error) {
  if (starts_with(file, "BM", 2)) return decode_bmp(file, picture, error);
  if (starts_with(file, "\x89PNG", 4)) return decode_png(file, picture, error);
  if (starts_with(file, "\xFF\xD8", 2)) return decode_jpeg(file, picture, error);
  error = "not a BMP, PNG or JPEG picture";
  return false;
}

}  // namespace kit
