#include "shell/graphic_loader.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "kit/picture.h"
#include "kit/picture_file.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "script/error_sink.h"
#include "shell/archives.h"
#include "shell/picture_decoder.h"

namespace {

using EntryDecoder = int (*)(const std::vector<uint8_t>& data);

int decode_compressed_entry(const std::vector<uint8_t>& data) { return decode_archive_image(data.data(), data.size()); }

int decode_entry(const ArchiveHit& hit, EntryDecoder decode) {
  const std::optional<std::vector<uint8_t>> data = read_archive_entry(hit);
  if (!data) return -1;
  const int image = decode(*data);
  if (image == -1)
    report_script_error(ERROR_SCRIPT,
                        "picture " + hit.archive->names[hit.index] + " in " + hit.archive->path + " is damaged");
  return image;
}

}  // namespace

int decode_jpeg_image(const std::vector<uint8_t>& data) {
  // The kit's picture decoder also reads BMP and PNG; the JPEG archive
  // holds JPEG data alone.
  if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return -1;
  kit::DecodedPicture picture;
  std::string reason;
  if (!kit::decode_picture_file(data, picture, reason)) return -1;
  const int image = kit::MakeARGB8ColorSoftImage(picture.width, picture.height);
  void* pixels = kit::GetImageAddressSoftImage(image);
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
  if (auto hit = find_in_archive(g_archives.jpeg, upper)) return decode_entry(*hit, decode_jpeg_image);
  if (auto hit = find_picture_entry(upper)) return decode_entry(*hit, decode_compressed_entry);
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
  constexpr uint32_t headers_size = 14 + 40;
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
  for (int y = 0; y < height; ++y)
    std::memcpy(&file[headers_size + size_t(height - 1 - y) * pitch], pixels + size_t(y) * pitch, pitch);
  return platform::write_file_atomically(*real_path, file.data(), file.size());
}
