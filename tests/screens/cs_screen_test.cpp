// The route selection screen on a 1280 x 720 game with flat colour blocks
// for pictures: the lock of the third button, the marks, the hit edges, the
// fade after a pick with its blinking next mark, and the ends without a pick.
#include <gtest/gtest.h>

#include "present/compositor.h"
#include "present/graph_restore.h"
#include "present/present_test_pictures.h"
#include "present/transitions.h"
#include "screens/cs_screen.h"
#include "shell/return_to_play.h"

namespace {

using test_pictures::screen_rgb;

// Each picture gets a distinct flat colour, so a pixel tells which picture was drawn there.
constexpr uint32_t BASE = 0xFFFFFFFFu;
constexpr uint32_t BUTTON_1 = 0xFF000011u;
constexpr uint32_t BUTTON_2 = 0xFF000022u;
constexpr uint32_t UNLOCKED_3 = 0xFF000033u;
constexpr uint32_t LOCKED_3 = 0xFF000044u;
constexpr uint32_t HOVER_1 = 0xFF001100u;
constexpr uint32_t MARK_MAJOR = 0xFF110000u;
constexpr uint32_t MARK = 0xFF220000u;
constexpr uint32_t NEXT_MARK_MAJOR = 0xFF330000u;
constexpr uint32_t NEXT_MARK = 0xFF440000u;

// An opaque colour as blending it into a soft image leaves it: each colour
// byte becomes c * 255 >> 8.
constexpr uint32_t blended(uint32_t argb) {
  uint32_t result = argb & 0xFF000000u;
  // For example 0x11 becomes 17 × 255 >> 8 = 16, and 0xFF becomes 254.
  for (int shift = 0; shift < 24; shift += 8) result |= (((argb >> shift) & 0xFF) * 255 >> 8) << shift;
  return result;
}

class CsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Buttons are 424 by 232 and marks 20 by 20; sys_cs_a2 is the first button's hover look.
    test_pictures::start(1280, 720);
    using test_pictures::add;
    add("sys_cs_base", 1280, 720, BASE);
    add("sys_cs_a1", 424, 232, BUTTON_1);
    add("sys_cs_b1", 424, 232, BUTTON_2);
    add("sys_cs_c1", 424, 232, UNLOCKED_3);
    add("sys_cs_c3", 424, 232, LOCKED_3);
    add("sys_cs_a2", 424, 232, HOVER_1);
    add("sys_cs_b2", 424, 232, 0xFF002200u);
    add("sys_cs_c2", 424, 232, 0xFF003300u);
    add("sys_cs_d1", 20, 20, MARK_MAJOR);
    add("sys_cs_e1", 20, 20, MARK);
    add("sys_cs_d2", 20, 20, NEXT_MARK_MAJOR);
    add("sys_cs_e2", 20, 20, NEXT_MARK);
    g_words.GameMode = GAME_PLAY;
  }
  void TearDown() override { test_pictures::finish(); }

  // V[201] to V[203] count the picks of each button; V[200] shows whether the third button is open
  // and V[204] holds the pick.
  static void set_counts(int first, int second, int third = 0) {
    g_banks.V[201] = static_cast<int16_t>(first);
    g_banks.V[202] = static_cast<int16_t>(second);
    g_banks.V[203] = static_cast<int16_t>(third);
  }
  // Opens the screen with its opening fade already over.
  static void open() {
    start_cs_screen("routes");
    end_transition();
  }
  static void move_to(int x, int y) {
    g_system.mouse_x = x;
    g_system.mouse_y = y;
    hover_cs_screen();
  }
  static void click_at(int x, int y) {
    move_to(x, y);
    click_cs_screen(1);
  }
  // Buttons and marks are drawn into the base image, so there they read back blended once.
  static uint32_t base_pixel(int x, int y) { return test_pictures::image_argb(g_cs_screen.base_image, x, y); }
};

struct LockCase {
  int first;
  int second;
  int unlocked;
  uint32_t third_picture;
  int pick;
};

TEST_F(CsScreenTest, TheThirdButtonOpensAfterFivePicksOfEach) {
  // With 5 and 4 picks the third button stays locked, shows sys_cs_c3 and a click on it picks
  // nothing; with 5 and 5 it opens and the click picks 3 and starts the fade.
  const LockCase cases[] = {{5, 4, 0, blended(LOCKED_3), 0}, {5, 5, 1, blended(UNLOCKED_3), 3}};
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.second);
    g_banks.V[200] = 0;
    g_banks.V[204] = 0;
    set_counts(c.first, c.second);
    open();
    EXPECT_EQ(g_words.GameMode, GAME_CS_SCREEN);
    EXPECT_EQ(g_strings.background_name, "S000");
    EXPECT_EQ(g_banks.V[200], c.unlocked);
    EXPECT_EQ(base_pixel(600, 500), c.third_picture);
    click_at(600, 500);
    EXPECT_EQ(g_banks.V[204], c.pick);
    EXPECT_EQ(g_cs_screen.fade, c.pick == 0 ? 0 : 1);
    end_cs_screen();
  }
}

TEST_F(CsScreenTest, MarksShowAtMostTenWithTheLargerFifthAndNinthOnTheFirstTwoButtons) {
  // Twelve picks each still show only ten marks, 32 apart.
  set_counts(12, 12, 12);
  open();
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    // The fifth and ninth marks, k 4 and 8, take the larger look on the first two buttons; the
    // third button's marks are all plain.
    const uint32_t wanted = blended(k == 4 || k == 8 ? MARK_MAJOR : MARK);
    EXPECT_EQ(base_pixel(267 + 32 * k, 343), wanted);
    EXPECT_EQ(base_pixel(700 + 32 * k + 19, 362), wanted);
    EXPECT_EQ(base_pixel(483 + 32 * k, 631), blended(MARK));
  }
  // Past the tenth mark, including just beyond its right end at 267 + 288 + 20, the base shows
  // again.
  EXPECT_EQ(base_pixel(267 + 32 * 10, 343), BASE);
  EXPECT_EQ(base_pixel(267 + 32 * 9 + 20, 343), BASE);
}

TEST_F(CsScreenTest, TheHitEdgesOfTheFirstButton) {
  open();
  // The first button spans x 212 to 635 and y 100 to 331, the 424 by 232 of its picture.
  const struct {
    int x;
    int y;
    int hovered;
  } cases[] = {{211, 200, 0}, {212, 200, 1}, {635, 200, 1}, {636, 200, 0},
               {400, 99, 0},  {400, 100, 1}, {400, 331, 1}, {400, 332, 0}};
  for (const auto& c : cases) {
    move_to(c.x, c.y);
    EXPECT_EQ(g_cs_screen.hovered, c.hovered) << c.x << "," << c.y;
  }
}

// Frame 1 is the frame of the click; the screen ends in the compose of
// frame 48, fading from frame 17 and blinking the next mark meanwhile.
TEST_F(CsScreenTest, APickFadesOutBlinksTheNextMarkAndCounts) {
  set_counts(12, 0);
  open();
  click_at(400, 200);
  ASSERT_EQ(g_banks.V[204], 1);
  for (int frame = 1; frame <= 47; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 5) {
      // A click on the second button during the fade changes neither the hover, still the first
      // button's 1, nor the pick.
      click_at(800, 200);  // the second button, during the fade
      EXPECT_EQ(g_cs_screen.hovered, 1);
      EXPECT_EQ(g_banks.V[204], 1);
    }
    compose_frame();
    // Alpha holds at 255 for 16 frames, then falls 8 a frame: 255 − 8 × 31 = 7 at frame 47.
    const int alpha = frame <= 16 ? 255 : 255 - 8 * (frame - 16);
    EXPECT_NEAR(static_cast<int>(screen_rgb(5, 5) & 0xFF), alpha, 1);
    if (frame <= 16) {
      EXPECT_EQ(screen_rgb(300, 200), HOVER_1 & 0xFFFFFFu);
      // The next mark blinks four frames on and four off, starting on frame 4.
      const bool blink_on = (frame >= 4 && frame <= 7) || (frame >= 12 && frame <= 15);
      // x 651 is 267 + 32 × 12, the place after twelve marks; x 650 is just left of it.
      EXPECT_EQ(screen_rgb(651, 343) == (NEXT_MARK & 0xFFFFFFu), blink_on);
      EXPECT_NE(screen_rgb(650, 343), NEXT_MARK & 0xFFFFFFu);
    }
    ASSERT_EQ(g_words.GameMode, GAME_CS_SCREEN);
  }
  // The 48th compose ends the screen, raises V[201] from 12 to 13 and frees the images and graphs.
  compose_frame();
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(g_banks.V[204], 1);
  EXPECT_EQ(g_banks.V[201], 13);
  EXPECT_EQ(g_banks.V[202], 0);
  EXPECT_EQ(g_cs_screen.base_image, -1);
  EXPECT_EQ(g_cs_screen.part_graphs[0], -1);
}

TEST_F(CsScreenTest, TheNextMarkOfAFifthPickIsTheLargerOne) {
  set_counts(0, 4);
  open();
  click_at(800, 200);
  for (int frame = 1; frame <= 4; ++frame) compose_frame();
  // The fifth pick of the second button blinks the larger next mark, at 700 + 32 × 4.
  EXPECT_EQ(screen_rgb(700 + 32 * 4, 343), NEXT_MARK_MAJOR & 0xFFFFFFu);
}

TEST_F(CsScreenTest, AReturnToPlayBeforeAPickChangesNoCount) {
  set_counts(3, 2, 0);
  g_banks.V[204] = 2;
  open();
  move_to(400, 200);
  // Leaving before a pick keeps every count and V[200] as they were, yet still frees the base
  // image.
  return_to_script_mode();
  EXPECT_EQ(g_words.GameMode, GAME_PLAY);
  EXPECT_EQ(g_banks.V[200], 0);
  EXPECT_EQ(g_banks.V[201], 3);
  EXPECT_EQ(g_banks.V[202], 2);
  EXPECT_EQ(g_cs_screen.base_image, -1);
}

TEST_F(CsScreenTest, TheSaveThumbnailIsTheBasePictureAndGraphsComeBack) {
  set_counts(1, 0);
  open();
  compose_scene_image();
  const int scene = g_compositor.scene_image;
  // The scene image blends the base once more, so the base colour comes out blended once, and the
  // buttons and marks already in the base come out blended twice.
  EXPECT_EQ(test_pictures::image_argb(scene, 5, 5) & 0xFFFFFFu, blended(BASE) & 0xFFFFFFu);
  EXPECT_EQ(test_pictures::image_argb(scene, 300, 200) & 0xFFFFFFu, blended(blended(BUTTON_1)) & 0xFFFFFFu);
  EXPECT_EQ(test_pictures::image_argb(scene, 267, 343) & 0xFFFFFFu, blended(blended(MARK)) & 0xFFFFFFu);

  // After a graph rebuild the screen shows the first button blended once, as it did before.
  restore_graphics(1);
  compose_frame();
  EXPECT_EQ(screen_rgb(300, 200), blended(BUTTON_1) & 0xFFFFFFu);
}

TEST_F(CsScreenTest, MissingPicturesDrawNothingButTheButtonsStillWork) {
  // With no pictures at all the screen composes black, yet a click on the second button still
  // picks 2.
  test_pictures::registry().clear();
  open();
  compose_frame();
  EXPECT_EQ(screen_rgb(300, 200), 0u);
  click_at(800, 200);
  EXPECT_EQ(g_banks.V[204], 2);
}

}  // namespace
