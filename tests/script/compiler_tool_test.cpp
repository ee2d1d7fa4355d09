// emaki-make compile over the sample scripts in tests/fixtures/scripts,
// which use every command word.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "formats/opcodes.h"
#include "script/operand_layouts.h"
#include "formats/params.h"
#include "support/game_builder_scripts.h"
#include "support/program_runner.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened reads as empty.
std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps "\r\n" as written, and an existing file is overwritten.
void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Little-endian unsigned value of the given number of bytes starting at 'at'; for example 0x10
// 0x00 0x00 0x00 gives 16. Reading past the end throws through vector::at.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
  return v;
}

struct ToolRun {
  int exit_code;
  std::string output;  // stdout and stderr
};

// Each test works in its own temporary folder, filled with copies of the fixture scripts and
// removed afterwards.
class CompileTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing X characters in place, so the pattern must be a writable
    // array; after the call it holds the created folder's name.
    char pattern[] = "/tmp/emaki-compile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    // The copies are made clearly older than any record written now, since
    // file times are coarse.
    auto earlier = fs::file_time_type::clock::now() - std::chrono::seconds(10);
    for (const auto& entry : fs::directory_iterator(fs::path(EMAKI_SOURCE_DIR) / "tests/fixtures/scripts")) {
      fs::copy_file(entry.path(), folder / entry.path().filename());
      // Without this, a record written in the same coarse time step as a source copy could look no
      // newer than it, and a script could be taken for stale or up to date wrongly.
      fs::last_write_time(folder / entry.path().filename(), earlier);
    }
  }
  void TearDown() override { fs::remove_all(folder); }

  // emaki-make compile over the folder with the options.
  ToolRun run(const std::vector<std::string>& options = {}) {
    // The folder always comes right after "compile", with any options after it.
    std::vector<std::string> arguments = {"compile", folder.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const test_support::ProgramRun tool = test_support::run_emaki_make(arguments);
    return {tool.exit_code, tool.all_text()};
  }

  // Returns the code bytes of a record: the 16-byte header is skipped, and the code size read from
  // the header gives the length.
  std::vector<uint8_t> code_of(const std::string& record_name) {
    std::vector<uint8_t> record = read_file(folder / record_name);
    EXPECT_GE(record.size(), 16u);
    uint32_t code_size = le(record, record::CODE_SIZE_AT, 4);
    // The body size in the header counts every byte after the 16-byte header, so it plus 16 is the
    // file size.
    EXPECT_EQ(le(record, record::BODY_SIZE_AT, 4) + 16, record.size());
    return std::vector<uint8_t>(record.begin() + 16, record.begin() + 16 + code_size);
  }

  fs::path folder;
};

TEST_F(CompileTool, CompilesTheSampleScripts) {
  ToolRun first = run();
  EXPECT_EQ(first.exit_code, 0) << first.output;
  // All four sample sources compile on the first run, since no record exists yet.
  EXPECT_NE(first.output.find("compiled 4, up to date 0, failed 0"), std::string::npos) << first.output;

  // The records' bytes are pinned by their checksums.
  const std::pair<const char*, uint32_t> pinned[] = {
      {"_START.CMP", 0x323B3541}, {"_DEF.CMP", 0x888D556B}, {"_SPRSET.CMP", 0xAAF9948E}, {"scene2.CMP", 0x0074FDDC}};
  for (auto [name, crc] : pinned) {
    std::vector<uint8_t> record = read_file(folder / name);
    // The checksum is taken over the whole record file, header included, starting from 0, so any
    // change of a single byte fails this check.
    EXPECT_EQ(crc32_update(record.data(), record.size(), 0), crc) << name;
    test_scripts::expect_records_match_layouts(code_of(name), name);
  }

  // The data script holds no code, only its lines.
  std::vector<uint8_t> sprset = read_file(folder / "_SPRSET.CMP");
  // A data script's code is a single byte; its lines go to the string table instead.
  EXPECT_EQ(le(sprset, record::CODE_SIZE_AT, 4), 1u);
  EXPECT_EQ(le(sprset, record::STRING_COUNT_AT, 2), 5u);

  // Every command word of the table is in the sample.
  std::vector<uint8_t> start = code_of("_START.CMP");
  std::vector<bool> seen(256, false);
  // Walks the code record by record, each taking its head size plus its own length byte; the pos +
  // 1 bound ends the walk when only one byte is left.
  for (size_t pos = 0; pos + 1 < start.size(); pos += INSTRUCTION_HEAD_SIZE + start[pos + INSTRUCTION_LENGTH_AT])
    seen[start[pos + INSTRUCTION_OPCODE_AT]] = true;
  for (const OperandLayout& row : operand_layout_table()) {
    // Opcodes from OP_BG up carry a command word, except the two sprite opcodes named here, which
    // are left out of the check.
    bool has_word = row.opcode >= OP_BG && row.opcode != OP_SPRITE_RESET && row.opcode != OP_SPRITE_POINT;
    if (has_word) {
      EXPECT_TRUE(seen[row.opcode]) << row.name;
    }
  }
}

TEST_F(CompileTool, CompilesOnlyStaleScriptsUnlessForced) {
  ASSERT_EQ(run().exit_code, 0);
  // The second run finds every record newer than its source and compiles nothing; --force compiles
  // all four again regardless of times.
  ToolRun again = run();
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_NE(again.output.find("compiled 0, up to date 4, failed 0"), std::string::npos) << again.output;
  ToolRun forced = run({"--force"});
  EXPECT_NE(forced.output.find("compiled 4, up to date 0, failed 0"), std::string::npos) << forced.output;
}

TEST_F(CompileTool, ErrorsFailTheToolWithTheirLines) {
  // A first clean compilation leaves a record for bad.S.
  write_file(folder / "bad.S", "ok\r\n");
  ASSERT_EQ(run().exit_code, 0);
  ASSERT_TRUE(fs::exists(folder / "bad.CMP"));
  // The record of the script's last clean compilation goes with the errors,
  // so that no later pack takes it for the script.
  write_file(folder / "bad.S", "ok\r\n@FOO\r\n!V1=E1000\r\n{\r\n");
  // The broken source is written now, in the same coarse time step as its record may have been, so
  // --force makes sure it is compiled again.
  ToolRun result = run({"--force"});
  EXPECT_EQ(result.exit_code, 1);
  // Each message has the form "file:line: error: text", with lines counted from 1; the last one is
  // reported at the line of the '{' that is left open.
  EXPECT_NE(result.output.find("bad.S:2: error: Syntax: FOO"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("bad.S:3: error: 変数範囲外 E1000"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("bad.S:4: error: ブロック { } がおかしい。{"), std::string::npos) << result.output;
  // The failed script loses its earlier record, while the other scripts keep theirs.
  EXPECT_FALSE(fs::exists(folder / "bad.CMP"));
  EXPECT_TRUE(fs::exists(folder / "_START.CMP"));  // the others are still compiled
}

TEST_F(CompileTool, RefusesTwoSourcesOfOneName) {
  // This name differs from the sample's _START source only in case, so both would write the same
  // record; the tool fails and writes the record of neither.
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
  // A configuration of 2048 zero bytes, with only the byte at offset 524 (the text flow mode) set
  // to 1.
  std::string config(2048, '\0');
  config[524] = 1;  // text_flow_mode
  write_file(folder / "_config.kru", config);
  // The text record takes bytes 0 to 5 (two line bytes, a length byte, the opcode and a two-byte
  // string index), and the next record's line and length take bytes 6 to 8, so byte 9 is the
  // opcode of the wait after "a".
  auto first_wait = [&] { return code_of("t.CMP").at(9); };  // the record after the text

  ASSERT_EQ(run().exit_code, 0);
  // Mode 1 from the configuration turns the inserted wait into OP_NOP.
  EXPECT_EQ(first_wait(), OP_NOP);
  // The command-line option wins over the configuration file.
  ASSERT_EQ(run({"--force", "--text-flow-mode", "0"}).exit_code, 0);
  EXPECT_EQ(first_wait(), OP_PAGE_WAIT);
  // A configuration file that cannot be read does not fail the tool; the mode falls back to 0,
  // which gives a page wait.
  ASSERT_EQ(run({"--force", "--config", "/nonexistent"}).exit_code, 0);
  EXPECT_EQ(first_wait(), OP_PAGE_WAIT);
}

TEST_F(CompileTool, RefusesBadArguments) {
  const ToolRun unknown = run({"--what"});
  // Exit code 2 marks a usage error: an unknown option, an option without its value, or an
  // encoding name the tool does not know.
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.output.find("unknown option '--what'"), std::string::npos) << unknown.output;
  const ToolRun no_value = run({"--text-flow-mode"});
  EXPECT_EQ(no_value.exit_code, 2);
  EXPECT_NE(no_value.output.find("option '--text-flow-mode' needs a value"), std::string::npos) << no_value.output;
  EXPECT_EQ(run({"--source-encoding", "latin-1"}).exit_code, 2);
  // A folder that is not there is a failure, not a usage error.
  EXPECT_EQ(test_support::run_emaki_make({"compile", "/nonexistent/folder"}).exit_code, 1);
  // So is a folder without sources (the game's source folder given in place
  // of its scripts/).
  fs::create_directory(folder / "empty");
  // A folder with no .S file fails with exit code 1 and a message naming the folder.
  const test_support::ProgramRun empty = test_support::run_emaki_make({"compile", (folder / "empty").string()});
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_NE(empty.all_text().find("no script sources (.S) in"), std::string::npos) << empty.all_text();
}

// The same script in UTF-8 (with and without a byte-order mark) and in
// Shift-JIS compiles to the same record: texts, speaker, voice and picture
// names included.
TEST_F(CompileTool, Utf8SourcesCompileAsTheirShiftJisTwins) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  // The script holds a voice name, a speaker, a story line and a picture name, all of them
  // non-ASCII.
  const std::string utf8 = "@CV 日本\r\n>花子\r\nこんにちは。\r\n@BG 桜\r\n";
  write_file(folder / "sjis.S", platform::utf8_to_cp932(utf8));
  write_file(folder / "plain.S", utf8);
  write_file(folder / "marked.S", "\xEF\xBB\xBF" + utf8);
  // A source file name that is itself non-ASCII gives the same record bytes.
  write_file(folder / "名前.S", utf8);
  ASSERT_EQ(run().exit_code, 0);
  const std::vector<uint8_t> twin = read_file(folder / "sjis.CMP");
  EXPECT_EQ(read_file(folder / "plain.CMP"), twin);
  EXPECT_EQ(read_file(folder / "marked.CMP"), twin) << "the mark is no part of the first line";
  EXPECT_EQ(read_file(folder / "名前.CMP"), twin);

  // Two half-width kana in Shift-JIS are also the UTF-8 of "±": detection
  // takes UTF-8, the option keeps the bytes.
  write_file(folder / "kana.S", "\xC2\xB1\r\n");
  ASSERT_EQ(run({"--force"}).exit_code, 0);
  const std::vector<uint8_t> detected = read_file(folder / "kana.CMP");
  ASSERT_EQ(run({"--force", "--source-encoding", "shift-jis"}).exit_code, 0);
  const std::vector<uint8_t> kept = read_file(folder / "kana.CMP");
  // Detection took the bytes as UTF-8 and stored the Shift-JIS form of '±'; with the shift-jis
  // option the original two bytes are kept.
  EXPECT_NE(std::string(detected.begin(), detected.end()).find("\x81\x7D"), std::string::npos);
  EXPECT_NE(std::string(kept.begin(), kept.end()).find("\xC2\xB1"), std::string::npos);
}

TEST_F(CompileTool, ACharacterWithoutAShiftJisFormIsAnErrorAtItsColumn) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  // The four bytes are the UTF-8 form of U+1F600, which has no Shift-JIS form, placed between two
  // characters that have one.
  write_file(folder / "u.S", "はい\r\nあ\xF0\x9F\x98\x80い\r\n");
  const ToolRun result = run();
  EXPECT_EQ(result.exit_code, 1);
  // Columns count characters, not bytes: 'あ' is column 1, so the unmappable character is column 2.
  EXPECT_NE(result.output.find("u.S:2:2: error: the character"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("U+1F600"), std::string::npos) << result.output;
  // Reported once: no half-width warning for a stand-in, no '?' in a message.
  EXPECT_EQ(result.output.find("u.S:2: "), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find('?'), std::string::npos) << result.output;
  EXPECT_FALSE(fs::exists(folder / "u.CMP"));

  // Shift-JIS read as UTF-8 because the option says so: its bytes are named.
  fs::remove(folder / "u.S");
  // 0x82 begins a two-byte Shift-JIS character, but in UTF-8 it is a continuation byte with no
  // lead, so forcing UTF-8 reports it at column 1.
  write_file(folder / "s.S", "ok\r\n\x82\xA0\r\n");
  const ToolRun forced = run({"--source-encoding", "utf-8"});
  EXPECT_EQ(forced.exit_code, 1);
  EXPECT_NE(forced.output.find("s.S:2:1: error: the byte 0x82 is not UTF-8"), std::string::npos) << forced.output;
}

// What compiles but will plainly misbehave is a warning; the record is
// still written.
TEST_F(CompileTool, WarnsWhereTheGameWillMisbehave) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  write_file(folder / "w.S",
             "@GO NOWHERE\r\n@JMP MISSING\r\n@SLEEP 1O0\r\nabc\r\n:HERE\r\n@GO HERE\r\n@CALL other:X\r\n"
             "@SLEEP 100\r\nあ[cv V1]い\r\n@SLEEP +500\r\n$0と$3、ようこそ。\r\n$4\r\n");
  write_file(folder / "other.S", ":X\r\n@END\r\n");
  const ToolRun result = run();
  // Warnings alone keep the exit code at 0, and the record is still written.
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_TRUE(fs::exists(folder / "w.CMP"));
  for (const char* expected : {"w.S:1: warning: @GO to a label this script does not have: NOWHERE",
                               "w.S:2: warning: a jump or call to a script that is not in the source folder: MISSING",
                               "w.S:3: warning: not a number: 1O0",
                               "w.S:4: warning: a half-width character is never drawn in a story line: abc",
                               "w.S:10: warning: not a number: +500",
                               "w.S:12: warning: a half-width character is never drawn in a story line: $4"})
    EXPECT_NE(result.output.find(expected), std::string::npos) << expected << "\n" << result.output;
  for (const char* quiet : {"w.S:6:", "w.S:7:", "w.S:8:", "w.S:9:", "w.S:11:"})
    EXPECT_EQ(result.output.find(quiet), std::string::npos) << quiet << "\n" << result.output;
}

// A number its operand cannot hold is cut to the operand's width and reads
// as another number: a warning names it and the range. Numbers at the edges
// are quiet.
TEST_F(CompileTool, WarnsOfNumbersOutsideTheirOperandsRange) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  struct Case {
    const char* line;
    const char* warning;  // "" when quiet
  };
  const Case cases[] = {
      {"@SLEEP 32767", ""},
      {"@SLEEP -32768", ""},
      {"@SLEEP 99999", "number out of range: 99999 (-32768 to 32767)"},
      {"@SLEEP 32768", "number out of range: 32768 (-32768 to 32767)"},
      {"@SLEEP -32769", "number out of range: -32769 (-32768 to 32767)"},
      {"@OBJ_MOV 0,40000,0,0,0", "number out of range: 40000 (-32768 to 32767)"},
      {"@SAVECTRL 255", ""},
      {"@SAVECTRL 0", ""},
      {"@SAVECTRL 256", "number out of range: 256 (0 to 255)"},
      {"@SAVECTRL -1", "number out of range: -1 (0 to 255)"},
      {"@OBJ_DEL -1", ""},
      {"@OBJ_DEL 256", "number out of range: 256 (sprites 0 to 31, or below 0 for all)"},
      {"@UPDATE 20000", ""},
      {"@UPDATE -1", "number out of range: -1 (0 and up)"},
  };
  std::string script;
  // One case per line, so case i is reported at line i + 1.
  for (const Case& c : cases) script += std::string(c.line) + "\r\n";
  write_file(folder / "r.S", script);
  const ToolRun result = run();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string at = "r.S:" + std::to_string(i + 1) + ": ";
    // An empty warning marks a case that must print nothing for its line.
    const std::string expected = cases[i].warning[0] ? at + "warning: " + cases[i].warning : "";
    const size_t found = result.output.find(at);
    // A quiet case must have no message at all for its line; for a warned case only the expected
    // text is required, and other messages for the same line are not ruled out.
    if (expected.empty())
      EXPECT_EQ(found, std::string::npos) << cases[i].line << "\n" << result.output;
    else
      EXPECT_NE(result.output.find(expected), std::string::npos) << cases[i].line << "\n" << result.output;
  }
}

// The common slips the compiler catches, one script each: "rN.S:LINE: KIND:
// MESSAGE", in line order; a script with no expected message prints none.
// "other.S" holds the label jumps may name.
TEST_F(CompileTool, NamesTheCommonSlipsAtTheirLines) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  write_file(folder / "other.S", ":THERE\r\n@END\r\n");
  struct Case {
    const char* script;
    std::vector<const char*> messages;  // each "LINE: KIND: MESSAGE", in the order printed
  };
  // 110 items break two limits at once, the 100 jump targets and the 20 items, so two errors are
  // expected for the header line.
  std::string many_items = "@SELECT\r\n{";
  for (int i = 0; i < 110; ++i) many_items += "\r\n<a";
  many_items += "\r\n}";
  const Case cases[] = {
      {"@JMP other:NOWHERE", {"1: warning: a jump or call to a label its script does not have: OTHER:NOWHERE"}},
      {"@CALL other:there\r\n@CHAIN other:THERE", {}},
      {"@CALL OTHER:NOWHERE", {"1: warning: a jump or call to a label its script does not have: OTHER:NOWHERE"}},
      {"@GO NOWHERE", {"1: warning: @GO to a label this script does not have: NOWHERE"}},
      {"@JMP MISSING", {"1: warning: a jump or call to a script that is not in the source folder: MISSING"}},
      {"@OBJ_SET 32,PIC,0,0", {"1: warning: number out of range: 32 (sprites 0 to 31)"}},
      {"@OBJ_MOV 40,100,0,0,0", {"1: warning: number out of range: 40 (sprites 0 to 31)"}},
      {"@OBJ 32,V1,V2", {"1: warning: number out of range: 32 (sprites 0 to 31)"}},
      {"@OBJ_DEL 32", {"1: warning: number out of range: 32 (sprites 0 to 31, or below 0 for all)"}},
      {"@OBJ_SET 31,PIC,0,0\r\n@OBJ_DEL -1\r\n@OBJ_DEL 255\r\n@DEL_CHAR -1\r\n@CHAR 14,HANA,0,0", {}},
      {"@CHAR 15,HANA,0,0", {"1: warning: number out of range: 15 (character slots 0 to 14)"}},
      {"@MOV_SPR 15,100,0,0", {"1: warning: number out of range: 15 (character slots 0 to 14)"}},
      {"@DEL_CHAR 15", {"1: warning: number out of range: 15 (character slots 0 to 14, or below 0 for all)"}},
      {"@SELOOP DING,8", {"1: warning: number out of range: 8 (looped-effect channels 0 to 7)"}},
      {"@LPSEFI DING,100,8\r\n@LPSEFO 100,9\r\n@SEOFF 7",
       {"1: warning: number out of range: 8 (looped-effect channels 0 to 7)",
        "2: warning: number out of range: 9 (looped-effect channels 0 to 7)"}},
      {"@SCROLL SKY,0,2\r\n@SCROLL SKY,3", {}},
      {"@SCROLL SKY,4,2", {"1: warning: number out of range: 4 (scroll directions 0 to 3)"}},
      {"@SCROLL SKY,-1", {"1: warning: number out of range: -1 (scroll directions 0 to 3)"}},
      {"<はい", {"1: warning: a choice item outside the { } of @SELECT, @SWITCH or @CLICKMAP: <はい"}},
      {"@SELECT\r\n{\r\n<はい\r\n{\r\n<いいえ\r\n}\r\n}",
       {"5: warning: a choice item outside the { } of @SELECT, @SWITCH or @CLICKMAP: <いいえ"}},
      {"@SWITCH\r\n<a\r\n!V1=1\r\n<b\r\n!V1=2",
       {"1: error: a choice header must be followed by a { line holding its items: @SWITCH",
        "2: warning: a choice item outside the { }", "4: warning: a choice item outside the { }"}},
      {"@select V1\r\n!V2=1\r\n{\r\n<a\r\n}",
       {"1: error: a choice header must be followed by a { line holding its items: @select V1",
        "4: warning: a choice item outside the { }"}},
      {"@SELECT\r\n\r\n  {\r\n<a\r\n}\r\n@CLICKMAP MAP\r\n{\r\n}", {}},
      {many_items.c_str(), {"1: error: 選択肢の飛び先が100を超えた @SELECT", "1: error: 選択肢が20を超えた"}},
      {"@IF V0=0\r\n{\r\n:AGAIN\r\n!V1=V1+1\r\n@IF V1<3 @GO AGAIN\r\n}",
       {"5: warning: @GO to a label inside a { } block: the jump leaves no block open, so the block's } stops the "
        "story: AGAIN"}},
      {"@GO again\r\n@LOOP\r\n{\r\n{\r\n:AGAIN\r\n}\r\n}",
       {"1: warning: @GO to a label inside a { } block"}},
      {":TOP\r\n@IF V1<3\r\n{\r\n!V1=V1+1\r\n@GO TOP\r\n}", {}},
      {"; the glossary\r\n#RULE_DIC\r\nMAX:1",
       {"2: warning: a #RULE header that is not the first line: the closing @END becomes a data line: #RULE_DIC"}},
      {"#RULE_SPR2\r\nA\r\n#RULE_BG2\r\nB", {}},
      {"!X1=2", {"1: error: not a variable: X1 (variables are V, B, F, E, D, R, S, L and G, and Q for a random number)"}},
      {"@SELECT X1\r\n{\r\n<はい\r\n}", {"1: error: not a variable: X1"}},
      {"!V1=", {"1: error: nothing after the last operator: V1="}},
      {"@IF V1= !V2=1", {"1: error: nothing after the last operator: V1="}},
      {"@IF V1==2 !V2=1", {"1: warning: '==' reads as '=' (one '=' compares): V1==2"}},
      {"@IF V1!=2\r\n{\r\n}", {"1: error: '!=' does not compare: '!' ends the condition (write <> for not equal)"}},
      {":HERE\r\n@ELSE\r\n{\r\n}", {"2: warning: an @ELSE that does not follow the } of an @IF block"}},
      {"{\r\n}\r\n@ELSE\r\n{\r\n}", {"3: warning: an @ELSE that does not follow the } of an @IF block"}},
      {"@LOOP V1<3\r\n{\r\n!V1=V1+1\r\n}\r\n@ELSE\r\n{\r\n}",
       {"5: warning: an @ELSE that does not follow the } of an @IF block"}},
      {"@IF V1=1 !V2=1\r\n@ELSE\r\n{\r\n}",
       {"2: warning: an @ELSE after a one-line @IF never runs its part: give the @IF a { } block"}},
      {"@IF V1=1\r\n{\r\n}\r\n;; a comment between\r\n\r\n@ELSE\r\n{\r\n}\r\n@ELSE\r\n{\r\n}", {}},
      // Errors and warnings of one file come in line order, each once, and the
      // engine's own texts are explained.
      {"@JMP MISSING\r\n:A\r\n:A\r\n}\r\n@SLEEP x",
       {"1: warning: a jump or call to a script that is not in the source folder: MISSING",
        "3: error: 重複定義 A -- a label defined twice: jumps go to the first",
        "4: error: ブロック { } がおかしい。} -- a } with no block open, or a { whose } is missing",
        "5: warning: not a number: X"}},
      {"!V10000=1", {"1: error: 変数範囲外 V10000 -- a variable number past its letter's range"}},
      {"!V1=Q1900", {"1: error: 変数範囲外 Q1900"}},
      {"!V1=Q1899+Q1", {}},
  };
  // Each case is its own source rN.S, ending with "\r\n", so that its messages can be told apart;
  // a single run compiles all of them.
  for (size_t i = 0; i < std::size(cases); ++i)
    write_file(folder / ("r" + std::to_string(i) + ".S"), std::string(cases[i].script) + "\r\n");
  const ToolRun result = run();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "r" + std::to_string(i) + ".S:";
    std::vector<std::string> printed;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find(name);
      // The name counts only at the start of a line or right after a '/', so it must be a whole
      // file name and not the tail of a longer one.
      if (at != std::string::npos && (at == 0 || line[at - 1] == '/')) printed.push_back(line.substr(at + name.size()));
    }
    // The number of messages must match exactly, but each message only has to begin with the
    // expected text, so long messages can be given in part.
    ASSERT_EQ(printed.size(), cases[i].messages.size()) << cases[i].script << "\n" << result.output;
    for (size_t m = 0; m < printed.size(); ++m)
      EXPECT_TRUE(printed[m].starts_with(cases[i].messages[m])) << cases[i].script << "\n" << printed[m];
  }
}

// "_DEF" holds the definitions of every script: they are not applied to
// themselves nor read as a story, and a line that defines nothing though it
// looks meant to is named. Its record is still written, for the archive.
TEST_F(CompileTool, DefinitionsAreCheckedAsDefinitionsNotAsAStory) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  write_file(folder / "_DEF.S",
             "; global macros\r\n"
             "#HERO\tハナ\r\n"
             "#HERO\tミナ\r\n"
             "#PIC bg01\r\n"
             "@BG ROOM\r\n"
             "  #IND\tx\r\n"
             "# a comment\r\n"
             "#GOEND\t@JMP MISSING\r\n"
             "#\tnothing\r\n");
  // The story uses one definition as the speaker and one as a whole line.
  write_file(folder / "story.S", ">#HERO\r\nこんにちは。\r\n#GOEND\r\n");
  const ToolRun result = run();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  std::vector<std::string> printed;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);)
    if (line.find("_DEF.S:") != std::string::npos) printed.push_back(line.substr(line.find("_DEF.S:")));
  const std::vector<std::string> expected = {
      "_DEF.S:3: warning: a name defined twice: #HERO",
      "_DEF.S:4: warning: a definition without a tab between its name and its value: #PIC bg01",
      "_DEF.S:5: warning: _DEF holds only definitions and comments; this line is never used: @BG ROOM",
      "_DEF.S:6: warning: a definition must begin its line with '#'; this one is never read:   #IND\tx",
      "_DEF.S:9: warning: a definition without a name: #\tnothing",
  };
  EXPECT_EQ(printed, expected) << result.output;
  // The jump a definition holds is reported where it is used, once.
  const std::string missing = "a jump or call to a script that is not in the source folder: MISSING";
  EXPECT_NE(result.output.find("story.S:3: warning: " + missing), std::string::npos) << result.output;
  // The first and last positions are the same, so the jump's warning is printed once, only for
  // story.S, where the definition is used.
  EXPECT_EQ(result.output.find(missing), result.output.rfind(missing)) << result.output;
  EXPECT_TRUE(fs::exists(folder / "_DEF.CMP"));
  const std::vector<uint8_t> story = read_file(folder / "story.CMP");
  // The story's record holds the first definition of #HERO; the later one, which was warned as a
  // duplicate, is not used.
  EXPECT_NE(std::string(story.begin(), story.end()).find(platform::utf8_to_cp932("ハナ")), std::string::npos);
}

}  // namespace
