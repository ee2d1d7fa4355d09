/*
 * Turns a picture name into a new 32-bit soft image, and writes a soft image out as a BMP file.
 * load_graphic upper-cases the name and looks it up first in the JPEG archive, then among the
 * compressed picture entries. decode_entry charges one piece of costly work, reads the entry, and
 * asks its format for the decoded size from the header. It refuses the picture when that size
 * would pass picture_memory_budget even after the cache drops unused pictures. The budget is
 * file-wide state that set_picture_memory_budget swaps, returning the one before.
 */
#include "shell/graphic_loader.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "kit/costly_work.h"
#include "kit/picture.h"
#include "formats/picture_file.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "present/picture_cache.h"
#include "script/error_sink.h"
#include "shell/archives.h"
#include "formats/picture_decoder.h"

namespace {

// Starts at PICTURE_MEMORY_BUDGET; room_for_picture and refuse_over_budget read it, so a swapped
// budget takes effect at the next load.
int64_t picture_memory_budget = PICTURE_MEMORY_BUDGET;

// How an entry decodes, and the bytes its picture will hold, read from its
// header before decoding (0 when the header cannot be read, and then the
// decoding fails too).
struct EntryFormat {
  int (*decode)(const std::vector<uint8_t>& data);
  int64_t (*decoded_bytes)(const std::vector<uint8_t>& data);
};

int decode_compressed_entry(const std::vector<uint8_t>& data) { return decode_archive_image(data.data(), data.size()); }

int64_t compressed_picture_bytes(const std::vector<uint8_t>& data) {
  const std::optional<PictureHeader> header = parse_picture_header(data.data(), data.size());
  return header ? static_cast<int64_t>(header->raw_size()) : 0;
}

// Computed in int64_t: a 2000 x 2000 JPEG gives 16,000,000 bytes, and far larger sizes cannot
// overflow.
int64_t jpeg_picture_bytes(const std::vector<uint8_t>& data) {
  int64_t width = 0, height = 0;
  return kit::read_jpeg_size(data, width, height) ? width * height * 4 : 0;
}

constexpr EntryFormat kJpegEntry = {decode_jpeg_image, jpeg_picture_bytes};
constexpr EntryFormat kCompressedEntry = {decode_compressed_entry, compressed_picture_bytes};

// Whether the pictures held now and the new bytes stay within the budget;
// when not, the picture cache first drops what was not used this frame.
bool room_for_picture(int64_t new_bytes) {
  // The lambda reads picture_memory_bytes anew on each call, so the second check sees the memory
  // the cache has just freed.
  const auto fits = [&] { return kit::picture_memory_bytes() + new_bytes <= picture_memory_budget; };
  if (fits()) return true;
  drop_unused_cached_pictures();
  return fits();
}

int refuse_over_budget(const std::string& picture) {
  report_script_error(ERROR_SCRIPT, picture + " is not loaded: pictures would hold more than the " +
                                        std::to_string(picture_memory_budget >> 20) + " MB they may");
  return -1;
}

int decode_entry(const ArchiveHit& hit, const EntryFormat& format) {
  // Charged before the read, so an entry that then fails still counts toward the turn's costly
  // work.
  kit::charge_costly_work();
  const std::optional<std::vector<uint8_t>> data = read_archive_entry(hit);
  // An entry that cannot be read returns -1 here without a content error of its own.
  if (!data) return -1;
  const std::string picture = "picture " + hit.archive->names[hit.index] + " in " + hit.archive->path;
  if (!room_for_picture(format.decoded_bytes(*data))) return refuse_over_budget(picture);
  const int image = format.decode(*data);
  if (image == -1) report_script_error(ERROR_SCRIPT, picture + " is damaged");
  return image;
}

}  // namespace

int64_t set_picture_memory_budget(int64_t bytes) { return std::exchange(picture_memory_budget, bytes); }

int decode_archive_image(const uint8_t* entry, size_t entry_size) {
  const std::optional<PictureHeader> header = parse_picture_header(entry, entry_size);
  if (!header) return -1;
  const int image = kit::MakeARGB8ColorSoftImage(header->width, header->height);
  if (image == -1) return -1;
  auto* pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(image));
  // The new image is deleted when its pixels cannot be filled, so the caller only ever owns an
  // image that was returned.
  if (pixels == nullptr || !decode_picture_pixels(entry, *header, pixels)) {
    kit::DeleteSoftImage(image);
    return -1;
  }
  return image;
}

int decode_jpeg_image(const std::vector<uint8_t>& data) {
  // The kit's picture decoder also reads BMP and PNG; the JPEG archive
  // holds JPEG data alone.
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return -1;
  kit::DecodedPicture picture;
  std::string reason;
  if (!kit::decode_picture_file(data, picture, reason)) return -1;
  const int image = kit::MakeARGB8ColorSoftImage(picture.width, picture.height);
  void* pixels = kit::GetImageAddressSoftImage(image);
  // Only an image that was created is deleted.
  if (pixels == nullptr) {
    if (image != -1) kit::DeleteSoftImage(image);
    return -1;
  }
  // JPEG has no alpha: the kit decodes it opaque, as the engine shows it.
  std::memcpy(pixels, picture.pixels.data(), picture.pixels.size() * sizeof picture.pixels[0]);
  return image;
}

int load_graphic(const std::string& name) {
  const std::string upper = platform::sjis_upper(name);
  // A name held by both archives is taken from the JPEG archive.
  if (auto hit = find_in_archive(g_archives.jpeg, upper)) return decode_entry(*hit, kJpegEntry);
  if (auto hit = find_picture_entry(upper)) return decode_entry(*hit, kCompressedEntry);
  return -1;
}

bool save_soft_image_bmp(const std::string& path, int image) {
  int width = 0;
  int height = 0;
  const auto* pixels = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(image));
  if (pixels == nullptr || kit::GetSoftImageSize(image, &width, &height) != 0 || width <= 0 || height <= 0)
    return false;
  const std::optional<std::string> real_path = platform::resolve_game_path_for_writing(path);
  if (!real_path) return false;
  // A 14-byte file header and a 40-byte info header, so the pixel data starts at byte 54.
  constexpr uint32_t headers_size = 14 + 40;
  // A 640 x 480 image gives 1,228,800 pixel bytes and a file of 1,228,854 bytes.
  const uint32_t pixel_bytes = uint32_t(width) * uint32_t(height) * 4;
  std::vector<uint8_t> file(headers_size + pixel_bytes, 0);
  uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  write_le32(h + 2, uint32_t(file.size()));
  write_le32(h + 10, headers_size);
  write_le32(h + 14, 40);
  write_le32(h + 18, uint32_t(width));
  write_le32(h + 22, uint32_t(height));  // positive: rows bottom-up
  write_le16(h + 26, 1);
  write_le16(h + 28, 32);
  write_le32(h + 34, pixel_bytes);
  const size_t pitch = size_t(width) * 4;
  // Image row y goes to file row height-1-y, because a positive height in the header means the
  // rows are stored bottom-up.
  for (int y = 0; y < height; ++y)
    std::memcpy(&file[headers_size + size_t(height - 1 - y) * pitch], pixels + size_t(y) * pitch, pitch);
  return platform::write_file_atomically(*real_path, file.data(), file.size());
}
