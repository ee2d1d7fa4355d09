// The glyph cache file: read whole when its header matches the font asked
// for and its cells are all there, otherwise the atlas is built anew (the
// build is replaced by a counter here). The first byte picks the font size.
#include "fuzz_support.h"
#include "shell/config.h"
#include "shell/font_setup.h"
#include "shell/startup.h"

namespace {

int g_atlas_builds = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fuzz::InputScope scope;
  g_atlas_builds = 0;
  g_startup_hooks.installed_font_families = [] { return std::vector<std::string>{}; };
  g_startup_hooks.build_font_atlas = [] { ++g_atlas_builds; };
  g_config.font_kind = data[0] & 1;
  g_config.text_font_size = 8 + data[0] / 2;
  fuzz::write_file(GLYPH_CACHE_FILE, data + 1, size - 1);
  set_up_text_font();
  const GlyphAtlas& atlas = g_startup.atlas;
  if (g_atlas_builds == 0) {
    FUZZ_CHECK(atlas.stride == atlas.cell_width * atlas.cell_height * 2);
    FUZZ_CHECK(atlas.cells.size() == size_t(atlas.stride) * GLYPH_ATLAS_CELLS);
    FUZZ_CHECK(size - 1 >= GLYPH_CACHE_HEADER_SIZE + atlas.cells.size());
  } else {
    FUZZ_CHECK(g_atlas_builds == 1);
    FUZZ_CHECK(atlas.cells.empty());
  }
  return 0;
}
