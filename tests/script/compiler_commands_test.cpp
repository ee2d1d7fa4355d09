/*
 * Pins the byte output of the command compiler. Each row of command_cases is compiled alone, and
 * its first record, as hex text of opcode and operands, must match the row and fit the opcode's
 * operand layout. Another test requires a row for every word of CommandWordTable, whose last entry
 * must be "EOC". The remaining tests cover operand text in the string pool, one-line @IF, the
 * exact error texts and the boundaries of time_code.
 */
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "compiled_code.h"
#include "script/compiler/command_compiler.h"
#include "script/operand_layouts.h"
#include "shell/state.h"
#include "support/game_builder_scripts.h"

namespace {

using compiled_code::record_texts;
using test_scripts::compile_script_text;
using test_scripts::CompiledScript;

// record leaves out the three-byte record head, so it starts at the opcode, as record_texts gives
// it.
struct CommandCase {
  const char* line;
  const char* record;  // opcode and operands
};

// One row (or more) per command word, in the word table's order.
const CommandCase command_cases[] = {
    {"@BG bg01,500", "10 84 00 00"},
    {"@BG bg01", "10 01 00 00"},
    {"@BG bg01,128", "10 80 00 00"},
    {"@BG bg01,30000", "10 FF 00 00"},
    {"@GRA a,0", "10 00 00 00"},
    {"@BGKEEP a,4", "11 04 00 00"},
    {"@SPR a,-,b,300", "12 82 03 00 00 01 00 02 00"},
    {"@SPR a,,b", "12 01 03 00 00 FF FF 01 00"},
    {"@SPR", "12 01 00"},
    {"@SPR a,b,c,d,e,0", "12 01 05 00 00 01 00 02 00 03 00 04 00"},  // five names: the sixth field is not read
    {"@CLRS", "13 01"},
    {"@CLRB 200", "13 81"},
    {"@CV v001", "14 00 00"},
    {"@SE boom", "15 00 00"},
    {"@SELOOP 0,1", "16 00 00 01"},
    {"@SEOFF 2", "17 02"},
    {"@XFADE 1", "18"},
    {"@MUSIC -1000", "19 18 FC"},
    {"@JMP scene2:top", "1A 00 00 00"},
    {"@CHAIN x", "1A 01 00 00"},
    {"@CALL x", "1B 00 00"},
    {"@GO lbl", "1C 00 00"},
    {"@IF V1=1", "1D 00 01 F5 EB 01 FF"},
    {"@ELSE", "1E"},
    {"@END", "1F"},
    {"@RETURN", "1F"},
    {"@STOP", "20"},
    {"@SHAKE 2,20,300", "23 02 14 00 2C 01"},
    {"@WIN_OPEN 500", "24 F4 01"},
    {"@WIN_CLOSE", "25 00 00"},
    {"@SLEEP 1000", "26 E8 03"},
    {"@UNTIL CV", "27 01"},
    {"@UNTIL SE", "27 02"},
    {"@UNTIL", "27 00"},
    {"@GAMEINIT", "28"},
    {"@LOOP", "29 00 00 F5 00 00 FF"},
    {"@LOOP V1<3", "29 00 01 F9 EB 03 FF"},
    {"@BRING fast,2,1", "2B 00 02 02 01"},
    {"@BRING slow", "2B 02 00"},
    {"@BRING 1,,3", "2B 01 01 01"},
    {"@TITLE Chapter 1", "2C 00 00"},
    {"@SAVECTRL 2", "2D 02"},
    {"@MASK rule1", "2E 00 00"},
    {"@MASK", "2E FF FF"},
    {"@MAP m", "2F 00 00"},
    {"@DBG_MODE 1", "30 01"},
    {"@GAMECLR", "31"},
    {"@EXITGAME", "32"},
    {"@LOAD 3", "33 03"},
    {"@WHIPPER 0", "34 00"},
    {"@SETNAME", "35"},
    {"@CONFIG", "36"},
    {"@VIEWER 2", "37 02"},
    {"@OVR ov1,30", "38 1E 00 00"},
    {"@WATCH ON", "39 FF"},
    {"@WATCH OFF", "39 FE"},
    {"@WATCH 3,V10", "39 03 0A 00"},
    {"@OBJ_SET 1,spr,100,-20,0", "3B 01 00 00 64 00 EC FF 00"},
    {"@OBJ_DEL -1", "3C FF"},
    {"@OBJ_DEL 4", "3C 04"},
    {"@OBJ_IN 1,500,10,20", "3D 00 01 F4 01 0A 00 14 00 00 00"},
    {"@OBJ_OUT 1,500", "3D 01 01 F4 01 00 00 00 00 00 00"},
    {"@OBJ_MOV 1,500,1,2,3", "3D 02 01 F4 01 01 00 02 00 03 00"},
    {"@ANIM op", "41 00 00"},
    {"@MAINTENANCE 3", "42 03"},
    {"@BREAK", "43"},
    {"@MAKE_MASK 2", "44 02"},
    {"@TW_SET 1", "45 01"},
    {"@WEB https://Example.com/A B", "46 00 00"},
    {"@WEB ", "46 FF FF"},
    {"@FACE f1,0", "47 00 00 00"},
    {"@FACE f1", "47 01 00 00"},
    {"@FACE", "47 01 FF FF"},
    {"@VSYNC", "48"},
    {"@OBJ 2,V10,V11", "49 03 3E D7 0A 00 0B 00"},
    {"@OBJ 1,V1,V2,V3,V4", "49 05 3D D7 01 00 02 00 03 00 04 00"},
    {"@OBJ -1,5,5", "49 03 FF FF 41 D7 41 D7"},  // a negative constant is no variable, silently
    {"@SPECIAL 1", "4A 01"},
    {"@SCROLL pic,1", "4B 00 00 01 01"},
    {"@SCROLL pic,2,5", "4B 00 00 02 05"},
    {"@ROLLMODE 1,100,30", "4C 01 64 00 1E 00 1E"},
    {"@ROLLMODE 1,100,0", "4C 01 64 00 00 00 28"},
    {"@ROLLMODE 1,100,30,24", "4C 01 64 00 1E 00 18"},
    {"@ROLLMODE 0", "4C 00 00 00 00 00 28"},
    {"@GRA_ENTRY ev01", "4D 00 00"},
    {"@GAME", "4E"},
    {"@UPDATE 300", "4F 82"},
    {"@UPDATE", "4F 00"},
    {"@IN_SPR 1,500,10,20", "50 01 F4 01 0A 00 14 00"},
    {"@OUT_SPR 1,500,10,20", "51 01 F4 01 0A 00 14 00"},
    {"@MOV_SPR 1,500,10,20", "52 01 F4 01 0A 00 14 00"},
    {"@CLICK", "53"},
    {"@CLS", "54"},
    {"@POS_SPR 2,10,20,0", "55 02 0A 00 14 00 00 00"},
    {"@MFADE 500,rule", "56 F4 01 00 00"},
    {"@CHAR 1,face,10,20", "57 01 00 00 0A 00 14 00"},
    {"@DEL_CHAR -1", "58 FF"},
    {"@MEMCLR", "59"},
    {"@MULTI s1", "5A 00 00"},
    {"@CHG_TW win2,1,2,3,4,5,6,7,8,9,10", "5B 00 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00"},
    {"@CHG_TW ,1", "5B 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"@TW_MODE 2", "5C 02"},
    {"@TRANS_SPR 1,128", "5D 01 80"},
    {"@ZOOM_SPR 1,150,0", "5E 01 96 00 00 00"},
    {"@DICT 5", "5F 05 00"},
    {"@SAVE_THMB t1", "60 00 00"},
    {"@LPSEFO 1000,2", "61 E8 03 02"},
    {"@BGZOOM 200,1000,10,20", "63 C8 00 E8 03 0A 00 14 00"},
    {"@LPSEFI rain,1000,2", "64 00 00 E8 03 02"},
    {"@LPSEXF rain,1000", "65 00 00 E8 03"},
};

class CommandCompiler : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

TEST_F(CommandCompiler, EveryWordCompilesToItsLayout) {
  for (const CommandCase& c : command_cases) {
    SCOPED_TRACE(c.line);
    // The script is named "t"; error texts show it upper-cased as "T" with the line number.
    CompiledScript s = compile_script_text("t", c.line);
    EXPECT_TRUE(s.errors.empty());
    ASSERT_FALSE(record_texts(s.code).empty());
    EXPECT_EQ(record_texts(s.code)[0], c.record);
    // Besides matching the expected bytes, the record at offset 0 must agree with the operand
    // layout of its opcode.
    EXPECT_TRUE(instruction_matches_layout(s.code, 0));
  }
}

TEST_F(CommandCompiler, TheTableCoversEveryWord) {
  for (const compiler::CommandWord& word : compiler::CommandWordTable) {
    std::string w = word.word;
    // "EOC" ends the table and has no case; the last check requires it to be the final entry.
    if (w == "EOC") continue;
    // Words such as "BG " carry their required trailing blank, which is removed before the match.
    if (w.back() == ' ') w.pop_back();
    bool covered = false;
    for (const CommandCase& c : command_cases) {
      std::string line = c.line;
      // Matches the word against the characters right after the line's "@", as a prefix of the
      // line.
      covered = covered || line.substr(1, w.size()) == w;
    }
    EXPECT_TRUE(covered) << "no case for " << word.word;
  }
  EXPECT_STREQ(compiler::CommandWordTable.back().word, "EOC");
}

TEST_F(CommandCompiler, OperandTexts) {
  // s operands are upper-cased and blank-free; WEB keeps its case.
  CompiledScript s = compile_script_text("t", "@TITLE Chapter 1\n@WEB https://Example.com/A B\n@JMP scene2 : top");
  // Each s operand takes the next string pool index, in the order the lines are compiled.
  EXPECT_EQ(s.strings, (std::vector<std::string>{"CHAPTER1", "https://Example.com/AB", "SCENE2:TOP"}));
  // Lower-case words and '*' are commands too; "SELOOP" is not "SE ".
  s = compile_script_text("t", "*se boom\n@seloop rain,1\n@FOO 1 ;;x");
  // "*se" compiles like @SE, and "@seloop" gets string index 1; the unknown @FOO becomes opcode 0E
  // holding string 2, its text cut at ";;", and a closing 1F record ends the code.
  EXPECT_EQ(record_texts(s.code), (std::vector<std::string>{"15 00 00", "16 01 00 01", "0E 02 00", "1F"}));
  EXPECT_EQ(s.strings, (std::vector<std::string>{"BOOM", "RAIN", "@FOO 1 "}));
  ASSERT_EQ(s.errors.size(), 1u);
  // The error names the line the unknown word came from, the third line, and drops the leading
  // "@".
  EXPECT_EQ(s.errors[0], "T(3):(COMPILE) Syntax: FOO 1 ");
}

TEST_F(CommandCompiler, OneLineIf) {
  CompiledScript s = compile_script_text("t", "@IF V1=1 @JMP next\n@IF (V1 = 2) !V2=3\n");
  // Each one-line @IF gives two records, the condition and then the command that followed it on
  // the line.
  EXPECT_EQ(record_texts(s.code), (std::vector<std::string>{"1D 00 01 F5 EB 01 FF", "1A 00 00 00",
                                                            "1D 00 01 F5 EB 02 FF", "06 00 02 F5 EB 03 FF", "1F"}));
  std::vector<int> lines;
  for (const auto& r : compiled_code::records(s.code)) lines.push_back(r.line);
  // Both records of a one-line @IF keep the zero-based source line, and the closing 1F record
  // takes the line after the last one.
  EXPECT_EQ(lines, (std::vector<int>{0, 0, 1, 1, 2}));
}

TEST_F(CommandCompiler, BadOperandsAreReported) {
  const std::pair<const char*, const char*> cases[] = {
      {"@BG", "T(1):(COMPILE) Syntax: BG"},  // the word needs its blank
      {"@GRA ,3", "T(1):(COMPILE) パラメータ不正 @GRA ,3"},
      {"@BGKEEP ,3", "T(1):(COMPILE) パラメータ不正 @BGKEEP ,3"},
      {"@OBJ E5000,V1,V2", "T(1):(COMPILE) 変数範囲外 E5000"},
      {"@OBJ 10000,V1,V2", "T(1):(COMPILE) 変数範囲外 10000"},
      {"@SELECT L150\n{\n}", "T(1):(COMPILE) 変数範囲外 L150"},
      {"@WATCH 255,V1", "T(1):(COMPILE) パラメータ不正 @WATCH 255,V1"},
  };
  // Each bad source must give exactly one error, with that exact text.
  for (auto [source, error] : cases) {
    CompiledScript s = compile_script_text("t", source);
    ASSERT_EQ(s.errors.size(), 1u) << source;
    EXPECT_EQ(s.errors[0], error);
  }
  // A background without a picture leaves a whole filler record.
  CompiledScript s = compile_script_text("t", "@BG \n=");
  // The picture-less @BG leaves a record holding only 00, the "=" line compiles to 05, and 1F ends
  // the code.
  EXPECT_EQ(record_texts(s.code), (std::vector<std::string>{"00", "05", "1F"}));
}

TEST(CommandTimeCode, Boundaries) {
  // Times up to 128 map to themselves, 129 to 500 map to 128 through 132, and 30000 or any
  // negative time gives the top code 255; @BG bg01,500 compiles to 84 and runs as
  // load_background(BG01,132).
  EXPECT_EQ(compiler::time_code(0), 0);
  EXPECT_EQ(compiler::time_code(128), 128);
  EXPECT_EQ(compiler::time_code(129), 128);
  EXPECT_EQ(compiler::time_code(500), 132);
  EXPECT_EQ(compiler::time_code(12799), 254);
  EXPECT_EQ(compiler::time_code(30000), 255);
  EXPECT_EQ(compiler::time_code(-1), 255);
}

}  // namespace
