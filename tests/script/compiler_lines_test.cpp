#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiled_code.h"
#include "platform/sjis.h"
#include "shell/state.h"
#include "support/game_builder_scripts.h"

namespace {

using compiled_code::record_texts;
using compiled_code::records;
using test_scripts::compile_script_text;
using test_scripts::CompiledScript;
using test_scripts::CompileSettings;

class LineCompiler : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }

  static CompileSettings flow(int text_flow_mode, int bracket_name_mode = 0) {
    CompileSettings s;
    s.options.text_flow_mode = text_flow_mode;
    s.options.bracket_name_mode = bracket_name_mode;
    return s;
  }
  static std::vector<int> lines_of(const CompiledScript& c) {
    std::vector<int> lines;
    for (const auto& r : records(c.code)) lines.push_back(r.line);
    return lines;
  }
  static std::string sjis(const char* utf8) { return platform::utf8_to_cp932(utf8); }
};

TEST_F(LineCompiler, TextLinesAndTheirWaits) {
  // Mode 0: every text line is followed by a page wait.
  CompiledScript c = compile_script_text("t", "あ\nい");
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"01 00 00", "04", "01 01 00", "04", "1F"}));
  EXPECT_EQ(lines_of(c), (std::vector<int>{0, 1, 1, 2, 2}));
  EXPECT_EQ(c.code.back(), 0);
  EXPECT_TRUE(c.errors.empty());

  // A trailing '\' or '￥' means no wait; a '\' that is a trail byte is text.
  c = compile_script_text("t", "a\\\nb￥\nソ");
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"01 00 00", "01 01 00", "01 02 00", "04", "1F"}));
  EXPECT_EQ(c.strings, (std::vector<std::string>{"a", "b", sjis("ソ")}));

  // Mode 1: the inserted wait does nothing.
  c = compile_script_text("t", "a\nb", flow(1));
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"01 00 00", "00", "01 01 00", "00", "1F"}));

  // Mode 2: an empty line after a text line ends the page.
  c = compile_script_text("t", "a\n\n\nb", flow(2));
  EXPECT_EQ(record_texts(c.code),
            (std::vector<std::string>{"01 00 00", "00", "04", "03", "01 01 00", "00", "1F"}));
}

TEST_F(LineCompiler, SharedStringsMatchByteForByte) {
  // Texts keep their case and share only with the very same bytes; an
  // upper-cased operand shares only with an upper-cased entry.
  CompiledScript c = compile_script_text("t", "@SE hello\nHello\\\nHELLO\\\n@WEB Hello\n@SE HELLO\n");
  EXPECT_EQ(c.strings, (std::vector<std::string>{"HELLO", "Hello"}));
  EXPECT_EQ(record_texts(c.code),
            (std::vector<std::string>{"15 00 00", "01 01 00", "01 00 00", "46 01 00", "15 00 00", "1F"}));
  c = compile_script_text("t", "Hello\\\n@SE hello\n@SELECT\n{\n<hello\n}\n");
  EXPECT_EQ(c.strings, (std::vector<std::string>{"Hello", "HELLO", "hello"}));
}

TEST_F(LineCompiler, CommentsEmptyLinesAndMacros) {
  CompileSettings s;
  s.def_text = "first line is not read\n#PIC\tbg01\n#no tab here\n";
  CompiledScript c = compile_script_text("t",
                                         "text ;;comment\\\n"
                                         "  // only a comment\n"
                                         "; note\n"
                                         "#boom\t@SE boom\n"
                                         "#boom\n"
                                         "@BG #PIC\n"
                                         "\t x\\\n",
                                         s);
  EXPECT_EQ(c.strings,
            (std::vector<std::string>{"text ", "; NOTE", "#BOOM\t@SE BOOM", "BOOM", "BG01", " x"}));
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"01 00 00", "04", "03", "02 01 00", "02 02 00",
                                                            "15 03 00", "10 01 04 00", "01 05 00", "1F"}));
  EXPECT_TRUE(c.errors.empty());
}

TEST_F(LineCompiler, Sections) {
  CompiledScript c = compile_script_text("_sprset",
                                         "#RULE_SPR\n\n#chara1\na01,10,20\n;dropped\na01,10,20 ;;x\n\tb\t02//y\n");
  EXPECT_EQ(c.code, std::vector<uint8_t>{0});
  EXPECT_EQ(c.strings, (std::vector<std::string>{"#CHARA1", "A01,10,20", "A01,10,20 ", "B02"}));

  c = compile_script_text("_view", "#RULE_SPR2\nx\nx\n#RULE_DIC\n\nlast");
  EXPECT_EQ(c.code, std::vector<uint8_t>{0});
  EXPECT_EQ(c.strings, (std::vector<std::string>{"#RULE_SPR2", "X", "X", "#RULE_DIC", "", "LAST"}));

  // A header later in a script turns what follows into data; no END is added
  // to a script that does not start with "#RULE".
  c = compile_script_text("t", "@STOP\n#RULE_ETC\nabc\n@end");
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"20"}));
  EXPECT_EQ(c.strings, (std::vector<std::string>{"#RULE_ETC", "ABC", "@END", "@END"}));
}

TEST_F(LineCompiler, SpeakersAndBracketNames) {
  CompiledScript c = compile_script_text("t", ">$1\n>＄２\n>Taro\n【太郎】やあ\\");
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"0C 01", "0C 02", "0D 00 00", "01 01 00", "1F"}));
  EXPECT_EQ(c.strings[0], "TARO");

  c = compile_script_text("t", "【太郎】やあ", flow(0, 1));
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"0D 00 00", "1F"}));
  EXPECT_EQ(c.strings, (std::vector<std::string>{sjis("太郎")}));

  c = compile_script_text("t", "【太郎】", flow(0, 2));
  EXPECT_EQ(c.strings, (std::vector<std::string>{sjis("【太郎】")}));

  // Other modes leave the line a text line, as mode 0 does.
  for (const int mode : {3, -1}) {
    c = compile_script_text("t", "【太郎】やあ\\", flow(0, mode));
    EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"01 00 00", "1F"})) << mode;
  }
}

TEST_F(LineCompiler, Labels) {
  CompiledScript c = compile_script_text("t", ":start\n=\n:next\n:START\n");
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"07 00", "05", "07 01", "07 00", "1F"}));
  EXPECT_EQ(c.labels, (std::vector<std::string>{"start", "next"}));
  // Each label's offset is the record after its own.
  auto r = records(c.code);
  uint16_t offsets[2] = {static_cast<uint16_t>(r[1].offset), static_cast<uint16_t>(r[3].offset)};
  size_t label_table = 16 + c.code.size();
  EXPECT_EQ(read_le16(&c.record[label_table]), offsets[0]);
  EXPECT_EQ(read_le16(&c.record[label_table + 2]), offsets[1]);
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0], "T(4):(COMPILE) 重複定義 START");
}

TEST_F(LineCompiler, BlocksConditionsAndLoops) {
  CompiledScript c = compile_script_text("t",
                                         "@IF V1=1\n{\n=\n}\n@ELSE\n{\n}\n"
                                         "@LOOP V2<3\n{\n!V2=V2+1\n}\n");
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{
                                       "1D 00 01 F5 EB 01 FF", "08 01 1C 00", "05", "09 01 11 00", "1E",
                                       "08 01 2E 00", "09 01 27 00", "29 00 02 F9 EB 03 FF", "08 02 53 00",
                                       "06 00 02 F5 00 02 EE EB 01 FF", "09 02 2E 00", "1F"}));
  EXPECT_TRUE(c.errors.empty());

  // A header's kind goes to its own block only: the bare block after a loop
  // at the same depth is plain, and each close takes its own open's kind.
  c = compile_script_text("t", "@LOOP V1<3\n{\n@IF V1=1\n{\n}\n}\n{\n}\n");
  std::vector<std::string> block_kinds;
  for (const auto& r : records(c.code))
    if (r.bytes[0] == OP_BLOCK_OPEN || r.bytes[0] == OP_BLOCK_CLOSE)
      block_kinds.push_back(compiled_code::to_hex({r.bytes[0], r.bytes[1]}));
  EXPECT_EQ(block_kinds, (std::vector<std::string>{"08 02", "08 01", "09 01", "09 02", "08 00", "09 00"}));
}

TEST_F(LineCompiler, BadBlocksAreReported) {
  std::string nine = "{\n{\n{\n{\n{\n{\n{\n{\n{\n";
  CompiledScript c = compile_script_text("t", nine + "{\n}\n}\n}\n}\n}\n}\n}\n}\n}\n");  // the tenth '{' opens nothing
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0], "T(10):(COMPILE) ブロックネストが10段を超えた。{");
  EXPECT_EQ(records(c.code)[9].bytes, std::vector<uint8_t>{0});

  // A block left open is reported at its own '{', not at the end.
  c = compile_script_text("t", "@IF V1=1\n{\n!V2=1\n{\n}\n");
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0], "T(2):(COMPILE) ブロック { } がおかしい。{");
}

TEST_F(LineCompiler, ChoiceBlocks) {
  CompiledScript c = compile_script_text("t",
                                         "Choose\n@SELECT V5\n{\n<first\n\\\n<(V1=1)second\n{\n<nested\n}\n}\n");
  EXPECT_EQ(record_texts(c.code),
            (std::vector<std::string>{"01 00 00", "00", "21 05 00 02 1E 00 2E 00 54 00", "08 00 5B 00",
                                      "0A 01 00 00 00 F5 00 00 FF", "04", "0A 02 00 00 01 F5 EB 01 FF", "08 00 54 00",
                                      "0A 03 00 00 00 F5 00 00 FF", "09 00 41 00", "09 00 1E 00", "1F"}));
  auto r = records(c.code);
  EXPECT_EQ(r[4].offset, 0x1E);  // the items and the end point at their own records
  EXPECT_EQ(r[6].offset, 0x2E);
  EXPECT_EQ(r[10].offset, 0x54);
  // The nested item is no item of the block: never offered.
  EXPECT_TRUE(c.errors.empty());
  ASSERT_EQ(compiler::g_compile.warnings.size(), 2u);  // and "Choose", which is half-width
  EXPECT_EQ(compiler::g_compile.warnings[1].line, 7);

  // The other two headers, a '●' item, and an item text without a condition.
  c = compile_script_text("t", "@switch\n{\n●(V1=2)a\n}\n@CLICKMAP map1\n{\n<\n}\n");
  EXPECT_EQ(record_texts(c.code),
            (std::vector<std::string>{"2A 01 10 00 1C 00", "08 00 23 00", "0A 00 00 00 01 F5 EB 02 FF", "09 00 10 00",
                                      "22 01 00 01 35 00 41 00", "08 00 48 00", "0A FF FF 00 00 F5 00 00 FF",
                                      "09 00 35 00", "1F"}));
  EXPECT_EQ(c.strings, (std::vector<std::string>{"a", "MAP1"}));
}

TEST_F(LineCompiler, IndentedItemsBelongToTheirBlock) {
  // A blank after a tab stays, which makes "\t <c" a text line.
  CompiledScript c = compile_script_text("t", "@SELECT\n  {\n  <a\n \t<b\n\t <c\\\n  }\n");
  auto r = records(c.code);
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[4].bytes[0], OP_TEXT);
  EXPECT_EQ(r[0].bytes[3], 2);  // two items
  EXPECT_EQ(read_le16(&r[0].bytes[4]), r[2].offset);
  EXPECT_EQ(read_le16(&r[0].bytes[6]), r[3].offset);
  EXPECT_EQ(read_le16(&r[0].bytes[8]), r[5].offset);
}

TEST_F(LineCompiler, ChoiceBlockLimits) {
  std::string items;
  for (int i = 0; i < 21; ++i) items += "<item" + std::to_string(i) + "\n";
  CompiledScript c = compile_script_text("t", "@SELECT\n{\n" + items + "}\n");
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0], "T(1):(COMPILE) 選択肢が20を超えた @SELECT");
}

TEST_F(LineCompiler, LimitsOfTheRecordAreReported) {
  auto repeated = [](const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line + "\n";
    return text;
  };
  std::string labels;
  for (int i = 0; i < 257; ++i) labels += ":l" + std::to_string(i) + "\n";
  std::string items;
  for (int i = 0; i < 101; ++i) items += "<" + std::to_string(i) + "\n";
  const std::pair<std::string, std::string> cases[] = {
      {repeated("=", 15001), "コードが60000バイトを超えた"},
      {labels, "ラベル数が256超 l256"},
      {"@SWITCH\n{\n" + items + "}\n", "選択肢の飛び先が100を超えた @SWITCH"},
      {std::string("a\0b\n", 4), "NUL文字がある"},
  };
  CompileSettings as_is;
  as_is.encoding = test_scripts::SourceEncoding::ShiftJis;
  for (const auto& [source, error] : cases) {
    CompiledScript c = compile_script_text("t", source, as_is);
    bool found = false;
    for (const std::string& e : c.errors) found = found || e.find(error) != std::string::npos;
    EXPECT_TRUE(found) << error << (c.errors.empty() ? "" : " got " + c.errors[0]);
  }
  // Code past the limit is reported once, at the line whose code passed it
  // (each "=" line takes four bytes).
  const CompiledScript long_script = compile_script_text("t", repeated("=", 15020), as_is);
  EXPECT_EQ(long_script.errors, (std::vector<std::string>{"T(15001):(COMPILE) コードが60000バイトを超えた"}));
}

TEST_F(LineCompiler, OverlongInstructionBecomesAFiller) {
  std::string sum = "@IF V1";
  for (int i = 0; i < 90; ++i) sum += "+1";
  CompiledScript c = compile_script_text("t", sum + "=0\n=\n");
  ASSERT_EQ(c.errors.size(), 1u);
  EXPECT_EQ(c.errors[0].rfind("T(1):(COMPILE) コマンドが長すぎる", 0), 0u);
  EXPECT_EQ(record_texts(c.code), (std::vector<std::string>{"00", "05", "1F"}));
}

TEST_F(LineCompiler, RecordLayout) {
  CompiledScript c = compile_script_text("t", ":a\nhi\\\n");
  // Header: body size, code size, string count, label count, source lines.
  const std::vector<uint8_t> header = {0, 0, 0, 0, 16, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0};
  std::vector<uint8_t> expected = header;
  expected.insert(expected.end(), {0, 0, 2, 7, 0,  // :a
                                   1, 0, 3, 1, 0, 0,  // hi
                                   2, 0, 1, 0x1F,     // @end
                                   0,
                                   5, 0,              // label a's offset
                                   'h', 'i', 0, 'a', 0});
  expected[0] = static_cast<uint8_t>(expected.size() - 16);
  EXPECT_EQ(c.record, expected);
}

}  // namespace
