#include <gtest/gtest.h>

#include "present/definitions.h"
#include "script/error_sink.h"
#include "shell/state.h"

namespace {

using Lines = std::vector<std::string>;

// Expands a definition script given without its header line.
Lines expand(const Lines& body, int kind = 0) {
  Lines lines{"#RULE_SPR2"};
  lines.insert(lines.end(), body.begin(), body.end());
  expand_sprite_set(lines, kind);
  return kind == 0 ? g_definitions.character_lines : g_definitions.background_lines;
}

class DefinitionsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

TEST_F(DefinitionsTest, WorkedExample) {
  EXPECT_EQ(expand({"PREFIX:HN,hn_", "{", "BODY:1,b1,0,10", "FACE:A,fa,120,40", "FACE:B,fb,120,40", "}"}),
            (Lines{"#HN1A", "HN_B1,0,10", "HN_FA,120,40", "#HN1B", "HN_B1,0,10", "HN_FB,120,40"}));
}

TEST_F(DefinitionsTest, OffsetsAreWrittenOnlyWhenNotZero) {
  EXPECT_EQ(expand({"{", "BODY:1,B,0,0", "FACE:A,F,0,5", "PARTS:X,P,$10,-8", "}"}),
            (Lines{"#1AX", "B", "F,0,5", "P,16,-8"}));
}

TEST_F(DefinitionsTest, PartWithoutPicture) {
  // With faces: a name variant without a part line.
  EXPECT_EQ(expand({"{", "BODY:1,B", "FACE:A,F", "PARTS:N,,3,4", "}"}), (Lines{"#1AN", "B", "F"}));
  // Without faces: the prefix and offsets alone make the part line.
  EXPECT_EQ(expand({"PREFIX:,PP", "{", "BODY:1,B", "PARTS:N,,3,4", "}"}), (Lines{"#1N", "PPB", "PP,3,4"}));
}

TEST_F(DefinitionsTest, CombinationsVaryTheLastListFastest) {
  const Lines out = expand({"{", "BODY:1,B", "FACE:A,FA", "FACE:B,FB", "PARTS:X,PX", "PARTS:Y,PY", "PARTS:Z,",
                            "}"});
  Lines names;
  for (const auto& line : out) {
    if (line[0] == '#') names.push_back(line);
  }
  EXPECT_EQ(names, (Lines{"#1AX", "#1AY", "#1AZ", "#1BX", "#1BY", "#1BZ"}));
  EXPECT_EQ(out.size(), 6u * 3 + 4);  // four definitions of four lines, two of three

  EXPECT_EQ(expand({"{", "BODY:1,B", "FACE:A,F", "PARTS:X,P", "PARTS2:Q,R", "PARTS2:S,", "}"}),
            (Lines{"#1AXQ", "B", "F", "P", "R", "#1AXS", "B", "F", "P"}));
}

TEST_F(DefinitionsTest, LinesPassedOverCopiedOrDropped) {
  EXPECT_EQ(expand({"#hand", "base,1,2", "; note", "x // note", "{", "BODY:1,B", "stray", "FACE:A,F", "}",
                    "#end"}),
            (Lines{"#HAND", "BASE,1,2", "#1A", "B", "F", "#END"}));
  // String 0 never reaches the output, whatever it holds.
  expand_sprite_set({"#KEEP", "#SECOND"}, 1);
  EXPECT_EQ(g_definitions.background_lines, (Lines{"#SECOND"}));
}

TEST_F(DefinitionsTest, BlocksShareThePrefixAndTheLastEntries) {
  EXPECT_EQ(expand({"PREFIX:A,a_", "{", "BODY:1,B", "FACE:X,F", "}", "{", "BODY:2,C", "FACE:Y,G", "}", "}"}),
            (Lines{"#A1X", "A_B", "A_F", "#A2Y", "A_C", "A_G", "#A2Y", "A_C", "A_G"}));
  // Entries given outside any block are emitted by a lone '}'; an open block emits nothing.
  EXPECT_EQ(expand({"BODY:1,B", "FACE:X,F", "}", "{", "BODY:2,C", "FACE:Y,G"}), (Lines{"#1X", "B", "F"}));
}

// A prefix ending in a lone Shift-JIS lead byte pairs it with the next
// piece's first byte, and the letter after that pair must be upper-cased
// too, or no lookup (which upper-cases the name) can find it.
TEST_F(DefinitionsTest, JoinedLinesAreUpperCasedWhole) {
  EXPECT_EQ(expand({"PREFIX:\xF6,\xF6", "{", "BODY:\x8Co,\x8C" "b", "FACE:a,f", "}"}, 1),
            (Lines{"#\xF6\x8COA", "\xF6\x8C" "B", "\xF6" "F"}));
  EXPECT_TRUE(composite_definition_listed("#\xF6\x8Coa"));
}

TEST_F(DefinitionsTest, EntriesPastTheLimitAreDroppedWithAnError) {
  int errors = 0;
  ErrorCapture previous = set_error_capture([&](int, const std::string&) { ++errors; });
  Lines script{"{", "FACE:A,F"};
  for (size_t i = 0; i <= DEFINITION_BODY_LIMIT; ++i) script.push_back("BODY:" + std::to_string(i) + ",B");
  script.push_back("}");
  EXPECT_EQ(expand(script).size(), DEFINITION_BODY_LIMIT * 3);
  EXPECT_EQ(errors, 1);

  // Even within the limits a block cannot grow the list without bound.
  Lines huge{"{"};
  for (size_t i = 0; i < DEFINITION_BODY_LIMIT; ++i) huge.push_back("BODY:" + std::to_string(i) + ",B");
  for (size_t i = 0; i < DEFINITION_ENTRY_LIMIT; ++i) huge.push_back("FACE:" + std::to_string(i) + ",F");
  for (size_t i = 0; i < DEFINITION_ENTRY_LIMIT; ++i) huge.push_back("PARTS:" + std::to_string(i) + ",P");
  huge.push_back("}");
  EXPECT_EQ(expand(huge).size(), DEFINITION_OUTPUT_LIMIT);
  set_error_capture(previous);
}

TEST_F(DefinitionsTest, FindingDefinitions) {
  expand({"#ROOM", "BASE", "", "PART,3,-4", "#NEXT", "OTHER"}, 1);
  bool found = false;
  EXPECT_EQ(find_definition(g_definitions.background_lines, "#ROOM", 5, &found), (Lines{"BASE", "PART,3,-4"}));
  EXPECT_TRUE(found);
  EXPECT_EQ(find_definition(g_definitions.background_lines, "#ROOM", 1, &found), (Lines{"BASE"}));
  EXPECT_TRUE(find_definition(g_definitions.background_lines, "#NONE", 5, &found).empty());
  EXPECT_FALSE(found);

  const PictureLine part = parse_picture_line("PART,3,-4");
  EXPECT_EQ(part.name, "PART");
  EXPECT_EQ(part.x, 3);
  EXPECT_EQ(part.y, -4);
  EXPECT_EQ(parse_picture_line("ALONE").name, "ALONE");

  EXPECT_TRUE(composite_definition_listed("#room"));
  EXPECT_FALSE(composite_definition_listed("#nothing"));
}

}  // namespace
