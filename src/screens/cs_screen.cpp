#include "screens/cs_screen.h"

#include <algorithm>

#include "base/state_reset.h"
#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/picture_cache.h"
#include "present/soft_image_helpers.h"
#include "present/transitions.h"
#include "screens/screen_pictures.h"
#include "script/banks.h"
#include "script/operation_log.h"
#include "script/state_words.h"
#include "script/variables.h"
#include "shell/return_to_play.h"
#include "shell/state.h"

CsScreen g_cs_screen;

namespace {

void reset_cs_screen() { g_cs_screen = CsScreen{}; }
const bool cs_screen_registered = register_state_reset(reset_cs_screen);

struct Point {
  int x = 0;
  int y = 0;
};

// Per button: its place, the picture blended into the base (button 3 has a
// locked one), and where its first mark stands.
struct ButtonLayout {
  Point place;
  const char* picture;
  const char* locked_picture;
  Point first_mark;
};
constexpr std::array<ButtonLayout, CS_BUTTONS> kButtons = {{
    {{212, 100}, "sys_cs_a1", "sys_cs_a1", {267, 343}},
    {{644, 100}, "sys_cs_b1", "sys_cs_b1", {700, 343}},
    {{428, 388}, "sys_cs_c1", "sys_cs_c3", {483, 631}},
}};
// Every button is 424 x 232 pixels inside its exclusive hit bounds.
constexpr int kButtonWidth = 424;
constexpr int kButtonHeight = 232;

// The hovered buttons' pictures come first, in button order.
enum PartPicture : int { MARK_MAJOR = 3, MARK = 4, NEXT_MARK_MAJOR = 5, NEXT_MARK = 6 };
constexpr std::array<const char*, CS_PART_PICTURES> kPartNames = {"sys_cs_a2", "sys_cs_b2", "sys_cs_c2", "sys_cs_d1",
                                                                  "sys_cs_e1", "sys_cs_d2", "sys_cs_e2"};

constexpr int kMarkPitch = 32;
constexpr int kMarksShown = 10;
constexpr int kPicksToUnlock = 5;
constexpr int kFadeStep = 8;
// The fade keeps full opacity for 16 frames, then falls to nothing.
constexpr int kFadeStart = 376;
constexpr int kFadeEnd = 384;
// A blink of 4 frames on, 4 off, read from the fade counter.
constexpr int kBlinkBit = 32;
constexpr int kOpeningTransition = 2;

int route_count(int button) { return get_variable(varid::V + CS_UNLOCKED_VARIABLE + button); }
bool third_button_unlocked() { return get_variable(varid::V + CS_UNLOCKED_VARIABLE) == 1; }

// Buttons 1 and 2 mark every fifth and ninth pick with the larger mark.
bool major_mark(int button, int k) { return button != 3 && (k == 4 || k == 8); }

Point mark_position(int button, int k) {
  const Point first = kButtons[button - 1].first_mark;
  return {first.x + kMarkPitch * k, first.y};
}

void blend_picture_into_base(const char* name, Point at) {
  const int image = load_picture_uncached(name);
  blend_soft_image_clipped(g_cs_screen.base_image, at.x, at.y, image);
  if (image != -1) kit::DeleteSoftImage(image);
}

void blend_marks() {
  CsScreen& screen = g_cs_screen;
  for (int k = 0; k < kMarksShown; ++k) {
    for (int button = 1; button <= CS_BUTTONS; ++button) {
      if (k >= route_count(button)) continue;
      const Point at = mark_position(button, k);
      const int mark = screen.part_images[major_mark(button, k) ? MARK_MAJOR : MARK];
      blend_soft_image_clipped(screen.base_image, at.x, at.y, mark);
    }
  }
}

// Calls fn with each soft image and graph pair of the screen.
template <typename Fn>
void for_each_screen_picture(Fn&& fn) {
  CsScreen& screen = g_cs_screen;
  fn(screen.base_image, screen.base_graph);
  for (int i = 0; i < CS_PART_PICTURES; ++i) fn(screen.part_images[i], screen.part_graphs[i]);
}

void free_screen_pictures() { for_each_screen_picture(free_screen_picture); }

// The base with the buttons and the marks of every count blended in.
void compose_base() {
  CsScreen& screen = g_cs_screen;
  screen.base_image = load_picture_uncached("sys_cs_base");
  const bool unlocked = third_button_unlocked();
  for (const ButtonLayout& button : kButtons)
    blend_picture_into_base(unlocked ? button.picture : button.locked_picture, button.place);
  for (int i = 0; i < CS_PART_PICTURES; ++i) screen.part_images[i] = load_picture_uncached(kPartNames[i]);
  blend_marks();
}

bool inside_button(int button, int x, int y) {
  const Point place = kButtons[button - 1].place;
  return x >= place.x && x < place.x + kButtonWidth && y >= place.y && y < place.y + kButtonHeight;
}

void draw_at(Point at, int graph, int use_alpha) {
  kit::DrawGraph(at.x + g_system.draw_offset_x, at.y + g_system.draw_offset_y, graph, use_alpha);
}

// The opacity of this frame; after a pick the fade counter advances.
int fade_alpha() {
  CsScreen& screen = g_cs_screen;
  if (screen.fade == 0) return 255;
  const int alpha = kFadeStart - screen.fade;
  screen.fade += kFadeStep;
  return std::clamp(alpha, 0, 255);
}

// The picked button's next mark, blinking while the screen fades out.
void draw_next_mark() {
  const CsScreen& screen = g_cs_screen;
  if ((screen.fade & kBlinkBit) == 0 || screen.hovered == 0) return;
  const int n = route_count(screen.hovered);
  const int mark = screen.part_graphs[major_mark(screen.hovered, n) ? NEXT_MARK_MAJOR : NEXT_MARK];
  draw_at(mark_position(screen.hovered, n), mark, 1);
}

}  // namespace

std::string normalise_picture_name(const std::string& name) { return platform::sjis_upper(name); }

void init_title_module() {}
void draw_title_module_overlay() {}
void restore_title_module_state() {}

void start_cs_screen(const std::string&) {
  RUN_OPERATION(reset_scene_resources, 0);
  RUN_OPERATION(start_transition, kOpeningTransition);
  g_strings.background_name = "S000";
  GameState()[WINDOW_SHOWN] = 0;
  if (route_count(1) >= kPicksToUnlock && route_count(2) >= kPicksToUnlock)
    set_variable(varid::V + CS_UNLOCKED_VARIABLE, 1);
  free_screen_pictures();
  compose_base();
  restore_cs_graphics();
  g_words.GameMode = GAME_CS_SCREEN;
  g_cs_screen.fade = 0;
}

void draw_cs_screen() {
  const CsScreen& screen = g_cs_screen;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, fade_alpha());
  draw_at({0, 0}, screen.base_graph, 0);
  if (screen.hovered != 0) draw_at(kButtons[screen.hovered - 1].place, screen.part_graphs[screen.hovered - 1], 1);
  draw_next_mark();
  if (screen.fade >= kFadeEnd) end_cs_screen();
}

void compose_cs_screen_image(int image) { blend_soft_image_clipped(image, 0, 0, g_cs_screen.base_image); }

void hover_cs_screen() {
  CsScreen& screen = g_cs_screen;
  if (screen.fade != 0) return;
  screen.hovered = 0;
  for (int button = 1; button <= CS_BUTTONS; ++button) {
    if (button == 3 && !third_button_unlocked()) continue;
    if (inside_button(button, g_system.mouse_x, g_system.mouse_y)) screen.hovered = button;
  }
}

void click_cs_screen(int) {
  CsScreen& screen = g_cs_screen;
  if (screen.hovered == 0 || screen.fade != 0) return;
  set_variable(varid::V + CS_PICK_VARIABLE, screen.hovered);
  screen.fade = 1;
}

void release_cs_screen_button() {}
void wheel_cs_screen() {}
void tick_cs_screen() {}

void end_cs_screen() {
  CsScreen& screen = g_cs_screen;
  free_screen_pictures();
  // Only a pick counts: the return to play may end the screen before one.
  if (screen.fade != 0 && screen.hovered != 0) {
    const int count = varid::V + CS_UNLOCKED_VARIABLE + screen.hovered;
    set_variable(count, get_variable(count) + 1);
  }
  screen.hovered = 0;
  screen.fade = 0;
  g_words.GameMode = GAME_PLAY;
}

void restore_cs_graphics() {
  for_each_screen_picture([](int& image, int& graph) { remake_screen_graph(image, graph); });
}
