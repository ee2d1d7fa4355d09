/*
 * Prepares font state for rendering tests: fontconfig is pointed once at the tests' own
 * configuration file, and the glyph atlas in the shared start-up state is sized and zeroed without
 * rendering any glyph.
 */
#include "support/test_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>

#include "platform/installed_fonts.h"
#include "shell/startup.h"

namespace test_support {

bool use_test_fonts() {
  // A function-local static, so the setup runs once per process and later calls return the first
  // result.
  static const bool installed = [] {
    const std::string file = std::string(EMAKI_SOURCE_DIR) + "/tests/support/test_fonts.conf";
    setenv("FONTCONFIG_FILE", file.c_str(), 1);
    FcInitReinitialize();
    for (const std::string& family : platform::installed_font_families()) {
      if (family == "IPAGothic") return true;
    }
    return false;
  }();
  return installed;
}

void size_empty_glyph_atlas(int font_size) {
  GlyphAtlas& atlas = g_startup.atlas;
  atlas.cell_width = font_size + 12;
  atlas.cell_height = font_size + 20;
  // The stride counts two per cell pixel: size 16 gives 28 x 36 x 2 = 2016.
  atlas.stride = atlas.cell_width * atlas.cell_height * 2;
  atlas.cells.assign(size_t(atlas.stride) * GLYPH_ATLAS_CELLS, 0);
}

}  // namespace test_support
