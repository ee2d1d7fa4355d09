// emaki-make compile over the sample scripts in tests/fixtures/scripts,
// which use every command word.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/opcodes.h"
#include "script/operand_layouts.h"
#include "script/params.h"
#include "support/game_builder_scripts.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
  return v;
}

struct ToolRun {
  int exit_code;
  std::string output;  // stdout and stderr
};

class CompileTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/emaki-compile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    // The copies are made clearly older than any record written now, since
    // file times are coarse.
    auto earlier = fs::file_time_type::clock::now() - std::chrono::seconds(10);
    for (const auto& entry : fs::directory_iterator(fs::path(EMAKI_SOURCE_DIR) / "tests/fixtures/scripts")) {
      fs::copy_file(entry.path(), folder / entry.path().filename());
      fs::last_write_time(folder / entry.path().filename(), earlier);
    }
  }
  void TearDown() override { fs::remove_all(folder); }

  // emaki-make compile over the folder with the options.
  ToolRun run(const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {"compile", folder.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const test_support::ProgramRun tool = test_support::run_emaki_make(arguments);
    return {tool.exit_code, tool.all_text()};
  }

  std::vector<uint8_t> code_of(const std::string& record_name) {
    std::vector<uint8_t> record = read_file(folder / record_name);
    EXPECT_GE(record.size(), 16u);
    uint32_t code_size = le(record, record::CODE_SIZE_AT, 4);
    EXPECT_EQ(le(record, record::BODY_SIZE_AT, 4) + 16, record.size());
    return std::vector<uint8_t>(record.begin() + 16, record.begin() + 16 + code_size);
  }

  fs::path folder;
};

TEST_F(CompileTool, CompilesTheSampleScripts) {
  ToolRun first = run();
  EXPECT_EQ(first.exit_code, 0) << first.output;
  EXPECT_NE(first.output.find("compiled 4, up to date 0, failed 0"), std::string::npos) << first.output;

  // The records' bytes are pinned by their checksums.
  const std::pair<const char*, uint32_t> pinned[] = {
      {"_START.CMP", 0x323B3541}, {"_DEF.CMP", 0x8D467AFD}, {"_SPRSET.CMP", 0xAAF9948E}, {"scene2.CMP", 0x0074FDDC}};
  for (auto [name, crc] : pinned) {
    std::vector<uint8_t> record = read_file(folder / name);
    EXPECT_EQ(crc32_update(record.data(), record.size(), 0), crc) << name;
    test_scripts::expect_records_match_layouts(code_of(name), name);
  }

  // The data script holds no code, only its lines.
  std::vector<uint8_t> sprset = read_file(folder / "_SPRSET.CMP");
  EXPECT_EQ(le(sprset, record::CODE_SIZE_AT, 4), 1u);
  EXPECT_EQ(le(sprset, record::STRING_COUNT_AT, 2), 5u);

  // Every command word of the table is in the sample.
  std::vector<uint8_t> start = code_of("_START.CMP");
  std::vector<bool> seen(256, false);
  for (size_t pos = 0; pos + 1 < start.size(); pos += INSTRUCTION_HEAD_SIZE + start[pos + INSTRUCTION_LENGTH_AT])
    seen[start[pos + INSTRUCTION_OPCODE_AT]] = true;
  for (const OperandLayout& row : operand_layout_table()) {
    bool has_word = row.opcode >= OP_BG && row.opcode != OP_SPRITE_RESET && row.opcode != OP_SPRITE_POINT;
    if (has_word) {
      EXPECT_TRUE(seen[row.opcode]) << row.name;
    }
  }
}

TEST_F(CompileTool, CompilesOnlyStaleScriptsUnlessForced) {
  ASSERT_EQ(run().exit_code, 0);
  ToolRun again = run();
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_NE(again.output.find("compiled 0, up to date 4, failed 0"), std::string::npos) << again.output;
  ToolRun forced = run({"--force"});
  EXPECT_NE(forced.output.find("compiled 4, up to date 0, failed 0"), std::string::npos) << forced.output;
}

TEST_F(CompileTool, ErrorsFailTheToolWithTheirLines) {
  write_file(folder / "bad.S", "ok\r\n");
  ASSERT_EQ(run().exit_code, 0);
  ASSERT_TRUE(fs::exists(folder / "bad.CMP"));
  // The record of the script's last clean compilation goes with the errors,
  // so that no later pack takes it for the script.
  write_file(folder / "bad.S", "ok\r\n@FOO\r\n!V1=E1000\r\n{\r\n");
  ToolRun result = run({"--force"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("BAD(2):(COMPILE) Syntax: FOO"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("BAD(3):(COMPILE) 変数範囲外 E1000"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("BAD(5):(COMPILE) ブロック { } がおかしい。@end"), std::string::npos) << result.output;
  EXPECT_FALSE(fs::exists(folder / "bad.CMP"));
  EXPECT_TRUE(fs::exists(folder / "_START.CMP"));  // the others are still compiled
}

TEST_F(CompileTool, RefusesTwoSourcesOfOneName) {
  write_file(folder / "_start.s", "other\r\n");
  ToolRun result = run();
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("more than one source has this name"), std::string::npos) << result.output;
  EXPECT_FALSE(fs::exists(folder / "_START.CMP"));
  EXPECT_FALSE(fs::exists(folder / "_start.CMP"));
}

TEST_F(CompileTool, TextFlowModeFromTheConfigurationOrTheOptions) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  write_file(folder / "t.S", "a\r\nb\r\n");
  std::string config(2048, '\0');
  config[524] = 1;  // text_flow_mode
  write_file(folder / "_config.kru", config);
  auto first_wait = [&] { return code_of("t.CMP").at(9); };  // the record after the text

  ASSERT_EQ(run().exit_code, 0);
  EXPECT_EQ(first_wait(), OP_NOP);
  ASSERT_EQ(run({"--force", "--text-flow-mode", "0"}).exit_code, 0);
  EXPECT_EQ(first_wait(), OP_PAGE_WAIT);
  ASSERT_EQ(run({"--force", "--config", "/nonexistent"}).exit_code, 0);
  EXPECT_EQ(first_wait(), OP_PAGE_WAIT);
}

TEST_F(CompileTool, RefusesBadArguments) {
  EXPECT_EQ(run({"--what"}).exit_code, 2);
  EXPECT_EQ(test_support::run_emaki_make({"compile", "/nonexistent/folder"}).exit_code, 1);
}

}  // namespace
