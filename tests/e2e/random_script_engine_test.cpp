// The whole engine, headless and in-process, on many generated games: the
// scripts are random but valid sources built from the real command words
// with odd operands, compiled by our compiler, and also compiled records
// whose bytes (mostly code) are then damaged. Each game runs some hundred
// frames under random clicks, keys, wheel turns, dropped files and choice
// picks. Whatever a script says, the engine must not crash, must not read or
// write outside its buffers (the sanitizer build runs this), must keep its
// back buffer at the game's size, must still play a script dropped on it
// afterwards, and must come back to its start values: a fixed reference game
// plays the same before and after all the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "authoring/picture_encoder.h"
#include "base/little_endian.h"
#include "kit/headless.h"
#include "platform/sjis.h"
#include "present/compositor.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/interpreter.h"
#include "script/slot.h"
#include "script/variables.h"
#include "shell/state.h"
#include "support/engine_driver.h"
#include "support/game_builder.h"
#include "support/game_builder_archives.h"
#include "support/game_builder_scripts.h"

namespace {

using authoring::PackKind;
using test_support::TempFolder;

constexpr int GAME_WIDTH = 160;
constexpr int GAME_HEIGHT = 120;

constexpr const char* GAME_CONFIG =
    "config_name = \"EmakiRandom\"\n"
    "window_title = \"Emaki random\"\n"
    "game_width = 160\n"
    "game_height = 120\n"
    "screen_size_code = 4\n"
    "font_kind = 1\n"
    "font_size = 24\n";

// Composite definitions: parts far off the picture, a definition without
// lines, one naming itself and one naming another composite.
constexpr const char* CHARACTER_DEFINITIONS =
    "#RULE_SPR\n#ROOM\nBG01\nTINY,10,5\nGLASS,-50,99999\nWIDE,2147483647,-2147483648\n"
    "#EMPTY\n#SELF\n#SELF\n";
constexpr const char* BACKGROUND_DEFINITIONS =
    "#RULE_BG\n#SKY\nWIDE\nTINY,100000,-100000\nGLASS,3,3\n#NESTED\n#SKY\n#HALF\nTINY\n";

using Random = std::mt19937;

int below(Random& random, int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

template <size_t N>
const char* any_of(Random& random, const char* const (&choices)[N]) {
  return choices[below(random, static_cast<int>(N))];
}

const char* const NUMBERS[] = {
    "0",          "1",           "-1",         "2",   "3",         "5",    "10",    "16",     "100",   "127",   "128",
    "129",        "255",         "256",        "999", "1000",      "4000", "32767", "-32768", "32768", "65535", "65536",
    "2147483647", "-2147483648", "4294967296", "$FF", "$7FFFFFFF", "-$1",  "",      "X",      "-0"};

const char* const PICTURES[] = {"HUGE", "", "BG01", "bg01", "WIDE", "TINY", "GLASS", "#room", "#ROOM", "#sky",
                                "#nested", "#self", "#empty", "#half", "#missing", "#", "S", "SF00", "s0f0", "S0F0X",
                                "S123456", "SZZZ", "missing", "..\\kr_scr", "OP", "_start", "BG01X", "/etc/passwd",
                                // Shift-JIS: a lone lead byte, one ending the text, one whose
                                // second byte is a backslash, and full-width letters.
                                "\x82", "#\x82", "S\x82\xA0", "\x81\x5C", "\x82\x61\x82\x66,1"};

const char* const SOUNDS[] = {"", "SE01", "missing", "OP", "BGM01", "..\\..\\x", "CV", "\x82"};

// Plain variables, and the game-state (S) and settings (G) words the engine
// itself reads: play state, step mode, effect policy, layers, the zoom,
// the call and block depths, skip and volume settings.
const char* const VARIABLES[] = {
    "V0",   "V1",   "V2",   "V3",   "V9999", "B10",  "B39999", "F40",  "E2",   "D3",   "R4",   "L1",   "S0",
    "S1",   "S3",   "S5",   "S10",  "S11",   "S12",  "S14",    "S15",  "S16",  "S18",  "S19",  "S20",  "S50",
    "S52",  "S150", "S151", "S152", "S153",  "S154", "S155",   "S156", "S159", "S161", "S199", "S400", "S800",
    "S801", "S802", "S803", "S809", "S999",  "G0",   "G56",    "G62",  "G63",  "G65",  "G90",  "G94",  "G99"};

const char* const TARGETS[] = {"L1",   "L2",      "L3",         "SUB1",    "SUB1:L1",   "SUB2:L2",
                               "SUB2", "MISSING", "MISSING:L1", "_START",  "_start:L3", "SUB1:NOPE",
                               "",     ":",       "SUB2:",      "_SPRSET", "_BGSET:L1"};

const char* const LABELS[] = {"L1", "L2", "L3", "L4"};

const char* const OPERATORS[] = {"+", "-", "*", "/", "%", "&", "|", "==", "!=", ">", ">=", "<", "<=", "&&", "||"};

std::string operand(Random& random) {
  return below(random, 2) == 0 ? any_of(random, VARIABLES) : any_of(random, NUMBERS);
}

std::string expression(Random& random) {
  std::string text = operand(random);
  const int terms = below(random, 3);
  for (int i = 0; i < terms; ++i) text += std::string(any_of(random, OPERATORS)) + operand(random);
  return text;
}

// A field of a command's operand text by its kind letter.
std::string field(Random& random, char kind) {
  switch (kind) {
    case 'p':
      return any_of(random, PICTURES);
    case 's':
      return any_of(random, SOUNDS);
    case 't':
      return any_of(random, TARGETS);
    case 'l':
      return any_of(random, LABELS);
    case 'v':
      return any_of(random, VARIABLES);
    default:
      return any_of(random, NUMBERS);
  }
}

// Command words with the kinds of their fields; the count of fields given is
// itself random, so missing and extra fields occur.
struct CommandShape {
  const char* word;
  const char* fields;
};

const CommandShape COMMANDS[] = {
    {"BG", "pn"},         {"GRA", "pn"},        {"BGKEEP", "pn"},
    {"BGZOOM", "nnnn"},   {"SHAKE", "nnn"},     {"MASK", "p"},
    {"OVR", "pn"},        {"ANIM", "p"},        {"MAKE_MASK", "n"},
    {"FACE", "pn"},       {"SCROLL", "pnn"},    {"UPDATE", "n"},
    {"MFADE", "np"},      {"MEMCLR", ""},       {"SPR", "ppppn"},
    {"CLRS", "n"},        {"CLRB", "n"},        {"CHAR", "npnn"},
    {"DEL_CHAR", "n"},    {"BRING", "nnnn"},    {"IN_SPR", "nnnn"},
    {"OUT_SPR", "nnnn"},  {"MOV_SPR", "nnnn"},  {"POS_SPR", "nnnn"},
    {"TRANS_SPR", "nn"},  {"ZOOM_SPR", "nnn"},  {"OBJ_SET", "npnnn"},
    {"OBJ_DEL", "n"},     {"OBJ_IN", "nnnnn"},  {"OBJ_OUT", "nnnnn"},
    {"OBJ_MOV", "nnnnn"}, {"OBJ", "nvvvvv"},    {"CV", "s"},
    {"SE", "s"},          {"SELOOP", "sn"},     {"SEOFF", "n"},
    {"MUSIC", "n"},       {"MULTI", "s"},       {"LPSEFO", "nn"},
    {"LPSEFI", "snn"},    {"LPSEXF", "sn"},     {"XFADE", "n"},
    {"JMP", "t"},         {"CHAIN", "t"},       {"CALL", "t"},
    {"GO", "l"},          {"RETURN", ""},       {"END", ""},
    {"STOP", ""},         {"WIN_OPEN", "n"},    {"WIN_CLOSE", "n"},
    {"SLEEP", "n"},       {"UNTIL", "s"},       {"TW_SET", "n"},
    {"CLICK", ""},        {"CLS", ""},          {"CHG_TW", "nnnnnnnnnnn"},
    {"TW_MODE", "n"},     {"SAVE_THMB", "p"},   {"VSYNC", ""},
    {"GAMEINIT", ""},     {"TITLE", "p"},       {"SAVECTRL", "n"},
    {"MAP", "p"},         {"GAMECLR", ""},      {"LOAD", "n"},
    {"WHIPPER", "n"},     {"SETNAME", ""},      {"CONFIG", ""},
    {"VIEWER", "n"},      {"WATCH", "nv"},      {"SPECIAL", "n"},
    {"DBG_MODE", "n"},    {"ROLLMODE", "nnnn"}, {"GRA_ENTRY", "p"},
    {"GAME", ""},         {"DICT", "n"},        {"WEB", "p"},
    {"MAINTENANCE", "n"}, {"BREAK", ""},        {"EXITGAME", ""},
    {"NOSUCHWORD", "n"},
};

std::string command_line(Random& random) {
  const CommandShape& shape = COMMANDS[below(random, std::size(COMMANDS))];
  // The game's end ends the run early; keep it rare.
  if (std::string_view(shape.word) == "EXITGAME" && below(random, 4) != 0) return "@CLICK";
  std::string line = std::string("@") + shape.word;
  const int given = below(random, static_cast<int>(std::strlen(shape.fields)) + 2);
  for (int i = 0; i < given; ++i) {
    const char kind = shape.fields[0] == '\0' ? 'n' : shape.fields[std::min<size_t>(i, std::strlen(shape.fields) - 1)];
    line += (i == 0 ? " " : ",") + field(random, kind);
  }
  return line;
}

class ScriptWriter {
 public:
  explicit ScriptWriter(Random& random) : random_(random) {}

  std::string script(int statements) {
    for (int i = 0; i < statements; ++i) statement(0);
    return text_;
  }

 private:
  void line(const std::string& text) { text_ += text + "\n"; }

  void block(int depth, int statements) {
    line(below(random_, 40) == 0 ? "" : "{");
    for (int i = 0; i < statements; ++i) statement(depth + 1);
    line(below(random_, 40) == 0 ? "" : "}");
  }

  void choice_block(int depth, const std::string& header) {
    line(header);
    line("{");
    const int items = below(random_, 4) + (below(random_, 10) == 0 ? 20 : 0);
    for (int i = 0; i < items; ++i) {
      const int kind = below(random_, 5);
      if (kind == 0)
        line("<(" + expression(random_) + ")item " + std::to_string(i));
      else if (kind == 1)
        line("<CANCEL");
      else
        line("<item " + std::to_string(i));
      for (int n = below(random_, 3); n > 0; --n) statement(depth + 1);
    }
    line("}");
  }

  void statement(int depth) {
    const bool nest = depth < 11;
    switch (below(random_, 16)) {
      case 0:
      case 1:
      case 2:
      case 3:
        return line(command_line(random_));
      case 4:
      case 5:
        return line(std::string("!") + any_of(random_, VARIABLES) + "=" + expression(random_));
      case 6:
        return line(below(random_, 3) == 0   ? "A line of text."
                    : below(random_, 2) == 0 ? "No wait here.\\"
                                             : "\x82\xA0\x82");
      case 7:
        return line(below(random_, 2) == 0 ? "\\" : "=");
      case 8:
        return line(std::string(":") + any_of(random_, LABELS));
      case 9:
        return line(below(random_, 3) == 0   ? ">$" + std::to_string(below(random_, 5))
                    : below(random_, 2) == 0 ? ">Speaker"
                                             : "\x81\x79Name\x81\x7A said this.");
      case 10:
        if (!nest) return;
        line("@IF " + expression(random_));
        block(depth, below(random_, 3));
        if (below(random_, 2) == 0) {
          line("@ELSE");
          block(depth, below(random_, 3));
        }
        return;
      case 11:
        if (!nest) return;
        line(below(random_, 2) == 0 ? "@LOOP" : "@LOOP " + expression(random_));
        block(depth, below(random_, 4));
        return;
      case 12:
        if (!nest) return;
        return choice_block(depth,
                            below(random_, 2) == 0 ? "@SELECT" : std::string("@SELECT ") + any_of(random_, VARIABLES));
      case 13:
        if (!nest) return;
        return choice_block(depth,
                            below(random_, 2) == 0 ? "@SWITCH" : std::string("@CLICKMAP ") + any_of(random_, PICTURES));
      case 14:
        return line(std::string("@IF ") + expression(random_) + " " + command_line(random_));
      default:
        return line(below(random_, 2) == 0 ? "@BREAK" : "// a comment");
    }
  }

  Random& random_;
  std::string text_;
};

// The game's pictures, encoded once: the game's size, a wide one to pan,
// a single pixel, a translucent tall one and a large one to zoom.
const std::vector<authoring::PackEntry>& game_pictures() {
  static const std::vector<authoring::PackEntry> entries = [] {
    struct Named {
      const char* name;
      int width;
      int height;
      uint32_t bgra;
    };
    const Named pictures[] = {{"BG01", GAME_WIDTH, GAME_HEIGHT, 0xFF2040C0u},
                              {"WIDE", 400, 40, 0xFF00C000u},
                              {"TINY", 1, 1, 0xFFFFFFFFu},
                              {"GLASS", 24, 300, 0x80FF0000u},
                              {"HUGE", 1600, 1200, 0xFF808080u}};
    std::vector<authoring::PackEntry> encoded;
    for (const Named& p : pictures)
      encoded.push_back(test_support::solid_picture_entry(p.name, p.width, p.height, p.bgra));
    return encoded;
  }();
  return entries;
}

// A script's compiled record, whatever errors its source had: a game ships
// whatever the tool produced.
std::vector<uint8_t> compiled_record(const std::string& name, const std::string& text,
                                     const compiler::CompileOptions& options = {}) {
  test_scripts::CompileSettings settings;
  settings.encoding = test_scripts::SourceEncoding::ShiftJis;
  settings.options = options;
  return test_scripts::compile_script_text(name, text, settings).record;
}

// Changes `count` bytes of the record to random values: bytes of the code,
// and now and then any byte (the header, the label offsets, the strings).
void damage_record(std::vector<uint8_t>& record, Random& random, int count) {
  const uint32_t code_size = read_le32(&record[4]);
  for (int i = 0; i < count; ++i) {
    const bool anywhere = code_size == 0 || below(random, 8) == 0;
    const size_t at =
        anywhere ? below(random, static_cast<int>(record.size())) : 16 + below(random, static_cast<int>(code_size));
    const int kind = below(random, 4);
    record[at] = kind == 0 ? 0 : kind == 1 ? 0xFF : static_cast<uint8_t>(below(random, 256));
  }
}

// The script a dropped file names to show the story still answers.
constexpr int LIVE_VARIABLE = 100;
constexpr const char* LIVE_SCRIPT = "!V100=1\n@WHIPPER 0\n";

struct GameScripts {
  std::string start;
  std::string sub1;
  std::string sub2;
  // How text lines end their pages and read "【name】" lines; the game's
  // configuration says the same.
  compiler::CompileOptions options;
};

// Writes a game folder: configuration, the scripts (damaged when asked),
// the definitions, pictures and a movie entry that holds no movie.
void write_game(const TempFolder& game, const GameScripts& scripts, Random& random, int damaged_bytes) {
  const std::string config = std::string(GAME_CONFIG) +
                             "text_flow_mode = " + std::to_string(scripts.options.text_flow_mode) + "\n" +
                             "bracket_name_mode = " + std::to_string(scripts.options.bracket_name_mode) + "\n";
  ASSERT_TRUE(test_support::write_game_config(game.path(), config));
  std::vector<authoring::PackEntry> entries;
  const std::pair<const char*, const std::string*> named[] = {
      {"_START", &scripts.start}, {"SUB1", &scripts.sub1}, {"SUB2", &scripts.sub2}};
  for (const auto& [name, text] : named) {
    std::vector<uint8_t> record = compiled_record(name, *text, scripts.options);
    if (damaged_bytes > 0) damage_record(record, random, damaged_bytes);
    entries.push_back(test_support::pack_entry(name, std::move(record)));
  }
  entries.push_back(test_support::pack_entry("LIVE", compiled_record("LIVE", LIVE_SCRIPT)));
  entries.push_back(test_support::pack_entry("_SPRSET", compiled_record("_SPRSET", CHARACTER_DEFINITIONS)));
  entries.push_back(test_support::pack_entry("_BGSET", compiled_record("_BGSET", BACKGROUND_DEFINITIONS)));
  test_support::pack_archive(game.path(), "kr_scr.kru", PackKind::Script, std::move(entries));
  test_support::pack_archive(game.path(), "kr_gra.kru", PackKind::Graphic, game_pictures());
  test_support::pack_archive(game.path(), "kr_anim.kru", PackKind::Media,
                             {test_support::pack_entry("OP", {0, 0, 1, 0xBA, 1, 2, 3})});
}

const int KEYS[] = {1, 28, 29, 42, 54, 57, 200, 208, 14, 15, 59, 60, 255};
const char* const DROPPED[] = {"SUB1.S", "/x/SUB2.CMP", "MISSING.S", "", "\\", ".S", "_START"};

// Schedules random input: clicks anywhere (also off the screen), keys, wheel
// turns, dropped files, and choice picks the open choice takes.
void schedule_input(EngineDriver& driver, Random& random, int frames) {
  for (int frame = 1; frame < frames; ++frame) {
    switch (below(random, 8)) {
      case 0:
      case 1:
        driver.click_at(frame, below(random, GAME_WIDTH + 40) - 20, below(random, GAME_HEIGHT + 40) - 20,
                        1 + below(random, 3));
        break;
      case 2:
        driver.key_at(frame, KEYS[below(random, std::size(KEYS))]);
        break;
      case 3:
        driver.wheel_at(frame, below(random, 7) - 3);
        break;
      case 4:
        if (below(random, 8) == 0) {
          const std::string file = any_of(random, DROPPED);
          driver.at_frame(frame, [file] { kit::inject_dropped_file(file); });
        }
        break;
      default:
        break;
    }
    const int pick = below(random, 4) - 1;
    driver.at_frame(frame, [pick] {
      if (g_words.GameMode != GAME_TEXT_CHOICE && g_words.GameMode != GAME_MAP_CHOICE) return;
      if (pick < 0)
        pick_choice_cancel();
      else
        pick_choice_item(pick);
    });
  }
}

// Whatever state the story was left in, a script file dropped on the window
// gets played: the engine is never stuck for good. Only a shake may still be
// running its (at most some thousand) frames.
void expect_story_still_answers(EngineDriver& driver) {
  if (driver.loop_ended()) return;
  constexpr int PROBE_FRAMES = 300;
  const int first = driver.frames_run();
  driver.at_frame(first, [] { kit::inject_dropped_file("/dropped/LIVE.S"); });
  for (int frame = first + 2; frame < first + PROBE_FRAMES; frame += 3) driver.click_at(frame, 10, 10);
  for (int frame = 0; frame < PROBE_FRAMES && get_variable(LIVE_VARIABLE) == 0; ++frame) driver.run_frames(1);
  if (driver.loop_ended() || g_shake.steps_left > 0) return;
  EXPECT_EQ(get_variable(LIVE_VARIABLE), 1)
      << "game mode " << g_words.GameMode << ", text state " << g_words.TextState << ", blocking effect "
      << g_words.BlockingEffect << ", overlay " << g_words.OverlayMode;
}

// What a finished run shows: a hash of the last picture and the words a
// script writes.
struct RunDigest {
  bool started = false;
  int frames = 0;
  uint64_t picture_hash = 0;
  std::vector<int32_t> variables;
  int32_t game_mode = 0;

  bool operator==(const RunDigest&) const = default;
};

// Plays the game in the folder for `frames` frames and checks what must hold
// whatever the script did.
RunDigest play(const std::string& folder, uint32_t seed, int frames) {
  Random random(seed);
  RunDigest digest;
  EngineDriver driver(folder);
  digest.started = driver.start_result() == EngineStart::RUNNING;
  if (!digest.started) return digest;
  // The start seeds the C random numbers from the clock; the run repeats.
  driver.at_frame(0, [seed] { std::srand(seed); });
  schedule_input(driver, random, frames);
  digest.frames = driver.run_frames(frames);
  const kit::BackBuffer buffer = driver.back_buffer();
  EXPECT_EQ(buffer.width, GAME_WIDTH);
  EXPECT_EQ(buffer.height, GAME_HEIGHT);
  EXPECT_NE(buffer.pixels, nullptr);
  if (buffer.pixels != nullptr) {
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < buffer.width * buffer.height; ++i) hash = (hash ^ buffer.pixels[i]) * 1099511628211ull;
    digest.picture_hash = hash;
  }
  for (int id = 0; id < 8; ++id) digest.variables.push_back(get_variable(id));
  digest.game_mode = g_words.GameMode;
  expect_story_still_answers(driver);
  return digest;
}

class RandomScriptEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reports are converted as a capture sees them, damaged text included.
    previous_capture_ = set_error_capture([](int, const std::string& message) {
      EXPECT_LE(platform::cp932_to_utf8(message).size(), 4 * message.size());
    });
  }
  void TearDown() override { set_error_capture(previous_capture_); }

  // A fixed game that draws, calls, picks and counts; it must play the same
  // whenever it runs.
  RunDigest play_reference_game() {
    TempFolder game;
    Random random(7);
    write_game(game,
               {"!V1=1\n@BG #room,0\n@BGZOOM 2000,0,40,30\n@CALL SUB1:L1\n@SELECT V2\n{\n<a\n!V3=1\n<b\n!V3=2\n}\n"
                "@LOOP V4<5\n{\n!V4=V4+1\n}\nThe end.\n@OVR TINY,0\n",
                "!V5=9\n:L1\n!V6=V6+7\n@RETURN\n",
                "@END\n",
                {}},
               random, 0);
    return play(game.path(), 11, 60);
  }

 private:
  ErrorCapture previous_capture_;
};

TEST_F(RandomScriptEngineTest, GeneratedScriptsNeverBreakTheEngine) {
  const RunDigest before = play_reference_game();
  EXPECT_TRUE(before.started);
  EXPECT_GT(before.frames, 0);
  EXPECT_EQ(before.variables[1], 1);
  EXPECT_EQ(before.variables[6], 7);

  constexpr int GAMES = 24;
  for (int game_number = 0; game_number < GAMES; ++game_number) {
    SCOPED_TRACE("generated game " + std::to_string(game_number));
    Random random(1000 + game_number);
    GameScripts scripts;
    // The first script starts over at its end, so the story keeps running.
    scripts.start = ScriptWriter(random).script(40) + "@JMP _START\n";
    scripts.sub1 = ScriptWriter(random).script(20);
    scripts.sub2 = ScriptWriter(random).script(20);
    scripts.options = {below(random, 3), below(random, 3)};
    TempFolder game;
    write_game(game, scripts, random, 0);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(play(game.path(), 2000 + game_number, 150).started);
  }

  EXPECT_EQ(play_reference_game(), before);
}

TEST_F(RandomScriptEngineTest, DamagedCodeNeverBreaksTheEngine) {
  const RunDigest before = play_reference_game();
  constexpr int GAMES = 24;
  int started = 0;
  for (int game_number = 0; game_number < GAMES; ++game_number) {
    SCOPED_TRACE("damaged game " + std::to_string(game_number));
    Random random(5000 + game_number);
    GameScripts scripts;
    scripts.start = ScriptWriter(random).script(30);
    scripts.sub1 = ScriptWriter(random).script(15);
    scripts.sub2 = ScriptWriter(random).script(15);
    scripts.options = {below(random, 3), below(random, 3)};
    TempFolder game;
    write_game(game, scripts, random, 1 + below(random, 12));
    if (HasFatalFailure()) return;
    // A damaged first script may be refused at the start; most are not.
    if (play(game.path(), 6000 + game_number, 120).started) started += 1;
  }
  EXPECT_GT(started, GAMES / 2);
  EXPECT_EQ(play_reference_game(), before);
}

// Commands with extreme operands never leave the story stuck: with a click
// now and then, the line after each one is reached.
TEST_F(RandomScriptEngineTest, ExtremeOperandsLetTheStoryGoOn) {
  const char* const commands[] = {
      "@SHAKE 0,5,-100",
      "@SHAKE 2,-32768,-32768",
      "@SHAKE 255,32767,-1",
      "@SLEEP -1",
      "@SLEEP -32768",
      "@SLEEP 32767",
      "@BGZOOM 2000,-1000,5,5",
      "@BGZOOM -32768,32767,-32768,32767",
      "@UPDATE 255",
      "@MFADE -5,S000",
      "@WIN_OPEN -100",
      "@WIN_CLOSE 32767",
      "@ANIM OP",
      "@ANIM #OP",
      "@ANIM missing",
      "@MASK missing",
      "@BG #room,255",
      "@BG S000,-1",
      "@SCROLL BG01,255,-1",
      "@UNTIL CV",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    TempFolder game;
    Random random(1);
    write_game(game, {std::string(command) + "\n!V7=1\n@WHIPPER 0\n", "", "", {}}, random, 0);
    EngineDriver driver(game.path());
    ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
    for (int frame = 2; frame < 150; frame += 4) driver.click_at(frame, 10, 10);
    driver.run_frames(150);
    EXPECT_EQ(get_variable(7), 1);
  }
}

// A script started by the player (here a dropped file) runs from its first
// line, even when the frame before ended on a condition that failed and so
// left the record after it to be passed over. Step mode (S10) ends the
// frame after every instruction, so the condition is the frame's last.
TEST_F(RandomScriptEngineTest, DroppedScriptRunsItsFirstLine) {
  TempFolder game;
  Random random(1);
  write_game(game, {"!S10=1\n@IF V0==1\n!V1=1\n", "", "", {}}, random, 0);
  EngineDriver driver(game.path());
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  driver.at_frame(2, [] { kit::inject_dropped_file("/dropped/LIVE.S"); });
  driver.run_frames(6);
  EXPECT_EQ(g_strings.script_slot_names[0], "LIVE");
  EXPECT_EQ(get_variable(LIVE_VARIABLE), 1);
}

// Soft images and graphs alive in the kit: handle numbers are given out in
// order and never twice, so every number below a fresh one is looked at.
int live_pictures() {
  const int newest = kit::MakeARGB8ColorSoftImage(1, 1);
  kit::DeleteSoftImage(newest);
  int live = 0;
  for (int handle = 1; handle < newest; ++handle) {
    int width = 0;
    int height = 0;
    if (kit::GetSoftImageSize(handle, &width, &height) == 0) live += 1;
    if (kit::GetGraphSize(handle, &width, &height) == 0) live += 1;
  }
  return live;
}

// A story that keeps changing its pictures holds no more of them over time.
TEST_F(RandomScriptEngineTest, ChangingPicturesKeepsNoneBehind) {
  TempFolder game;
  Random random(1);
  write_game(game,
             {":L1\n@BG BG01,0\n@BG #room,0\n@BGZOOM 2000,0,10,10\n@BG #sky,0\n@BG WIDE,0\n@BGZOOM 500,100,1,1\n"
              "@BG GLASS,0\n@BGZOOM 0,0,0,0\n@MASK GLASS\n@MASK TINY\n@BG S123,0\n@ANIM OP\n!S15=V1\n!V1=V1+1\n"
              "@BGKEEP #half,0\n@SLEEP 20\n@GO L1\n",
              "",
              "",
              {}},
             random, 0);
  EngineDriver driver(game.path());
  ASSERT_EQ(driver.start_result(), EngineStart::RUNNING);
  driver.run_frames(40);
  const int early = live_pictures();
  driver.run_frames(200);
  EXPECT_GT(get_variable(1), 20);
  EXPECT_LE(live_pictures(), early);
}

}  // namespace
