// Every file of src/ and app/ includes only its own folder and the folders
// its layer may use: the layers below it. The four engine folders call each
// other freely; the authoring tool and its program stand beside the engine
// and never include it, so the tool links none of the engine's libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Folders = std::set<std::string>;

const Folders BELOW_KIT = {"base", "platform", "formats"};
const Folders ENGINE = {"base", "platform", "formats", "kit", "script/compiler", "shell", "script", "present", "screens"};
const Folders TOOL = {"base", "platform", "formats", "script/compiler", "authoring"};

// Folder (or program) -> the folders its files may include besides its own.
const std::map<std::string, Folders> ALLOWED_INCLUDES = {
    {"base", {}},
    {"platform", {"base"}},
    {"formats", {"base", "platform"}},
    {"kit", BELOW_KIT},
    {"script/compiler", BELOW_KIT},
    {"shell", ENGINE},
    {"script", ENGINE},
    {"present", ENGINE},
    {"screens", ENGINE},
    {"authoring", TOOL},
    {"app/emaki_main.cpp", ENGINE},
    {"app/emaki_make_main.cpp", TOOL},
};

// The folder of a path below root/src ("script/compiler" for
// "script/compiler/line_compiler.cpp"), or the program's path below root/app.
std::string unit_of(const fs::path& root, const fs::path& file) {
  const fs::path app = fs::relative(file, root / "app");
  if (!app.empty() && *app.begin() != "..") return "app/" + app.generic_string();
  return fs::relative(file, root / "src").parent_path().generic_string();
}

// The folder an include line names ("formats" for "formats/opcodes.h"); ""
// for a line that includes no file of ours.
std::string included_folder(const std::string& line) {
  const std::string prefix = "#include \"";
  if (line.rfind(prefix, 0) != 0) return "";
  const std::string path = line.substr(prefix.size(), line.find('"', prefix.size()) - prefix.size());
  return fs::path(path).parent_path().generic_string();
}

// Every include line of the file that its unit may not have.
std::vector<std::string> forbidden_includes(const fs::path& root, const fs::path& file) {
  const std::string unit = unit_of(root, file);
  const std::string name = fs::relative(file, root).generic_string();
  const auto allowed = ALLOWED_INCLUDES.find(unit);
  if (allowed == ALLOWED_INCLUDES.end()) return {name + ": in a folder the layering table does not know"};
  std::vector<std::string> found;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string folder = included_folder(line);
    if (!folder.empty() && folder != unit && !allowed->second.contains(folder))
      found.push_back(name + ": " + line);
  }
  return found;
}

// The forbidden include lines of every file of root/src and root/app.
std::vector<std::string> layering_faults(const fs::path& root) {
  std::vector<std::string> found;
  for (const char* top : {"src", "app"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      for (const std::string& line : forbidden_includes(root, entry.path())) found.push_back(line);
    }
  }
  return found;
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(Layering, EveryFileIncludesOnlyTheFoldersItsLayerMayUse) {
  EXPECT_EQ(layering_faults(EMAKI_SOURCE_DIR), std::vector<std::string>{});
}

TEST(Layering, ReportsAnIncludeFromAboveAndAFolderOutsideTheTable) {
  const fs::path root = fs::temp_directory_path() / "layering";
  write_file(root / "src/formats/reader.cpp", "#include \"formats/reader.h\"\n#include <cstdio>\n#include \"base/little_endian.h\"\n");
  write_file(root / "src/script/compiler/parse.cpp", "#include \"formats/opcodes.h\"\n#include \"script/slot.h\"\n");
  write_file(root / "src/shell/run.cpp", "#include \"script/compiler/compile_state.h\"\n#include \"kit/frame.h\"\n");
  write_file(root / "src/tools/extra.cpp", "");
  write_file(root / "app/emaki_make_main.cpp", "#include \"authoring/commands.h\"\n#include \"shell/entry.h\"\n");
  std::vector<std::string> faults = layering_faults(root);
  std::sort(faults.begin(), faults.end());
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "app/emaki_make_main.cpp: #include \"shell/entry.h\"",
                        "src/script/compiler/parse.cpp: #include \"script/slot.h\"",
                        "src/tools/extra.cpp: in a folder the layering table does not know",
                    }));
}

}  // namespace
