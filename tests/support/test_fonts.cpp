#include "support/test_fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>

#include "platform/installed_fonts.h"

namespace test_support {

bool use_test_fonts() {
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

}  // namespace test_support
