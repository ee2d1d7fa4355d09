// Each command line compiled and run as one step: the operations it calls
// with their arguments, how the step ends, and the state words it writes.
#include <gtest/gtest.h>

#include <functional>

#include "present/compositor.h"
#include "present/characters.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "script/commands.h"
#include "script/instruction_decoder.h"
#include "formats/opcodes.h"
#include "script/interpreter.h"
#include "script/interpreter_fixture.h"
#include "script/slot.h"
#include "script/variables.h"
#include "shell/state.h"

namespace {

// Each case expects one ending of the step: GO means script_step returns 0 with ScriptRerunFlag
// clear, END means it returns 1, and RERUN means it returns 0 with ScriptRerunFlag set to 1.
enum Ends { GO, END, RERUN };

// One table row: the source line is compiled ahead of an @STOP line, operations lists the logged
// calls in order (empty means none), before runs ahead of the step and check runs after the shared
// assertions.
struct CommandCase {
  const char* name;
  const char* line;
  std::vector<std::string> operations;
  Ends ends;
  std::function<void()> before = [] {};
  std::function<void()> check = [] {};
};

// gtest prints the parameter with this in failure messages, so a failing row shows its source line
// rather than raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.line; }

class CommandTableTest : public script_test::ScriptFixture, public ::testing::WithParamInterface<CommandCase> {
 protected:
  // The log vector lives in the test body, so the pointer is cleared here; leaving it set would
  // let later operations write through a dangling pointer.
  void TearDown() override { set_operation_log(nullptr); }
};

TEST_P(CommandTableTest, CallsItsOperationsAndEndsTheStepAsItShould) {
  const CommandCase& c = GetParam();
  // The trailing @STOP gives the step a second record, whose offset is the pc every case must
  // reach.
  start({c.line, "@STOP"});
  // Runs after start, so the state it sets is what the step sees, and before the log is attached,
  // so calls it makes are not recorded.
  c.before();
  std::vector<std::string> log;
  set_operation_log(&log);
  // A record is a three-byte head whose byte 2 holds the operand length, then the opcode and
  // operands; for "@SLEEP 1000" (bytes 26 E8 03) the @STOP record starts at 3 + 3 = 6.
  const int next_record = 3 + g_script.slots[0].code[2];
  const int result = script_step(0);

  EXPECT_EQ(log, c.operations);
  EXPECT_EQ(result, c.ends == END ? 1 : 0);
  EXPECT_EQ(g_words.ScriptRerunFlag, c.ends == RERUN ? 1 : 0);
  // However the step ends, pc must land on the next record; an END or RERUN step still moves past
  // its own command.
  EXPECT_EQ(g_script.slots[0].pc, next_record);
  c.check();
}

// Reads state word n, which the checks below use to see where a command stored its operands.
int S(int n) { return GameState()[n]; }

const CommandCase CASES[] = {
    {"BgWithoutTransitionCapturesAndReRuns", "@BG BG01,0", {"load_background(BG01,0)"}, RERUN},
    {"BgWithATransitionEnds", "@BG bg01,500", {"load_background(BG01,132)"}, END},
    {"BgUnderSkipEffectsShowsNoTransition",
     "@BG BG01,7",
     {"load_background(BG01,4)"},
     END,
     [] { SettingsBlock()[62] = 1; }},
    {"BgClearsLaidOutCharacters",
     "@BG BG01,0",
     {"clear_characters(0)", "load_background(BG01,0)"},
     RERUN,
     [] {
       // Two laid-out characters and a shown speaker make the plain @BG log clear_characters(0)
       // before the load; @BGKEEP with the same count logs only the load.
       g_characters.count = 2;
       g_text.SpeakerState = 1;
       g_strings.SpeakerName = "X";
     },
     [] {
       // Clearing the characters also drops the speaker state and empties the speaker name.
       EXPECT_EQ(g_text.SpeakerState, 0);
       EXPECT_EQ(g_strings.SpeakerName, "");
     }},
    {"BgKeepLeavesTheCharacters", "@BGKEEP BG01,0", {"load_background(BG01,0)"}, RERUN,
     [] { g_characters.count = 2; }},
    {"BgInTheCreditRollShowsARollPicture", "@BG BG01,0", {"show_credit_picture(BG01)"}, END,
     [] { g_words.GameMode = GAME_CREDIT_ROLL; }},
    {"SprEmptiesKeepsAndSetsNames",
     "@SPR ,-,b,300",
     {"set_characters(130)"},
     GO,
     [] { g_strings.character_names = {"X", "Y", "Z"}; },
     [] {
       // An empty field empties name 0, "-" keeps "Y", and "b" is stored upper-cased;
       // set_characters gets 130, the time code the compiler makes from 300.
       EXPECT_EQ(g_strings.character_names[0], "");
       EXPECT_EQ(g_strings.character_names[1], "Y");
       EXPECT_EQ(g_strings.character_names[2], "B");
       // The count follows the three fields of the line.
       EXPECT_EQ(g_characters.count, 3);
       EXPECT_EQ(g_command_words.CharacterLayoutLine, 0);
     }},
    {"ClrsPassesItsTransition", "@CLRS 0", {"clear_characters(0)"}, RERUN},
    {"SprAfterSlotModeEmptiesTheSlotsFirst", "@SPR a", {"clear_characters(0)", "set_characters(1)"}, GO,
     [] { g_characters.count = SLOT_MODE; }},
    {"CvPlaysAndKeepsTheVoice",
     "@CV v001",
     {"play_voice(V001)"},
     GO,
     [] { GameState()[1] = 1; },
     [] {
       // The voice name is stored upper-cased both as the last voice and in the history voices.
       EXPECT_EQ(g_strings.last_voice_name, "V001");
       EXPECT_EQ(g_strings.HistoryVoices, "V001");
     }},
    {"CvWhileSkippingOnlyKeepsTheName", "@CV v001", {}, GO, [] { g_words.SkipFlag = 1; },
     [] { EXPECT_EQ(g_strings.last_voice_name, "V001"); }},
    {"SeloopWithZeroStopsTheChannel", "@SELOOP 0,2", {"play_loop_se(,2)"}, GO},
    {"SeoffStopsThenFades", "@SEOFF 3", {"stop_loop_se(3)", "fade_out_se()"}, GO},
    {"MusicNegativeFadesOut", "@MUSIC -1000", {"start_bgm_fade_out(1000)"}, GO},
    {"MusicZeroStops", "@MUSIC 0", {"play_bgm(0)"}, GO},
    {"LoopedEffectFadeOut", "@LPSEFO 500,2", {"fade_out_loop_se(2,500)"}, GO},
    {"LoopedEffectFadeIn", "@LPSEFI rain,300,1", {"fade_in_loop_se(RAIN,1,300)"}, GO},
    {"ShakeTimeZeroRunsEightSteps", "@SHAKE 0,0,0", {}, GO, [] {},
     [] {
       // A zero time gives eight steps and a zero amplitude becomes 10; the cases expect the mode
       // to be the first operand plus one, 0 giving 1 here and 2 giving 3 below.
       EXPECT_EQ(g_shake.mode, 1);
       EXPECT_EQ(g_shake.amplitude, 10);
       EXPECT_EQ(g_shake.steps_left, 8);
       EXPECT_EQ(g_words.BlockingEffect, 1);
     }},
    {"ShakeWhileSkippingHalves", "@SHAKE 2,5,0", {}, GO, [] { g_words.SkipFlag = 1; },
     [] {
       // With SkipFlag set, the eight steps of a zero time are halved to four.
       EXPECT_EQ(g_shake.mode, 3);
       EXPECT_EQ(g_shake.steps_left, 4);
     }},
    {"ShakeOf15MsIsOneStep", "@SHAKE 0,0,15", {}, GO, [] {}, [] { EXPECT_EQ(g_shake.steps_left, 1); }},
    {"ShakeOf5MsIsTwoSteps", "@SHAKE 0,0,5", {}, GO, [] {}, [] { EXPECT_EQ(g_shake.steps_left, 2); }},
    {"SleepSetsTheWait", "@SLEEP 250", {}, END, [] {}, [] { EXPECT_EQ(g_words.TimedWaitMs, 250); }},
    {"SleepWhileSkippingOnlyEnds", "@SLEEP 250", {}, END, [] { g_words.SkipFlag = 1; },
     [] { EXPECT_EQ(g_words.TimedWaitMs, 0); }},
    {"UntilWithNoVoiceDoesNotWait", "@UNTIL CV", {}, END, [] {}, [] { EXPECT_EQ(g_words.TextState, 0); }},
    {"WinOpenEnds", "@WIN_OPEN 300", {"start_window_show(300)"}, END},
    {"ClickWaitsOnTheSamePage", "@CLICK", {"start_click_wait()"}, END, [] {},
     [] { EXPECT_EQ(g_words.TextState, 2); }},
    {"ClsEndsThePage", "@CLS", {"end_text_page()"}, END},
    {"TwSetShowsTheWindowWord", "@TW_SET 1", {}, GO, [] {}, [] { EXPECT_EQ(S(14), 1); }},
    {"ChangeWindowStoresTheTextArea",
     "@CHG_TW win2,1,2,3,4,5,6,7,8,9,10",
     {"set_window_style(2)"},
     GO,
     [] {},
     [] {
       // The picture name is upper-cased; of the ten numbers, the 1st, 6th, 7th, 8th, 9th and 10th
       // are checked in state words 184, 189, 194, 195, 182 and 183.
       EXPECT_EQ(g_strings.alternate_window_picture_name, "WIN2");
       EXPECT_EQ(S(184), 1);
       EXPECT_EQ(S(189), 6);
       EXPECT_EQ(S(194), 7);
       EXPECT_EQ(S(195), 8);
       EXPECT_EQ(S(182), 9);
       EXPECT_EQ(S(183), 10);
     }},
    {"SaveThumbnailName", "@SAVE_THMB pic", {}, GO, [] {},
     [] { EXPECT_EQ(g_strings.ThumbnailPictureName, "PIC"); }},
    {"VsyncClearsTheReRunFlag", "@VSYNC", {}, END},
    {"TitleNamesTheSaveAndDropsPictures", "@TITLE chapter", {"reset_scene_resources(0)"}, GO, [] {},
     [] { EXPECT_EQ(g_strings.names[9], "CHAPTER"); }},
    {"SaveControlSetsTheLock", "@SAVECTRL 2", {"update_window_menu_enable(0)"}, GO, [] {},
     [] { EXPECT_EQ(S(0), 2); }},
    {"MapOpensTheSelectionScreen", "@MAP x", {"start_cs_screen(X)"}, END},
    {"GameClearedMarksAndResets",
     "@GAMECLR",
     {"set_global_flag(999)", "write_save(0)", "return_to_script_mode()", "reset_scene_resources(0)",
      "restore_graphics(1)"},
     END,
     [] {},
     [] { EXPECT_TRUE(test_global_flag(999)); }},
    {"ExitAsksFirst", "@EXITGAME", {"write_save(0)", "open_confirm_panel(Q,2)"}, END,
     [] { g_strings.confirm_texts[1] = "Q"; }},
    {"LoadWithASlotLoadsIt", "@LOAD 3", {"load_save(3)"}, END},
    {"LoadWithoutASlotOpensTheScreen", "@LOAD 0", {"open_save_load_screen(0)"}, END},
    {"SetNameOpensTheNameEntry", "@SETNAME", {"open_confirm_panel(N,1)"}, END,
     [] { g_strings.confirm_texts[8] = "N"; }},
    {"ViewerOpensTheGallery", "@VIEWER 2", {"open_gallery(2)"}, END},
    {"WebReturnsToWindowModeFirst",
     "@WEB http://Example.org/A",
     {"set_screen_mode(0)", "open_web_page(http://Example.org/A)"},
     END,
     [] { g_words.ScreenMode = 2; }},
    {"RollModeZeroPassesOverItsOperands", "@ROLLMODE 0,5,6,7", {"stop_voice()", "end_credit_roll()"}, GO},
    {"RollModeStartsTheRoll", "@ROLLMODE 1,320,40,24", {"stop_voice()", "start_credit_roll(320,40,24)"}, GO},
    {"GalleryEntryMarksThePicture", "@GRA_ENTRY cg01", {"mark_cg_seen(CG01)"}, GO},
    {"DictOpensAPage", "@DICT 4", {"open_dictionary_at(4)"}, GO},
    {"GameinitResetsTheVariables", "@GAMEINIT", {"reset_game_variables()"}, GO, [] { set_variable(5, 9); },
     [] { EXPECT_EQ(get_variable(5), 0); }},
    {"ObjSetShowsAnUpperCasedSprite", "@OBJ_SET 3,star,10,20,0", {"show_sprite(3,STAR,10,20)"}, RERUN},
    {"ObjSetOutOfRangeIsRefused", "@OBJ_SET 40,star,10,20,0", {}, RERUN},
    {"ObjDelAllSprites", "@OBJ_DEL -1", {"hide_sprite(255)"}, RERUN},
    {"ObjMoveFadesIn", "@OBJ_IN 4,500,1,2,0", {"move_sprite(0,4,500,1,2)"}, GO},
    {"ObjSetsSpriteWords",
     "@OBJ 2,V10,V11",
     {},
     GO,
     [] {
       // V10 and V11 hold 7 and 8, so the check shows that @OBJ copies variable values, not the
       // ids 10 and 11.
       set_variable(10, 7);
       set_variable(11, 8);
     },
     [] {
       // Sprite 2's two variable operands land in state words 217 and 218.
       EXPECT_EQ(S(217), 7);
       EXPECT_EQ(S(218), 8);
     }},
    {"CharShowsACharacter", "@CHAR 0,a,5,6", {"show_character(0,A,5,6)"}, RERUN},
    {"CharOutOfRangeIsRefused", "@CHAR 15,a,5,6", {}, RERUN},
    {"DelCharAll", "@DEL_CHAR -1", {"hide_character(255)"}, RERUN},
    {"PosSpr", "@POS_SPR 1,100,200,0", {"set_character_position(1,100,200)"}, RERUN},
    {"TransSprSetsTheAlpha", "@TRANS_SPR 3,128", {}, RERUN, [] {},
     [] { EXPECT_EQ(g_characters.slots[3].alpha, 128); }},
    {"ZoomSprSetsTheZoom", "@ZOOM_SPR 2,150,0", {}, RERUN, [] {}, [] { EXPECT_EQ(g_characters.slots[2].zoom, 150); }},
    {"BringZoomsTheLaidOutCharacters", "@BRING 1,2", {}, GO, [] {},
     [] {
       // @BRING 1,2 sets state word 52 to its second operand, and the laid-out slots 0 and 1 get
       // the zooms 320 and 384.
       EXPECT_EQ(S(52), 2);
       EXPECT_EQ(g_characters.slots[0].zoom, 320);
       EXPECT_EQ(g_characters.slots[1].zoom, 384);
     }},
    {"InSprFadesACharacterIn", "@IN_SPR 1,500,10,20", {"move_character(0,1,500,10,20)"}, END},
    {"MovSprMovesACharacter", "@MOV_SPR 1,500,10,20", {"move_character(2,1,500,10,20)"}, END},
    {"InSprBeyondTheLayoutIsRefused", "@IN_SPR 5,500,10,20", {}, END},
    {"UpdateStartsATransition", "@UPDATE 5", {"start_transition(5)"}, END},
    {"MfadeStartsARuleDissolve", "@MFADE 800,rule1", {"load_rule_transition(800,RULE1)"}, END},
    {"MfadeWhileSkippingGoesOn", "@MFADE 800,rule1", {}, GO, [] { g_words.SkipFlag = 1; }},
    {"MemclrDropsPictures", "@MEMCLR", {"reset_scene_resources(0)", "restore_graphics(1)"}, GO},
    {"BgzoomWithoutTimeReRuns", "@BGZOOM 2000,0,10,10", {"set_background_zoom(2000,0,10,10)"}, RERUN},
    {"FaceWithoutTransitionReRuns", "@FACE face1,0", {"load_face(FACE1,0)"}, RERUN},
    {"OverlayPicture", "@OVR ov1,0", {"load_overlay_picture(OV1,0)"}, GO},
    {"MakeMask", "@MAKE_MASK 3", {"generate_rule_mask(3)"}, GO},
    {"ScrollRunsItsOwnFrames", "@SCROLL pic,1,2", {"scroll_picture(PIC,1,2)"}, GO},
    {"MovieThatCannotPlayLetsTheScriptGoOn", "@ANIM #op", {"stop_voice()", "stop_se()", "extract_media_file(OP,0)"},
     END, [] {}, [] { EXPECT_EQ(g_words.BlockingEffect, 0); }},
    {"MaskWithoutAPictureEmptiesTheName", "@MASK", {"drop_rule_mask_picture()"}, END, [] { g_strings.rule_picture_name = "R"; },
     [] { EXPECT_EQ(g_strings.rule_picture_name, ""); }},
};

// The row name becomes the test name, so every name in CASES has to be unique and made only of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Commands, CommandTableTest, ::testing::ValuesIn(CASES),
                         [](const auto& instance) { return std::string(instance.param.name); });

class CommandTest : public script_test::ScriptFixture {};

// Operands no compiled line can carry, handed to the commands directly.
TEST_F(CommandTest, LayoutsAndSpriteMovesOutsideTheirBoundsChangeNothing) {
  // The hand-built instructions bypass the compiler, so only @STOP needs compiling; the slot is
  // passed only as the commands' context.
  start({"@STOP"});
  DecodedInstruction layout;
  layout.opcode = OP_SPR;
  layout.count = 8;
  // Eight values with 1 and 6 first; only the range check is under test, and it must stop the
  // command before any operation is logged.
  layout.values = {1, 6, -1, -1, -1, -1, -1, -1};
  DecodedInstruction sprite_move;
  sprite_move.opcode = OP_OBJ_MOVE;
  sprite_move.count = 6;
  sprite_move.values = {3, 0, 100, 0, 0, 0};
  std::vector<std::string> log;
  set_operation_log(&log);
  run_character_command(layout, g_script.slots[0]);
  run_sprite_command(sprite_move, g_script.slots[0]);
  // Detached before the assertions, because the log is a local of this test.
  set_operation_log(nullptr);
  EXPECT_TRUE(log.empty());
  // Each of the two calls reports one error, and one of them carries the character-count range
  // message.
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_TRUE(has_error("キャラクタ数範囲外"));
}

TEST_F(CommandTest, WhipperHoldsTheScriptOnItsRecord) {
  start({"!V1=1", "@WHIPPER 0", "!V1=2"});
  // Three turns are enough for the third line to run if @WHIPPER let the script go on.
  for (int frame = 0; frame < 3; ++frame) run_turn();
  // The @WHIPPER record starts where the first record ends, three head bytes past the first
  // record's operand length.
  const int whipper_record = 3 + g_script.slots[0].code[2];
  EXPECT_EQ(g_script.slots[0].pc, whipper_record);
  // V1 stays 1, so the "!V1=2" line was never reached.
  EXPECT_EQ(get_variable(1), 1);
}

}  // namespace

namespace {

// The opcodes no command word compiles to, carried by a record compiled from
// a command of the same operand shape with its opcode byte replaced.
class UnnamedOpcodeTest : public script_test::ScriptFixture {
 protected:
  // Compiles a line with the wanted operand layout, adds @WHIPPER 0 as the second record, then
  // overwrites byte 3 (the first record's opcode, right after its three-byte head) with an opcode
  // that no command word compiles to.
  void start_as(const std::string& line, int opcode) {
    start({line, "@WHIPPER 0"});
    g_script.slots[0].code[3] = static_cast<uint8_t>(opcode);
  }
};

TEST_F(UnnamedOpcodeTest, SpritePointWordsTakeVariables) {
  // Opcode 64 reuses the layout of @ZOOM_SPR: a byte index, then two 16-bit operands read here as
  // variable ids 10 and 11.
  start_as("@ZOOM_SPR 2,10,11", 64);  // uint8 k, then two variable ids
  set_variable(10, 70);
  set_variable(11, 80);
  EXPECT_EQ(script_step(0), 0);
  // With index 2 the test expects word 440 to be 1 and words 441 and 442 to hold the values of V10
  // and V11, not their ids.
  EXPECT_EQ(GameState()[440], 1);
  EXPECT_EQ(GameState()[441], 70);
  EXPECT_EQ(GameState()[442], 80);
}

TEST_F(UnnamedOpcodeTest, SpritePointOutOfTheWordsIsRefused) {
  // Index 40 falls outside the point words; the step still returns 0 and only an error is left.
  start_as("@ZOOM_SPR 40,10,11", 64);
  EXPECT_EQ(script_step(0), 0);
  EXPECT_FALSE(errors.empty());
}

TEST_F(UnnamedOpcodeTest, SpriteModeWordAndReset) {
  // Opcode 58 uses the one-byte layout of @SPECIAL; operand 1 stores 1 in state word 199 and asks
  // for a rerun.
  start_as("@SPECIAL 1", 58);
  script_step(0);
  EXPECT_EQ(GameState()[199], 1);
  EXPECT_EQ(g_words.ScriptRerunFlag, 1);

  // Reloads the slot with operand 4, which must clear sprite name 5 and zero state words 199 and
  // 455 set just below.
  start_as("@SPECIAL 4", 58);
  g_strings.sprite_names[5] = "STAR";
  GameState()[199] = 3;
  GameState()[455] = 9;
  script_step(0);
  EXPECT_EQ(g_strings.sprite_names[5], "");
  EXPECT_EQ(GameState()[199], 0);
  EXPECT_EQ(GameState()[455], 0);
}

}  // namespace
