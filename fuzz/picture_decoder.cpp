// The compressed picture decoder: an entry decodes to a picture of exactly
// the size its header gives, or is refused; its fast and careful paths
// refuse the same entries and give the same bytes.
#include <vector>

#include "formats/picture_decoder.h"
#include "fuzz_support.h"
#include "kit/picture.h"
#include "shell/archives.h"
#include "shell/graphic_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  const std::optional<PictureHeader> header = parse_picture_header(data, size);
  if (header) {
    std::vector<uint8_t> fast(header->raw_size());
    std::vector<uint8_t> careful(header->raw_size());
    const bool fast_done = decode_picture_pixels(data, *header, fast.data(), DecodePath::Fast);
    FUZZ_CHECK(decode_picture_pixels(data, *header, careful.data(), DecodePath::Careful) == fast_done);
    FUZZ_CHECK(!fast_done || fast == careful);
  }
  const int image = decode_archive_image(data, size);
  if (image == -1) return 0;
  FUZZ_CHECK(header.has_value());
  int width = 0;
  int height = 0;
  FUZZ_CHECK(kit::GetSoftImageSize(image, &width, &height) == 0);
  FUZZ_CHECK(width == header->width && height == header->height);
  kit::DeleteSoftImage(image);
  return 0;
}
