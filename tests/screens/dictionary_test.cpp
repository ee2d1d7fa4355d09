// The dictionary viewer over a compiled "mon_dic" of five pages and flat
// colour blocks for pictures: unlocking, stepping between unlocked pages,
// the text strip and its scrolling, hovering, and hostile or missing pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/frame.h"
#include "present/present_test_pictures.h"
#include "screens/dictionary.h"
#include "script/interpreter_fixture.h"
#include "script/operation_log.h"
#include "script/script_loader.h"
#include "script/variables.h"

namespace {

using test_pictures::screen_rgb;

// Flat colours of the generated pictures, so one pixel read back from the screen tells which
// picture covers it; page n's picture is PAGE_PICTURE with n in its low byte, so page 2 reads as
// 0xFF0002.
constexpr uint32_t BASE = 0x101010u;
constexpr uint32_t THUMB = 0x00FF00u;
constexpr uint32_t NEXT_HOVER = 0x0000FFu;
constexpr uint32_t PAGE_PICTURE = 0xFF0000u;

// Gives count lines named prefix plus index, so ("B", 3) yields B0, B1, B2.
script_test::Source numbered_lines(const char* prefix, int count) {
  script_test::Source lines;
  for (int i = 0; i < count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

// Pages 1 to 5: one line, 40 lines, 19 lines, 20 lines, and a page with an
// empty line between two others.
script_test::Source mon_dic() {
  // The header, then one section per page opened by a ":NNN" line; the test expects the page count
  // read from it to be 5.
  script_test::Source lines = {"#RULE_DIC", "; the glossary", "MAX:5", ":001", "ONE", ":002"};
  // The blocks are appended in order, giving page 2 forty lines, page 3 nineteen, page 4 twenty
  // and page 5 three, the middle one empty.
  for (const auto& block : {numbered_lines("B", 40),
                            {":003"},
                            numbered_lines("C", 19),
                            {":004"},
                            numbered_lines("D", 20),
                            {":005", "FIVE", "", "FIVE B"}})
    lines.insert(lines.end(), block.begin(), block.end());
  return lines;
}

class DictionaryTest : public script_test::ScriptFixture {
 protected:
  void SetUp() override { begin(true); }
  // Drops the test picture source and the back buffer so neither outlives this suite.
  void TearDown() override {
    set_picture_source(nullptr);
    kit::resize_back_buffer(0, 0);
  }

  // Without pages no MON_DIC script is added, so the viewer finds no glossary; the main script
  // only stops.
  void begin(bool with_pages) {
    if (with_pages) add_script("MON_DIC", mon_dic());
    start({"@STOP"});
    // Cleared before adding so pictures from an earlier test are not found by name.
    test_pictures::registry().clear();
    set_picture_source(test_pictures::make);
    using test_pictures::add;
    // The base picture covers the whole 1280 x 720 screen, so any pixel no other picture covers
    // reads BASE; the high byte makes each picture opaque.
    add("sys_mp_base", 1280, 720, 0xFF000000u | BASE);
    add("SYS_MP_CUR", 12, 10, 0xFF000000u | THUMB);
    add("SYS_MP_NEXT2", 39, 64, 0xFF000000u | NEXT_HOVER);
    for (int page = 1; page <= 5; ++page)
      add("mondic00" + std::to_string(page), 200, 200, 0xFF000000u | PAGE_PICTURE | page);
    // Game and screen sizes match the back buffer, so hit-test coordinates and pixels drawn share
    // one space.
    g_system.game_width = g_system.screen_width = 1280;
    g_system.game_height = g_system.screen_height = 720;
    kit::resize_back_buffer(1280, 720);
  }
  // A page is unlocked by its global flag, numbered DICTIONARY_FLAG_BASE plus the page.
  static void unlock(std::initializer_list<int> pages) {
    for (int page : pages) set_global_flag(DICTIONARY_FLAG_BASE + page);
  }
  // Moving the pointer updates the hovered part and, while a bar drag is held, the scroll as well.
  static void move_to(int x, int y) {
    g_system.mouse_x = x;
    g_system.mouse_y = y;
    hover_dictionary();
  }
  // The pointer moves first so the click acts on the part under it.
  static void click_at(int x, int y, int buttons = kit::MOUSE_INPUT_LEFT) {
    move_to(x, y);
    click_dictionary(buttons);
  }
  // Sets the page directly and reloads its text, bypassing the locked-page stepping.
  static void show_page(int page) {
    g_dictionary.current_page = page;
    load_dictionary_page(1);
  }
  // A negative delta scrolls down: one notch down moves the text 30 pixels, one line.
  static void wheel(int notches) {
    g_system.wheel_delta = notches;
    wheel_dictionary();
  }
  // The screen is cleared first so pixels from an earlier draw cannot pass a check.
  static void draw() {
    kit::ClsDrawScreen();
    draw_dictionary();
  }
};

TEST_F(DictionaryTest, StepsGoToTheNextUnlockedPageAndWrap) {
  unlock({1, 2, 5});
  open_dictionary();
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_DICTIONARY);
  EXPECT_EQ(g_dictionary.page_count, 5);
  EXPECT_EQ(g_dictionary.current_page, 1);  // the first unlocked page
  const struct {
    int from;
    int x;  // the previous or the next button
    int to;
  } cases[] = {{5, 1160, 1}, {1, 120, 5}, {2, 1160, 5}, {5, 120, 2}};
  for (const auto& c : cases) {
    show_page(c.from);
    click_at(c.x, 360);
    EXPECT_EQ(g_dictionary.current_page, c.to) << "from " << c.from << " at x " << c.x;
  }
  draw();
  // (177, 41) lies inside the page picture, so it shows page 2's colour.
  EXPECT_EQ(screen_rgb(177, 41), PAGE_PICTURE | 2);
  // With no pages counted, a step leaves the current page as it was.
  g_dictionary.page_count = 0;
  click_at(1160, 360);
  EXPECT_EQ(g_dictionary.current_page, 2);
}

TEST_F(DictionaryTest, WithNoPageUnlockedThereIsNoCurrentPage) {
  open_dictionary();
  click_at(1160, 360);
  EXPECT_EQ(g_dictionary.current_page, 0);
  EXPECT_EQ(g_dictionary.strip_image, -1);
  draw();
  // No page picture is drawn, so the base shows through.
  EXPECT_EQ(screen_rgb(177, 41), BASE);
}

TEST_F(DictionaryTest, TheStripHoldsEveryLineThirtyPixelsApart) {
  unlock({5});
  std::vector<std::string> log;
  set_operation_log(&log);
  open_dictionary();
  set_operation_log(nullptr);
  const std::string strip = std::to_string(g_dictionary.strip_image);
  // Three lines of 30 pixels each, the empty one included.
  EXPECT_EQ(g_dictionary.strip_height, 90);
  // The empty line takes its 30 pixels but draws nothing, so the third line lands at y 60.
  const std::vector<std::string> wanted = {"draw_text_sized(FIVE,0,0," + strip + ",16777215,18,18)",
                                           "draw_text_sized(FIVE B,0,60," + strip + ",16777215,18,18)"};
  std::vector<std::string> drawn;
  // Keeps only the text-drawing entries; rfind at position 0 is a prefix test.
  std::copy_if(log.begin(), log.end(), std::back_inserter(drawn),
               [](const std::string& entry) { return entry.rfind("draw_text_sized", 0) == 0; });
  EXPECT_EQ(drawn, wanted);
}

TEST_F(DictionaryTest, OnlyATextHigherThanTheViewScrolls) {
  unlock({2, 3, 4});
  open_dictionary();
  // 19 lines: exactly the view's height.
  show_page(3);
  // 19 lines of 30 pixels equal the 570-pixel view, leaving nothing to scroll.
  EXPECT_EQ(g_dictionary.strip_height, 570);
  wheel(-1);
  EXPECT_EQ(g_dictionary.scroll, 0);
  // A click on the bar starts no scroll mode and no thumb is drawn.
  move_to(1090, 300);
  click_dictionary(kit::MOUSE_INPUT_LEFT);
  EXPECT_EQ(g_dictionary.scroll_mode, DICT_SCROLL_NONE);
  draw();
  EXPECT_NE(screen_rgb(1080, 61), THUMB);
  // 20 lines: 30 pixels to scroll.
  show_page(4);
  // Three notches ask for 90 pixels, but the scroll stops at the 30 that 600 minus 570 allows.
  wheel(-3);
  EXPECT_EQ(g_dictionary.scroll, 30);
  wheel(1);
  EXPECT_EQ(g_dictionary.scroll, 0);
}

TEST_F(DictionaryTest, WheelArrowsAndTheThumbMoveTheText) {
  unlock({2});
  open_dictionary();
  // 40 lines give 1200 pixels, and 1200 minus 570 leaves 630 to scroll.
  ASSERT_EQ(g_dictionary.strip_height, 1200);  // 40 lines: 630 to scroll
  wheel(-1);
  EXPECT_EQ(g_dictionary.scroll, 30);
  wheel(-1);
  EXPECT_EQ(g_dictionary.scroll, 60);
  draw();
  // The thumb's top maps scroll 0 to 630 onto y 60 to 570; at scroll 60 that is 60 + 30600 / 630 =
  // 60 + 48 = 108.
  const int thumb_y = 60 + 60 * 510 / 630;
  EXPECT_EQ(screen_rgb(1080, thumb_y), THUMB);
  EXPECT_NE(screen_rgb(1080, thumb_y - 1), THUMB);

  // The click itself does not move the text; each held frame moves 8 pixels, so two frames take 60
  // to 76.
  click_at(1090, 650);  // the down arrow, held for two frames
  hold_dictionary_scroll();
  hold_dictionary_scroll();
  EXPECT_EQ(g_dictionary.scroll, 76);
  end_dictionary_drag();
  // After the release, holding no longer scrolls.
  hold_dictionary_scroll();
  EXPECT_EQ(g_dictionary.scroll, 76);
  click_at(1090, 620);  // the up arrow
  hold_dictionary_scroll();
  EXPECT_EQ(g_dictionary.scroll, 68);
  end_dictionary_drag();

  // A click on the bar jumps the scroll: y 68 gives 0 and y 578 gives 630, 510 pixels apart as in
  // the thumb's mapping, with values beyond either end held at the limits.
  click_at(1090, 68);  // the top of the bar, then dragged to its end and past it
  EXPECT_EQ(g_dictionary.scroll, 0);
  move_to(1200, 578);
  EXPECT_EQ(g_dictionary.scroll, 630);
  move_to(1200, 900);
  EXPECT_EQ(g_dictionary.scroll, 630);
  move_to(1200, 0);
  EXPECT_EQ(g_dictionary.scroll, 0);
  end_dictionary_drag();
  // The bar stays the hovered part after the release, though the pointer was last moved to (1200,
  // 0).
  EXPECT_EQ(g_dictionary.hovered, DICT_PART_BAR);
}

TEST_F(DictionaryTest, DictMarksThePageAndSaysWhetherItIsNew) {
  errors.clear();
  // The first visit to page 3 sets V[100] to 2 and the page's flag, 503; any later visit, even
  // after another page, sets 1.
  open_dictionary_at(3);
  EXPECT_EQ(g_banks.V[100], 2);
  EXPECT_TRUE(test_global_flag(503));
  open_dictionary_at(3);
  EXPECT_EQ(g_banks.V[100], 1);
  open_dictionary_at(4);
  open_dictionary_at(3);
  EXPECT_EQ(g_banks.V[100], 1);
  // Page 0 opens the viewer on the current page without marking anything.
  open_dictionary_at(0);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_DICTIONARY);
  EXPECT_EQ(g_dictionary.current_page, 3);
  EXPECT_EQ(g_dictionary.strip_height, 19 * 30);
  EXPECT_TRUE(errors.empty());

  // Each out-of-range page is one error and changes nothing: 499 does not set flag 999, and the
  // page and V[100] stay as they were.
  for (int bad : {499, 500, -1}) {
    errors.clear();
    open_dictionary_at(bad);
    EXPECT_EQ(errors.size(), 1u) << bad;
  }
  EXPECT_EQ(g_dictionary.current_page, 3);
  EXPECT_EQ(g_banks.V[100], 1);
  EXPECT_FALSE(test_global_flag(999));
}

TEST_F(DictionaryTest, MovingOffEveryPartClearsTheHoverAndAClickThereDoesNothing) {
  unlock({1, 2});
  open_dictionary();
  move_to(1160, 360);
  EXPECT_EQ(g_dictionary.hovered, DICT_PART_NEXT);
  draw();
  // The hovered next button draws its picture over the base at (1142, 330).
  EXPECT_EQ(screen_rgb(1142, 330), NEXT_HOVER);
  move_to(640, 600);
  EXPECT_EQ(g_dictionary.hovered, DICT_PART_NONE);
  draw();
  EXPECT_EQ(screen_rgb(1142, 330), BASE);
  // A click where no part is hovered neither steps nor closes.
  click_dictionary(kit::MOUSE_INPUT_LEFT);
  EXPECT_EQ(g_dictionary.current_page, 1);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_DICTIONARY);

  // Closing frees the base picture and the strip, empties the lines, and keeps the page for the
  // next opening.
  click_at(1200, 670);  // close
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
  EXPECT_EQ(g_dictionary.base_image, -1);
  EXPECT_EQ(g_dictionary.strip_graph, -1);
  EXPECT_TRUE(g_dictionary.lines.empty());
  EXPECT_EQ(g_dictionary.current_page, 1);
}

TEST_F(DictionaryTest, AVeryLongPageShowsItsFirstThousandLines) {
  unlock({1});
  open_dictionary();
  std::vector<std::string> lines = {":001"};
  // 1001 empty lines after the section header; only the first 1000 are laid out, 1000 x 30 = 30000
  // pixels, and the rest is one error.
  lines.insert(lines.end(), 1001, "");
  g_dictionary.lines = lines;
  errors.clear();
  load_dictionary_page(1);
  EXPECT_EQ(g_dictionary.strip_height, 30000);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(DictionaryTest, AMissingSectionKeepsThePreviousPage) {
  unlock({1});
  open_dictionary();
  const int strip = g_dictionary.strip_image;
  // Page 7 has no section, so the strip and its height stay those of page 1's single line.
  g_dictionary.current_page = 7;
  load_dictionary_page(1);
  EXPECT_EQ(g_dictionary.strip_image, strip);
  EXPECT_EQ(g_dictionary.strip_height, 30);
}

class DictionaryWithoutPagesTest : public DictionaryTest {
 protected:
  void SetUp() override { begin(false); }
};

TEST_F(DictionaryWithoutPagesTest, AMissingGlossaryOpensAnEmptyViewerThatCloses) {
  unlock({1});
  // A script loaded into slot 1 beforehand must still not be taken for the glossary.
  ASSERT_TRUE(load_script("MAIN", 1));  // a script left in the data slot is not read as the glossary
  open_dictionary();
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_DICTIONARY);
  EXPECT_EQ(g_dictionary.page_count, 0);
  EXPECT_TRUE(g_dictionary.lines.empty());
  draw();
  EXPECT_EQ(screen_rgb(5, 5), BASE);
  // The right button closes the empty viewer.
  click_at(640, 360, kit::MOUSE_INPUT_RIGHT);
  EXPECT_EQ(g_words.OverlayMode, OVERLAY_NONE);
}

}  // namespace
