#include "shell/graphic_loader.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "kit/picture.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "script/error_sink.h"
#include "shell/archives.h"
#include "shell/picture_decoder.h"

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: jump back to the decode with the error noted.
struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void jpeg_error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1); }
void jpeg_silent_message(j_common_ptr) {}

// Ends a decode that failed: frees the decoder and the half-made image.
int abandon_jpeg(jpeg_decompress_struct& info, int image) {
  jpeg_destroy_decompress(&info);
  if (image != -1) kit::DeleteSoftImage(image);
  return -1;
}

void set_opaque(uint8_t* pixels, size_t pixel_count) {
  for (size_t i = 0; i < pixel_count; ++i) pixels[i * 4 + 3] = 255;
}

using EntryDecoder = int (*)(const uint8_t* data, size_t size);

int decode_entry(const ArchiveHit& hit, EntryDecoder decode) {
  const std::optional<std::vector<uint8_t>> data = read_archive_entry(hit);
  if (!data) return -1;
  const int image = decode(data->data(), data->size());
  if (image == -1)
    report_script_error(ERROR_SCRIPT,
                        "picture " + hit.archive->names[hit.index] + " in " + hit.archive->path + " is damaged");
  return image;
}

}  // namespace

int decode_jpeg_image(const uint8_t* data, size_t size) {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpeg_error_exit;
  errors.base.output_message = jpeg_silent_message;
  volatile int image = -1;
  if (setjmp(errors.jump) != 0) return abandon_jpeg(info, image);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  const size_t pixel_count = size_t(info.output_width) * info.output_height;
  if (pixel_count * 4 > PICTURE_MAX_RAW_SIZE) return abandon_jpeg(info, image);
  image = kit::MakeARGB8ColorSoftImage(int(info.output_width), int(info.output_height));
  auto* pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(image));
  if (pixels == nullptr) return abandon_jpeg(info, image);
  const size_t pitch = size_t(info.output_width) * 4;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + pitch * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  set_opaque(pixels, pixel_count);
  return image;
}

int load_graphic(const std::string& name) {
  const std::string upper = platform::sjis_upper(name);
  if (auto hit = find_in_archive(g_archives.jpeg, upper)) return decode_entry(*hit, decode_jpeg_image);
  if (auto hit = find_picture_entry(upper)) return decode_entry(*hit, decode_archive_image);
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
