// Archives written by `emaki-make pack` from the compiler's records and from
// PNG pictures, read back by the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "authoring/picture_encoder.h"
#include "kit/picture.h"
#include "platform/game_files.h"
#include "script/slot.h"
#include "shell/archives.h"
#include "shell/graphic_loader.h"
#include "shell/script_entry.h"
#include "support/demo_game.h"
#include "support/game_builder_archives.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;

class ArchivesToolTest : public test_support::ArchiveGameTest {
 protected:
  void SetUp() override {
    ArchiveGameTest::SetUp();
    allocate_script_slots();
  }

  int make(const std::vector<std::string>& arguments) { return test_support::run_emaki_make(arguments).exit_code; }

  void write_source(const std::string& folder, const std::string& name, int lines) {
    fs::create_directories(folder);
    std::ofstream out(folder + "/" + name + ".S");
    for (int i = 0; i < lines; ++i) out << "; line " << i << "\n";
    out << "@SLEEP 10\n";
  }
};

// Line bases run over the base archives and a patch starts beyond them all.
TEST_F(ArchivesToolTest, CompiledScriptsPackWithLineBases) {
  const std::string base = folder() + "/base";
  const std::string patch = folder() + "/patch";
  write_source(base, "_start", 9);
  write_source(base, "second", 19);
  write_source(patch, "fix", 4);
  const std::string script_archive = folder() + "/kr_scr.kru";
  const std::string graphic_archive = folder() + "/kr_gra.kru";
  const std::string second_script_archive = folder() + "/kr_scr2.kru";
  ASSERT_EQ(make({"compile", base, "--force"}), 0);
  ASSERT_EQ(make({"compile", patch, "--force"}), 0);
  ASSERT_EQ(make({"pack", "script", script_archive, base}), 0);
  ASSERT_EQ(make({"pack", "graphic", graphic_archive}), 0);
  ASSERT_EQ(make({"pack", "patch", folder() + "/kr_apnd1.kru", "--after", script_archive, patch}), 0);
  EXPECT_NE(make({"pack", "script", second_script_archive, graphic_archive}), 0) << "not a record";
  EXPECT_NE(make({"pack", "nonsense", folder() + "/x.kru"}), 0);
  EXPECT_NE(make({"pack", "script", second_script_archive, base, base}), 0) << "names twice";
  EXPECT_FALSE(fs::exists(second_script_archive));
  ASSERT_TRUE(mount_archives());

  // Ten and twenty source lines: the bases are running sums in directory order.
  ASSERT_EQ(g_archives.script[0].names, (std::vector<std::string>{"_START", "SECOND"}));
  EXPECT_EQ(g_archives.script[0].line_bases, (std::vector<int32_t>{0, 10}));
  ASSERT_EQ(g_archives.patch[1].names, std::vector<std::string>{"FIX"});
  EXPECT_EQ(g_archives.patch[1].line_bases, std::vector<int32_t>{30});
  for (const char* name : {"_start", "SECOND", "fix"}) {
    ASSERT_TRUE(load_script_record(name, 0)) << name;
    EXPECT_GT(g_script.slots[0].code_size, 0) << name;
  }
  EXPECT_EQ(g_script.LineBase, g_archives.patch[1].line_bases[0]);
}

// The engine finds only the first entry of a name, whatever its type, so a
// patch never holds two: the packer names both files and writes nothing.
TEST_F(ArchivesToolTest, APatchRefusesTwoEntriesOfOneName) {
  const std::string patch = folder() + "/patch";
  write_source(patch, "op", 1);
  ASSERT_EQ(make({"compile", patch, "--force"}), 0);
  std::ofstream(patch + "/Op.ogg") << "not really a voice";
  const std::string archive = folder() + "/kr_apnd1.kru";
  const test_support::ProgramRun run = test_support::run_emaki_make({"pack", "patch", archive, patch});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.error_lines.size(), 1u) << run.all_text();
  EXPECT_NE(run.error_lines[0].find(patch + "/op.CMP"), std::string::npos) << run.error_lines[0];
  EXPECT_NE(run.error_lines[0].find(patch + "/Op.ogg"), std::string::npos) << run.error_lines[0];
  EXPECT_FALSE(fs::exists(archive));
}

// The demo game, built by the tool at build time, mounts, its scripts load
// and every picture decodes to exactly its source pixels.
TEST_F(ArchivesToolTest, DemoGameMountsAndPicturesMatchTheirSources) {
  const std::string& game = DEMO_GAME;
  if (!fs::exists(game + "/kr_gra.kru")) GTEST_SKIP() << "no demo game built";
  platform::set_game_root(game);
  ASSERT_TRUE(mount_archives());
  EXPECT_TRUE(load_script_record("_start", 0));
  int pictures = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(std::string(EMAKI_SOURCE_DIR) + "/demo/pictures")) {
    if (file.path().extension() != ".png") continue;
    SCOPED_TRACE(file.path().string());
    authoring::PixelImage source;
    std::string error;
    ASSERT_TRUE(authoring::read_png_file(file.path().string(), source, error)) << error;
    const int image = load_graphic(file.path().stem().string());
    ASSERT_NE(image, -1);
    const auto* pixels = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(image));
    EXPECT_TRUE(std::equal(source.bgra.begin(), source.bgra.end(), pixels));
    kit::DeleteSoftImage(image);
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
}

}  // namespace
