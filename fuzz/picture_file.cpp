// Picture files (BMP, PNG, JPEG): decoded in memory, then loaded as a graph
// through the kit's file layer. A decoded picture holds exactly its size's
// pixels; a refused one says why; a graph has the decoded size.
#include "formats/picture_file.h"
#include "fuzz_support.h"
#include "kit/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  const fuzz::Bytes file(data, data + size);
  kit::DecodedPicture picture;
  std::string error;
  const bool decoded = kit::decode_picture_file(file, picture, error);
  if (decoded) {
    FUZZ_CHECK(picture.width > 0 && picture.height > 0);
    FUZZ_CHECK(picture.pixels.size() == size_t(picture.width) * size_t(picture.height));
  } else {
    FUZZ_CHECK(!error.empty());
  }
  fuzz::write_file("picture.bmp", file);
  const int graph = kit::LoadGraph("picture.bmp");
  FUZZ_CHECK((graph != -1) == decoded);
  if (graph == -1) return 0;
  int width = 0;
  int height = 0;
  kit::GetGraphSize(graph, &width, &height);
  FUZZ_CHECK(width == picture.width && height == picture.height);
  kit::DeleteGraph(graph);
  return 0;
}
