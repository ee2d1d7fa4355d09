/*
 * Builds single-colour JPEG files in memory with libjpeg's compressor. The three public functions
 * all go through encode, which differs only by colour space and by an optional progressive scan
 * script that scan_script turns into libjpeg's jpeg_scan_info records.
 */
#include "support/jpeg_writer.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace test_support {

namespace {

std::vector<jpeg_scan_info> scan_script(const std::vector<JpegScan>& scans) {
  std::vector<jpeg_scan_info> script;
  for (const JpegScan& scan : scans) {
    jpeg_scan_info info{};
    info.comps_in_scan = static_cast<int>(scan.components.size());
    // libjpeg's component_index holds at most four entries, so a scan must list no more than four
    // components.
    for (size_t i = 0; i < scan.components.size(); ++i) info.component_index[i] = scan.components[i];
    info.Ss = scan.first;
    info.Se = scan.last;
    info.Ah = scan.high_bit;
    info.Al = scan.low_bit;
    script.push_back(info);
  }
  return script;
}

// No scans: a baseline JPEG. A CMYK one holds the colour's complements and
// no black.
std::vector<uint8_t> encode(int width, int height, uint8_t red, uint8_t green, uint8_t blue,
                            const std::vector<JpegScan>& scans, bool cmyk = false) {
  const int components = cmyk ? 4 : 3;
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // Set after jpeg_set_defaults, which clears scan_info; libjpeg keeps only the pointer, and the
  // script vector lives until encode returns.
  const std::vector<jpeg_scan_info> script = scan_script(scans);
  if (!script.empty()) {
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&info, TRUE);
  // One row serves every scanline because the picture is a single colour; a width of 4 in RGB
  // gives 12 bytes.
  std::vector<uint8_t> row(size_t(width) * components);
  for (size_t x = 0; x < size_t(width); ++x) {
    uint8_t* pixel = &row[x * components];
    // CMYK samples are complements: red 200 is stored as 55.
    pixel[0] = cmyk ? 255 - red : red;
    pixel[1] = cmyk ? 255 - green : green;
    pixel[2] = cmyk ? 255 - blue : blue;
    if (cmyk) pixel[3] = 0;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // jpeg_mem_dest allocated the buffer with malloc, so it is copied into the vector and released
  // with std::free.
  std::vector<uint8_t> jpeg(buffer, buffer + size);
  std::free(buffer);
  return jpeg;
}

}  // namespace

std::vector<uint8_t> encode_test_jpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  return encode(width, height, red, green, blue, {});
}

std::vector<uint8_t> encode_cmyk_test_jpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  return encode(width, height, red, green, blue, {}, true);
}

std::vector<uint8_t> encode_progressive_test_jpeg(int width, int height, uint8_t red, uint8_t green, uint8_t blue,
                                                  const std::vector<JpegScan>& scans) {
  return encode(width, height, red, green, blue, scans);
}

}  // namespace test_support
