// The kit and the platform know no engine, and the platform knows no kit:
// each source file below them includes only its own folder, the base folder
// and libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> forbidden_includes(const std::string& folder, const std::vector<std::string>& above) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(fs::path(EMAKI_SOURCE_DIR) / "src" / folder)) {
    std::ifstream file(entry.path());
    std::string line;
    while (std::getline(file, line)) {
      for (const std::string& upper : above) {
        if (line.rfind("#include \"" + upper + "/", 0) == 0) found.push_back(entry.path().filename().string() + ": " + line);
      }
    }
  }
  return found;
}

TEST(Layering, KitAndPlatformIncludeNothingAboveThem) {
  const std::vector<std::string> engine = {"shell", "script", "present", "screens"};
  EXPECT_EQ(forbidden_includes("kit", engine), std::vector<std::string>{});
  std::vector<std::string> above_platform = engine;
  above_platform.push_back("kit");
  EXPECT_EQ(forbidden_includes("platform", above_platform), std::vector<std::string>{});
  EXPECT_EQ(forbidden_includes("base", {"shell", "script", "present", "screens", "kit", "platform"}),
            std::vector<std::string>{});
}

}  // namespace
