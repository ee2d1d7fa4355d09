// The text engine: typing speed per frame, line breaking, tags, the
// history, and name substitution. The atlas cells stay empty: only where
// glyphs land matters here.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/text_area_words.h"
#include "present/text_engine.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/operation_log.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "support/test_fonts.h"

namespace {

constexpr int PITCH_X = 32;
constexpr int PITCH_Y = 40;

std::string cp932(const std::string& utf8) { return platform::utf8_to_cp932(utf8); }

class TextEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    test_support::size_empty_glyph_atlas(24);
    auto& state = GameState();
    state[1] = 1;
    state[190] = 20;
    state[192] = PITCH_X;
    state[193] = PITCH_Y;
    g_text.TypeSpeed = 2;
    log.clear();
    set_operation_log(&log);
  }
  void TearDown() override {
    set_operation_log(nullptr);
    reset_engine_state();
  }

  // The interpreter's hand-over: the line, then one typing step.
  static void hand_over(const std::string& utf8_line) {
    g_strings.PendingLine = cp932(utf8_line);
    text_display_step();
  }
  // Glyphs added by one typing step.
  static int step() {
    const size_t before = g_page_glyphs.size();
    text_display_step();
    return static_cast<int>(g_page_glyphs.size() - before);
  }
  static void type_out(const std::string& utf8_line) {
    hand_over(utf8_line);
    for (int i = 0; i < 100 && g_text.TypingState != 0; ++i) text_display_step();
    ASSERT_EQ(g_text.TypingState, 0);
  }
  // Column (in bytes) and row of each glyph.
  static std::vector<std::pair<int, int>> places() {
    std::vector<std::pair<int, int>> result;
    for (const PageGlyph& glyph : g_page_glyphs) result.emplace_back(glyph.x * 2 / PITCH_X, (glyph.y - 12) / PITCH_Y);
    return result;
  }
  bool logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

  std::vector<std::string> log;
};

TEST_F(TextEngineTest, GlyphsPerFrameFollowTheTypingSpeed) {
  struct Case {
    int speed;
    int per_frame;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 2}}) {
    SCOPED_TRACE(c.speed);
    SetUp();
    g_text.TypeSpeed = c.speed;
    hand_over("あいうえおかきくけこ");
    step();  // the line's first frame runs a second step
    EXPECT_EQ(step(), c.per_frame);
    EXPECT_EQ(step(), c.per_frame);
  }
  SetUp();
  g_text.TypeSpeed = 0;
  hand_over("あいうえお");
  EXPECT_EQ(g_page_glyphs.size(), 5u);
  EXPECT_EQ(GameState()[14], 1);
}

TEST_F(TextEngineTest, AutoModeTypesByItsSpeed) {
  // G69 127 gives auto speed 9: a step every 9 / 4 + 1 frames, a glyph each.
  g_words.AutoSpeed = (255 - 127) / 16 + 1;
  SettingsBlock()[69] = 127;
  hand_over("あいうえおかきくけこ");
  step();
  std::vector<int> counts;
  for (int i = 0; i < 6; ++i) counts.push_back(step());
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 0, 0, 1, 0}));

  SetUp();
  SettingsBlock()[69] = 255;
  g_words.AutoSpeed = 1;
  hand_over("あいうえお");
  EXPECT_EQ(g_page_glyphs.size(), 5u);
}

TEST_F(TextEngineTest, LinesBreakByTheColumnsAndTheForbiddenStarts) {
  GameState()[190] = 4;  // eight byte columns
  struct Case {
    const char* name;
    int indent;
    std::vector<const char*> lines;
    std::vector<std::pair<int, int>> places;
  };
  const Case cases[] = {
      {"a closing stop hangs past the last cell", 0, {"あいうえ。"}, {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}}},
      {"another last character wraps", 0, {"あいうえお"}, {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {0, 1}}},
      {"a closing bracket takes the last cell's character along", 0, {"あいう漢」か"},
       {{0, 0}, {2, 0}, {4, 0}, {0, 1}, {2, 1}, {4, 1}}},
      {"an opening bracket starts an indented page at column 0", 1, {"「あ"}, {{0, 0}, {2, 0}}},
      {"indented pages start at column 2", 1, {"あい"}, {{2, 0}, {4, 0}}},
      {"wrapped and new rows start at column 2", 1, {"あいうえ", "「か"}, {{2, 0}, {4, 0}, {6, 0}, {2, 1}, {2, 2}, {4, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    end_text_page();
    g_config.text_indent = c.indent;
    for (const char* line : c.lines) type_out(line);
    EXPECT_EQ(places(), c.places);
  }
}

TEST_F(TextEngineTest, TagsSetTheirWordsAndSayWhetherTypingStops) {
  struct Case {
    const char* tag;
    bool skipping;
    bool stops;
    const char* operation;  // logged, or "" for none
    std::function<bool()> check;
  };
  const Case cases[] = {
      {"", false, false, "", [] { return true; }},
      {"=", false, true, "", [] { return g_words.TextState == 2; }},
      {"U", false, false, "", [] { return g_words.TextState == 0; }},
      {"U", true, true, "", [] { return g_words.TextState == 0; }},
      {"U CV", false, false, "", [] { return g_words.TextState == 0; }},
      {"U X", false, true, "", [] { return g_words.TextState == 0; }},
      {"cv a01", false, false, "play_voice(A01)", [] { return true; }},
      {"cv a01", true, false, "", [] { return true; }},
      {"se s1", false, false, "play_se(S1)", [] { return true; }},
      {"SEOFF", true, false, "stop_se()", [] { return true; }},
      {"face f1", true, false, "load_face(F1,4)", [] { return true; }},
      {"ATONCE", false, true, "", [] { return g_text.AtOnceFlag == 1; }},
      {"W 500", false, true, "", [] { return g_words.TimedWaitMs == 500; }},
      {"W 500", true, false, "", [] { return g_words.TimedWaitMs == 0; }},
      {"S 3", false, true, "", [] { return g_text.TagDelay == 3 && g_text.TagDelayCounter == 3; }},
      {"S -5", false, true, "", [] { return g_text.TagDelay == 0; }},
      {"C f00", false, false, "", [] { return (g_text.TextColour & 0xFFFFFF) == 0xF00000; }},
      {"SPR a", false, false, "", [] { return true; }},
      {"FONT a", false, false, "", [] { return true; }},
      {"NOSUCH", false, false, "", [] { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + (c.skipping ? " skipping" : ""));
    SetUp();
    g_words.SkipFlag = c.skipping ? 1 : 0;
    EXPECT_EQ(run_text_tag(c.tag), c.stops);
    EXPECT_TRUE(c.check());
    if (*c.operation != '\0') {
      EXPECT_EQ(log, std::vector<std::string>{c.operation});
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
  SetUp();
  EXPECT_FALSE(run_text_tag(cp932("~るび")));
  EXPECT_EQ(g_page_glyphs.size(), 2u) << "ruby glyphs";
}

// A page laid out again (a load, a history page, the replay's return):
// colour and ruby tags act, voices and effects may sound but set nothing,
// and no other tag changes a word.
TEST_F(TextEngineTest, TagsOfAPageLaidOutAgainChangeNoStateButTheColour) {
  struct Case {
    const char* tag;
    const char* operation;  // logged, or "" for none
  };
  const Case cases[] = {
      {"=", ""},      {"U", ""},          {"U CV", ""},   {"cv a01", "play_voice(A01)"}, {"se s1", "play_se(S1)"},
      {"bg b1", ""},  {"face f1", ""},    {"ATONCE", ""}, {"W 500", ""},                {"S 3", ""},
      {"C f00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    SetUp();
    g_strings.last_voice_name = "V0";
    const bool stops = run_text_tag(c.tag, TagRun::relayout);
    EXPECT_EQ(stops, std::string(c.tag) == "=") << "only a click wait, for its caller to judge";
    EXPECT_EQ(g_words.TextState, 0);
    EXPECT_EQ(g_text.ClickWaitTagEnd, 0);
    EXPECT_EQ(g_text.AtOnceFlag, 0);
    EXPECT_EQ(g_words.TimedWaitMs, 0);
    EXPECT_EQ(g_text.TagDelay, 0);
    EXPECT_EQ(g_strings.last_voice_name, "V0");
    EXPECT_EQ(log, *c.operation == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.operation});
  }
  EXPECT_EQ(g_text.TextColour & 0xFFFFFF, 0xF00000u);
  SetUp();
  EXPECT_FALSE(run_text_tag(cp932("~るび"), TagRun::relayout));
  EXPECT_EQ(g_page_glyphs.size(), 2u) << "ruby glyphs";
}

TEST_F(TextEngineTest, AClickWaitTagHoldsTypingUntilTheClick) {
  hand_over("あ[=]い");
  for (int i = 0; i < 5; ++i) step();
  EXPECT_EQ(g_page_glyphs.size(), 1u);
  EXPECT_EQ(g_words.TextState, 2);
  g_words.TextState = 0;
  step();
  EXPECT_EQ(places(), (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}}));
  EXPECT_EQ(g_text.TypingState, 0);
}

TEST_F(TextEngineTest, DamagedTagsAndNegativeDelaysStillFinish) {
  // The '[' goes with the byte after it: the lead byte of "い".
  type_out("あ[いう");
  EXPECT_EQ(g_page_glyphs.size(), 2u);
  end_text_page();
  GameState()[20] = -7;  // a forced auto speed below 1 counts as 1
  type_out("[S -1]あい[W -3]う");
  EXPECT_EQ(g_page_glyphs.size(), 3u);
  EXPECT_EQ(g_words.AutoSpeed, 1);
  // A lead byte at the end of the line is dropped.
  end_text_page();
  type_out("あ\x82");
  EXPECT_EQ(g_page_glyphs.size(), 1u);
}

TEST_F(TextEngineTest, ARedrawLaysTheLinesOutAgainWholeInOneColour) {
  GameState()[190] = 4;
  type_out("あ");
  redraw_text_lines(0xFF00FF00u, {cp932("あいうえお"), cp932("か[S 2]き[=]け"), cp932("く")});
  // Tags that stop typing stop no line laid out again, and set nothing.
  EXPECT_EQ(places(),
            (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {4, 0}, {6, 0}, {0, 1}, {0, 2}, {2, 2}, {4, 2}, {0, 3}}));
  EXPECT_EQ(g_text.TagDelay, 0);
  EXPECT_EQ(g_words.TextState, 0);
}

// The red of a glyph's first pixel, with every atlas cell filled solid: the
// glyph's colour as drawn.
int glyph_red(const PageGlyph& glyph) {
  const auto* pixel = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(glyph.image));
  return pixel == nullptr ? -1 : pixel[2];
}

std::vector<int> page_reds() {
  std::vector<int> reds;
  for (const PageGlyph& glyph : g_page_glyphs) reds.push_back(glyph_red(glyph));
  return reds;
}

TEST_F(TextEngineTest, AColourTagColoursTheGlyphsTypedAfterIt) {
  for (const int speed : {1, 0}) {
    SCOPED_TRACE(speed);
    SetUp();
    std::fill(g_startup.atlas.cells.begin(), g_startup.atlas.cells.end(), uint8_t{255});
    g_text.TypeSpeed = speed;
    g_text.TextColour = 0xFF00FFFFu;
    type_out("あ[C f00]いう[C 0ff]えお");
    EXPECT_EQ(page_reds(), (std::vector<int>{0, 0xF0, 0xF0, 0, 0}));
  }
  // A redraw keeps its own colour whatever the tags say.
  redraw_text_lines(0xFFFF0000u, {cp932("あ[C 0ff]い")});
  EXPECT_EQ(page_reds(), (std::vector<int>{255, 255}));
}

TEST_F(TextEngineTest, GlyphsPastTheListTakeTheirColumnsOnly) {
  // 2001 characters fill a row; the two after them wrap only if the
  // glyphs past the list still take their columns.
  GameState()[190] = 2001;
  std::string line;
  for (int i = 0; i < 2003; ++i) line += cp932("あ");
  g_strings.PendingLine = line;
  g_text.TypeSpeed = 0;
  text_display_step();
  EXPECT_EQ(g_page_glyphs.size(), PAGE_GLYPH_LIMIT);
  EXPECT_EQ(g_text.TextRow, 2);
  EXPECT_EQ(g_text.TypingState, 0);
}

TEST_F(TextEngineTest, PagesJoinTheHistory) {
  g_strings.HistorySpeaker = "N";
  g_text.PageLines = {"x[cv a]y", "", "[CV b]z[cv c]"};
  end_text_page();
  ASSERT_EQ(g_history.text.size(), 1u);
  EXPECT_EQ(g_history.text[0], "xy\nz");
  EXPECT_EQ(g_history.voices[0], "N,a,c");
  EXPECT_TRUE(g_text.PageLines.empty());
  EXPECT_TRUE(g_strings.HistorySpeaker.empty());

  // Tags alone, or line breaks once they are gone, make no page.
  g_text.PageLines = {"[cv d][S 1]"};
  end_text_page();
  g_text.PageLines = {"[W 1]", "[C fff]"};
  end_text_page();
  EXPECT_EQ(g_history.text.size(), 1u);
  // A voice tag without its end stops the collection.
  g_text.PageLines = {"w[cv e"};
  end_text_page();
  EXPECT_EQ(g_history.voices.back(), ",");

  // The scene beside the text.
  GameState()[150] = 1;
  GameState()[151] = 2;
  GameState()[157] = 3;
  GameState()[158] = 4;
  g_strings.background_name = "BG1";
  g_text.PageLines = {"v"};
  end_text_page();
  EXPECT_EQ(g_history.background.back(), "BG1,2,3,4");
  EXPECT_EQ(g_history.characters.back(), "");

  GameState()[1] = 0;  // no game in play: the page is cleared, not recorded
  g_text.PageLines = {"u"};
  end_text_page();
  EXPECT_EQ(g_history.text.size(), 3u);
  EXPECT_TRUE(g_text.PageLines.empty());
}

TEST_F(TextEngineTest, TheHistoryKeepsItsLastPages) {
  for (int i = 0; i < 301; ++i) {
    g_text.PageLines = {"p" + std::to_string(i)};
    end_text_page();
  }
  for (const auto* list : {&g_history.text, &g_history.background, &g_history.characters, &g_history.voices})
    EXPECT_EQ(list->size(), 251u);
  EXPECT_EQ(g_history.text.front(), "p50");
}

TEST_F(TextEngineTest, NamesReplaceTheirPlaceholdersOnce) {
  std::vector<std::string> errors;
  const ErrorCapture previous = set_error_capture([&](int, const std::string& m) { errors.push_back(m); });
  g_strings.names[0] = cp932("太郎");
  g_strings.names[3] = "C";
  EXPECT_EQ(substitute_names(cp932("＄０と$3、$0")), cp932("太郎とC、太郎"));
  // Names that hold a placeholder themselves are inserted as they are.
  g_strings.names[0] = cp932("＄０");
  EXPECT_EQ(substitute_names("$0$0"), cp932("＄０＄０"));
  g_strings.names[0] = "a$0";
  EXPECT_EQ(substitute_names("$0"), "a$0");
  EXPECT_TRUE(errors.empty());
  // A result past 4096 bytes is cut, at a character boundary.
  g_strings.names[0] = "x" + cp932("あいうえおかきくけこ");
  std::string many;
  for (int i = 0; i < 300; ++i) many += "$0";
  const std::string cut = substitute_names(many);
  EXPECT_LE(cut.size(), 4096u);
  EXPECT_GT(cut.size(), 4090u);
  size_t end = 0;
  while (end < cut.size()) end += platform::sjis_char_length(cut, end);
  EXPECT_EQ(end, cut.size());
  EXPECT_NE(cut.back(), '\x82') << "no lead byte left alone";
  EXPECT_FALSE(errors.empty());
  set_error_capture(previous);
}

// The page is drawn as one batch that the kit may copy from the last frame:
// every frame must still show the page as it is now, where the window is now,
// over the picture under it now.
TEST(TextEngineDrawing, EachFrameShowsThePageAsItIsNow) {
  reset_engine_state();
  kit::resize_back_buffer(64, 48);
  auto glyph = [](uint32_t colour) {
    const int image = kit::MakeARGB8ColorSoftImage(6, 6);
    auto* pixels = static_cast<uint32_t*>(kit::GetImageAddressSoftImage(image));
    for (int i = 0; i < 36; ++i) pixels[i] = (i % 6 == 0 ? 0x80000000u : 0xFF000000u) | colour;
    return PageGlyph{image, kit::CreateGraphFromSoftImage(image), 0, 0};
  };
  auto expect_frame = [](const char* what, uint32_t under) {
    const kit::BackBuffer screen = kit::back_buffer();
    const size_t size = static_cast<size_t>(screen.width) * screen.height;
    std::vector<uint32_t> expected(size, under);
    for (int frame = 0; frame < 3; ++frame) {  // drawn, kept, then copied
      std::fill(screen.pixels, screen.pixels + size, under);
      draw_text_glyphs();
      const std::vector<uint32_t> shown(screen.pixels, screen.pixels + size);
      std::fill(screen.pixels, screen.pixels + size, under);
      const int left = GameState()[WINDOW_X] + GameState()[TEXT_AREA_X];
      const int top = GameState()[WINDOW_Y] + GameState()[TEXT_AREA_Y];
      for (const PageGlyph& g : g_page_glyphs) kit::DrawGraph(left + g.x, top + g.y, g.graph, 1);
      EXPECT_EQ(shown, std::vector<uint32_t>(screen.pixels, screen.pixels + size)) << what << ", frame " << frame;
    }
  };
  GameState()[WINDOW_Y] = 20;
  GameState()[TEXT_AREA_X] = 4;
  for (int i = 0; i < 5; ++i) {
    g_page_glyphs.push_back(glyph(0x00FF0000u));
    g_page_glyphs.back().x = i * 4;
  }
  expect_frame("a page", 0xFF0000FFu);
  expect_frame("another picture under the page", 0xFF00FF00u);
  g_page_glyphs.push_back(glyph(0x0000FFFFu));
  g_page_glyphs.back().y = 8;
  expect_frame("one more glyph typed", 0xFF00FF00u);
  GameState()[WINDOW_X] = 10;
  expect_frame("the window moved", 0xFF00FF00u);
  reset_engine_state();
}

}  // namespace
