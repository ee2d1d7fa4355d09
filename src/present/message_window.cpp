/*
 * Loads the message window's system pictures with their fallbacks, switches among three window
 * styles that write the text-area words into the game state, runs a fixed-point fade, and draws or
 * composes the window block. load_window_graphics must run first: it loads the frame parts before
 * the choice button that may be framed from them, then forces the style word to none so that
 * switching to the message style is not skipped. Each picture keeps an owned soft image beside a
 * graph made from it, so the rebuild functions can remake graphs from the images after the kit
 * drops them. A registered state reset frees every picture and clears the window words and the
 * fade.
 */
#include "present/message_window.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/report.h"
#include "kit/picture.h"
#include "present/glyph_atlas.h"
#include "present/layer_common.h"
#include "present/overlay_face.h"
#include "present/picture_cache.h"
#include "present/quick_buttons.h"
#include "present/soft_image_helpers.h"
#include "present/text_area_words.h"
#include "present/text_engine.h"
#include "screens/screen_mode.h"
#include "script/banks.h"
#include "screens/cs_screen.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/state.h"

MessageWindowPictures g_window_pictures;
MessageWindowWords g_message_window;
WindowFade g_window_fade;

namespace {

// Full scale of the fade value; step_window_fade turns it into alphas by shifting, so 65535 means
// fully shown.
constexpr int FADE_SHOWN = 65535;
constexpr int FRAME_PARTS_FALLBACK_SIDE = 48;
// Three pixels a side is the least that still gives each of the 3 x 3 nine-patch cells one pixel.
constexpr int FRAME_PARTS_MIN_SIDE = 3;
constexpr int INTERIOR_BLOCK = 16;   // the interior is tiled from this block
constexpr int INTERIOR_ORIGIN = 8;   // taken here in the frame picture
constexpr int CHOICE_FRAME_WIDTH = 500;
constexpr int CHOICE_FRAME_HEIGHT = 40;

int window_style() { return GameState()[WINDOW_STYLE]; }

bool style_has_window_picture() { return window_style() == WINDOW_STYLE_MESSAGE || window_style() == WINDOW_STYLE_ALTERNATE; }

// --- Pictures -----------------------------------------------------------------

void free_picture(WindowPicture& picture) {
  // Frees the image and the graph, then returns the slot to -1 handles and a 0 x 0 size.
  if (picture.image != -1) kit::DeleteSoftImage(picture.image);
  release_graph(picture.graph);
  picture = WindowPicture{};
}

void make_graph(WindowPicture& picture) {
  // With no image the graph is left at -1.
  picture.graph = picture.image == -1 ? -1 : kit::CreateGraphFromSoftImage(picture.image);
}

// Puts an owned soft image into a picture slot, freeing what it held.
void hold_image(WindowPicture& picture, int image) {
  // Freeing first keeps a slot from holding two images; an image of -1 leaves the slot empty.
  free_picture(picture);
  if (image == -1) return;
  picture.image = image;
  kit::GetSoftImageSize(image, &picture.width, &picture.height);
}

void load_into(WindowPicture& picture, const std::string& name) { hold_image(picture, load_picture_uncached(name)); }

// "win_parts", or a grey half-transparent square where it is missing or too
// small to be cut into cells.
void load_frame_parts() {
  WindowPicture& parts = g_window_pictures.frame_parts;
  load_into(parts, "win_parts");
  // A loaded picture of at least 3 x 3 is kept as it is.
  if (parts.image != -1 && parts.width >= FRAME_PARTS_MIN_SIDE && parts.height >= FRAME_PARTS_MIN_SIDE) return;
  if (parts.image != -1) {
    print_report("the picture win_parts (%dx%d) is too small for a frame; a plain one is used", parts.width,
                 parts.height);
  }
  // The fallback is a 48 x 48 square filled with grey 64 at alpha 128.
  const int image = kit::MakeARGB8ColorSoftImage(FRAME_PARTS_FALLBACK_SIDE, FRAME_PARTS_FALLBACK_SIDE);
  kit::FillSoftImage(image, 64, 64, 64, 128);
  hold_image(parts, image);
}

void load_choice_buttons() {
  WindowPicture& button = g_window_pictures.choice_button;
  load_into(button, "sys_sel");
  // A missing "sys_sel" gets a 500 x 40 frame built from the frame parts, which is why
  // load_frame_parts runs before this.
  if (button.image == -1) hold_image(button, make_nine_patch_frame(CHOICE_FRAME_WIDTH, CHOICE_FRAME_HEIGHT));
  load_into(g_window_pictures.choice_button_hover, "sys_sel2");
}

void load_click_wait_strip() {
  // Emptied first, so with zero click-wait frames the strip stays absent and draw_click_wait_icon
  // returns at the -1 graph before it divides by the frame count.
  hold_image(g_window_pictures.click_wait, -1);
  if (g_config.click_wait_frames > 0) load_into(g_window_pictures.click_wait, "sys_clickw");
  make_graph(g_window_pictures.click_wait);
}

void tint(int image) {
  // Only 32-bit images are tinted: the blue, green and red bytes of every pixel are overwritten
  // from the settings and alpha is kept, so the picture becomes one colour shaped by its alpha.
  if (kit::GetSoftImageBytesPerPixel(image) != 4) return;
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(image, &width, &height);
  auto* bgra = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(image));
  const auto& settings = SettingsBlock();
  const size_t pixels = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < pixels; ++i) {
    bgra[i * 4] = static_cast<uint8_t>(settings[TINT_BLUE]);
    bgra[i * 4 + 1] = static_cast<uint8_t>(settings[TINT_GREEN]);
    bgra[i * 4 + 2] = static_cast<uint8_t>(settings[TINT_RED]);
  }
}

const WindowPicture& style_window_picture() {
  // Style 2 uses the alternate picture; every other style uses "sys_tw".
  return window_style() == WINDOW_STYLE_ALTERNATE ? g_window_pictures.alternate_window
                                                  : g_window_pictures.message_window;
}

void remake_window_graph() {
  // Released before it is remade, and left at -1 when the style's picture is absent.
  release_graph(g_message_window.window_graph);
  const int image = style_window_picture().image;
  if (image != -1) g_message_window.window_graph = kit::CreateGraphFromSoftImage(image);
}

void remake_text_image() {
  WindowPicture& text = g_window_pictures.text;
  free_picture(text);
  // Sized from the TEXT_AREA words, so set_text_area must already have run for the new style, as
  // it does inside set_window_style.
  hold_image(text, kit::MakeARGB8ColorSoftImage(GameState()[TEXT_AREA_WIDTH], GameState()[TEXT_AREA_HEIGHT]));
  make_graph(text);
}

// --- Styles -----------------------------------------------------------------

void derive_grid(int32_t& columns, int32_t& lines, int width, int height, int pitch_x, int pitch_y) {
  // Columns come out one less than fit and lines leave 10 pixels spare, e.g. width 600 at pitch 24
  // gives 24 columns and height 130 at pitch 30 gives 4 lines; a pitch of 0 or below keeps the
  // configured value.
  if (pitch_x > 0) columns = width / pitch_x - 1;
  if (pitch_y > 0) lines = (height - 10) / pitch_y;
}

void derive_text_grids() {
  GameConfig& c = g_config;
  derive_grid(c.text_columns, c.text_lines, c.text_area_width, c.text_area_height, c.text_pitch_x, c.text_pitch_y);
  derive_grid(c.full_text_columns, c.full_text_lines, c.full_text_area_width, c.full_text_area_height,
              c.full_text_pitch_x, c.full_text_pitch_y);
}

struct TextArea {
  int x, y, width, height, columns, lines;
};

void set_text_area(const TextArea& area) {
  GameState()[TEXT_AREA_X] = area.x;
  GameState()[TEXT_AREA_Y] = area.y;
  GameState()[TEXT_AREA_WIDTH] = area.width;
  GameState()[TEXT_AREA_HEIGHT] = area.height;
  GameState()[TEXT_COLUMNS] = area.columns;
  GameState()[TEXT_LINES] = area.lines;
}

void set_pitch(int x, int y) {
  GameState()[PITCH_X] = x;
  GameState()[PITCH_Y] = y;
  g_message_window.pitch_x = x;
}

int picture_height_or_configured(const WindowPicture& picture) {
  return picture.image != -1 ? picture.height : g_config.window_height;
}

void set_message_style() {
  const GameConfig& c = g_config;
  GameState()[WINDOW_X] = c.window_x;
  GameState()[WINDOW_Y] = c.window_y;
  set_text_area({c.text_area_x, c.text_area_y, c.text_area_width, c.text_area_height, c.text_columns, c.text_lines});
  set_pitch(c.text_pitch_x, c.text_pitch_y);
  GameState()[PLATE_X] = c.name_plate_x;
  GameState()[PLATE_Y] = c.name_plate_y;
  // The window graph is not made here; set_window_style remakes it once the style is set.
  load_window_picture(0);
  load_into(g_window_pictures.over_text, "sys_tw2");
  load_into(g_window_pictures.over_face, "sys_tw_face");
  make_graph(g_window_pictures.over_text);
  make_graph(g_window_pictures.over_face);
  // With no "sys_tw" the configured height stands in.
  g_message_window.window_height = picture_height_or_configured(g_window_pictures.message_window);
}

void set_full_text_style() {
  const GameConfig& c = g_config;
  // Full-screen text puts the window at the origin and loads no window picture.
  GameState()[WINDOW_X] = 0;
  GameState()[WINDOW_Y] = 0;
  set_text_area({c.full_text_area_x, c.full_text_area_y, c.full_text_area_width, c.full_text_area_height,
                 c.full_text_columns, c.full_text_lines});
  set_pitch(c.full_text_pitch_x, c.full_text_pitch_y);
}

void set_alternate_style() {
  set_pitch(g_config.text_pitch_x, g_config.text_pitch_y);
  load_into(g_window_pictures.alternate_window, g_strings.alternate_window_picture_name);
  // The height below then falls back to the configured one.
  if (g_window_pictures.alternate_window.image == -1) report_missing_picture(g_strings.alternate_window_picture_name);
  g_message_window.window_height = picture_height_or_configured(g_window_pictures.alternate_window);
}

// --- Window block -------------------------------------------------------------

struct WindowAlphas {
  int window = 0;
  int text = 0;
};

WindowAlphas step_window_fade() {
  WindowFade& fade = g_window_fade;
  // Each drawn frame moves the value one step; on the last frame it snaps to the target, which
  // absorbs the truncation of the step.
  if (fade.frames_left != 0) {
    fade.value += fade.step;
    fade.frames_left -= 1;
    if (fade.frames_left == 0) {
      fade.value = fade.target;
      // A finished show sets the shown word; a hide already cleared it when it started.
      if (fade.target == FADE_SHOWN) GameState()[WINDOW_SHOWN] = 1;
    }
  }
  const int setting = setting_within(WINDOW_ALPHA, SETTING_LEVEL_MAX);
  // Outside a fade the window takes the player's alpha setting and the text is opaque; mid-fade,
  // value 32768 with setting 200 gives window (32768 * 200) >> 16 = 100 and text 32768 >> 8 = 128.
  if (fade.frames_left == 0) return {setting, 255};
  return {static_cast<int>((int64_t{fade.value} * setting) >> 16), fade.value >> 8};
}

// Fade frames for a time: ms divided by the refresh rate, as the window
// always counted them.
int fade_frames(int ms) { return ms / game_refresh_rate(); }

// The draw offset is added in 64 bits and then clamped, so a large script word cannot overflow the
// kit's int.
int screen_x(int64_t x) { return clamp_position(int64_t{g_system.draw_offset_x} + x); }
int screen_y(int64_t y) { return clamp_position(int64_t{g_system.draw_offset_y} + y); }

void draw_at_window(int graph, int alpha) {
  if (graph == -1) return;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, alpha);
  kit::DrawGraph(screen_x(GameState()[WINDOW_X]), screen_y(GameState()[WINDOW_Y]), graph, 1);
}

// Order matters: glyphs, then the face, then the face cover, then the text cover; both covers are
// drawn only for the styles that have a window picture.
void draw_text_layers(int alpha) {
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, alpha);
  draw_text_glyphs();
  if (g_face.shown != 0) {
    draw_face_picture();
    if (style_has_window_picture()) draw_at_window(g_window_pictures.over_face.graph, alpha);
  }
  if (style_has_window_picture()) draw_at_window(g_window_pictures.over_text.graph, alpha);
}

// Where the name plate and the speaker's name go on the game screen: the
// name is placed from the window, or from the plate while there is one.
struct SpeakerPlace {
  bool plate = false;
  int64_t plate_x = 0;
  int64_t plate_y = 0;
  int64_t name_x = 0;
  int64_t name_y = 0;
};

SpeakerPlace speaker_place() {
  const int64_t window_x = GameState()[WINDOW_X];
  const int64_t window_y = GameState()[WINDOW_Y];
  // The plate sits at the window plus the plate offset; e.g. window (100, 400), plate (20, -30),
  // name text (10, 5) gives a plate at (120, 370) and a name at (130, 375), or at (110, 405)
  // without a plate.
  SpeakerPlace place{g_config.name_without_plate == 0, window_x + GameState()[PLATE_X],
                     window_y + GameState()[PLATE_Y], window_x + g_config.name_text_x,
                     window_y + g_config.name_text_y};
  if (place.plate) {
    place.name_x += GameState()[PLATE_X];
    place.name_y += GameState()[PLATE_Y];
  }
  return place;
}

void draw_speaker(int text_alpha) {
  if (g_text.SpeakerState == 0) return;
  const SpeakerPlace place = speaker_place();
  if (place.plate) {
    // The plate uses the player's window alpha and not the fade's text alpha.
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, setting_within(WINDOW_ALPHA, SETTING_LEVEL_MAX));
    kit::DrawGraph(screen_x(place.plate_x), screen_y(place.plate_y), g_window_pictures.name_plate.graph, 1);
  }
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, text_alpha);
  kit::DrawGraph(screen_x(place.name_x), screen_y(place.name_y), g_speaker_plate.graph, 1);
}

void step_click_wait_animation() {
  MessageWindowWords& words = g_message_window;
  // The frame advances once every click_wait_frame_time calls and wraps to 0 at click_wait_frames.
  words.click_wait_counter += 1;
  if (words.click_wait_counter < g_config.click_wait_frame_time) return;
  words.click_wait_counter = 0;
  words.click_wait_frame += 1;
  if (words.click_wait_frame >= g_config.click_wait_frames) words.click_wait_frame = 0;
}

// The composed picture of a soft image at a position from script words.
void blend_at(int image, int64_t x, int64_t y, int picture) {
  // Nothing is blended for an absent picture.
  if (picture != -1) blend_soft_image_clipped(image, clamp_position(x), clamp_position(y), picture);
}

void reset_message_window() {
  for (WindowPicture* picture :
       {&g_window_pictures.frame_parts, &g_window_pictures.click_wait, &g_window_pictures.name_plate,
        &g_window_pictures.choice_button, &g_window_pictures.choice_button_hover, &g_window_pictures.message_window,
        &g_window_pictures.alternate_window, &g_window_pictures.over_text, &g_window_pictures.over_face,
        &g_window_pictures.text}) {
    free_picture(*picture);
  }
  release_graph(g_message_window.window_graph);
  g_message_window = MessageWindowWords{};
  g_window_fade = WindowFade{};
}

// Registering at static initialisation puts reset_message_window in the state-reset list.
const bool message_window_registered = register_state_reset(reset_message_window);

}  // namespace

void load_window_graphics() {
  load_quick_buttons();
  load_frame_parts();
  load_click_wait_strip();
  load_into(g_window_pictures.name_plate, "sys_np");
  make_graph(g_window_pictures.name_plate);
  load_choice_buttons();
  // The speaker-name image is recreated at the configured name size each time the graphics load.
  if (g_speaker_plate.image != -1) kit::DeleteSoftImage(g_speaker_plate.image);
  g_speaker_plate.image = kit::MakeARGB8ColorSoftImage(g_config.name_width, g_config.name_height);
  // Forcing the style word to none keeps set_window_style from returning early when the word
  // already reads 0.
  GameState()[WINDOW_STYLE] = WINDOW_STYLE_NONE;
  set_window_style(WINDOW_STYLE_MESSAGE);
  end_text_page();
}

void set_window_style(int style) {
  if (style == window_style()) return;
  if (style < WINDOW_STYLE_MESSAGE || style > WINDOW_STYLE_ALTERNATE) return;
  // Grids are derived before a style copies the configured columns and lines into the state words.
  if (g_config.derive_text_grid != 0) derive_text_grids();
  GameState()[WINDOW_STYLE] = style;
  switch (style) {
    case WINDOW_STYLE_MESSAGE: set_message_style(); break;
    case WINDOW_STYLE_FULL_TEXT: set_full_text_style(); break;
    default: set_alternate_style(); break;
  }
  // Full-text style keeps whatever window graph there is; draw_message_window does not draw it in
  // that style.
  if (style != WINDOW_STYLE_FULL_TEXT) remake_window_graph();
  remake_text_image();
}

void load_window_picture(int make_graph_too) {
  WindowPicture& window = g_window_pictures.message_window;
  load_into(window, "sys_tw");
  if (window.image != -1 && SettingsBlock()[TINT_ON] != 0) tint(window.image);
  if (make_graph_too == 1) remake_window_graph();
}

int make_nine_patch_frame(int width, int height) {
  const int frame = kit::MakeARGB8ColorSoftImage(width, height);
  if (frame == -1) return -1;
  const WindowPicture& parts = g_window_pictures.frame_parts;
  if (parts.image == -1) return frame;
  // Column and row bounds of the 3 x 3 cells.
  const int cx[4] = {0, parts.width / 3, 2 * parts.width / 3, parts.width};
  const int cy[4] = {0, parts.height / 3, 2 * parts.height / 3, parts.height};
  const int step_x = cx[1];
  const int step_y = cy[1];
  const auto copy_cell = [&](int column, int row, int x, int y) {
    blit_soft_image_rect(frame, x, y, parts.image, cx[column], cy[row], cx[column + 1] - cx[column],
                         cy[row + 1] - cy[row]);
  };
  // For a 500 x 40 frame with 16-pixel steps, the interior fills only the row at y 16, with x from
  // 16 to 468.
  for (int y = step_y; y < height - step_y; y += step_y) {
    for (int x = step_x; x < width - step_x; x += step_x) {
      blit_soft_image_rect(frame, x, y, parts.image, INTERIOR_ORIGIN, INTERIOR_ORIGIN, INTERIOR_BLOCK,
                           INTERIOR_BLOCK);
    }
  }
  // Edges are tiled after the interior and the four corners last, so corners cover any tile that
  // ran past the border.
  for (int x = step_x; x < width - step_x; x += step_x) copy_cell(1, 0, x, 0);
  for (int x = step_x; x < width - step_x; x += step_x) copy_cell(1, 2, x, height - step_y);
  for (int y = step_y; y < height - step_y; y += step_y) copy_cell(0, 1, 0, y);
  for (int y = step_y; y < height - step_y; y += step_y) copy_cell(2, 1, width - step_x, y);
  copy_cell(0, 0, 0, 0);
  copy_cell(2, 0, width - step_x, 0);
  copy_cell(0, 2, 0, height - step_y);
  copy_cell(2, 2, width - step_x, height - step_y);
  return frame;
}

void start_window_show(int ms) {
  if (GameState()[WINDOW_SHOWN] == 1) return;
  WindowFade& fade = g_window_fade;
  const int frames = fade_frames(ms);
  // Fewer than two frames, or skipping, shows the window at once.
  if (frames < 2 || g_words.SkipFlag != 0) {
    GameState()[WINDOW_SHOWN] = 1;
    fade.value = FADE_SHOWN;
    fade.frames_left = 0;  // an instant show also ends a hide that was fading
    return;
  }
  // The step covers only the remaining distance, so a show that interrupts a hide continues from
  // the current value; from 0 over 30 frames the step is 2184 and the last frame snaps the
  // remaining 15.
  fade.step = (FADE_SHOWN - fade.value) / frames;
  fade.target = FADE_SHOWN;
  fade.frames_left = frames;
}

void start_window_hide(int ms) {
  WindowFade& fade = g_window_fade;
  // Returns only when already hidden with no fade running, so a hide during a show reverses it.
  if (GameState()[WINDOW_SHOWN] == 0 && fade.frames_left == 0) return;
  const int frames = fade_frames(ms);
  // The shown word clears at once; draw_message_window keeps drawing through the fade because
  // frames_left is not 0.
  GameState()[WINDOW_SHOWN] = 0;
  if (frames < 2 || g_words.SkipFlag != 0) {
    fade.value = 0;
    fade.frames_left = 0;  // an instant hide also ends a show that was fading
    return;
  }
  fade.step = -fade.value / frames;
  fade.target = 0;
  fade.frames_left = frames;
}

void draw_message_window() {
  const WindowAlphas alphas = step_window_fade();
  // The block is drawn while shown or while any fade still runs.
  if (GameState()[WINDOW_SHOWN] == 1 || g_window_fade.frames_left != 0) {
    if (window_style() != WINDOW_STYLE_FULL_TEXT) draw_at_window(g_message_window.window_graph, alphas.window);
    draw_text_layers(alphas.text);
    draw_speaker(alphas.text);
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, alphas.text);
    draw_quick_buttons();
    draw_title_module_overlay();
  }
  // Blending is returned to opaque for whatever draws next.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
}

void draw_click_wait_icon() {
  // The icon shows only in play with no overlay, while the text waits, and not when skipping.
  if (g_words.OverlayMode != OVERLAY_NONE || g_words.GameMode != GAME_PLAY || g_words.TextState == 0 ||
      g_words.SkipFlag != 0) {
    return;
  }
  // The animation advances even when the strip is missing.
  step_click_wait_animation();
  const WindowPicture& strip = g_window_pictures.click_wait;
  if (strip.graph == -1) return;
  const int frame_width = strip.width / g_config.click_wait_frames;
  // Styles other than the message window put the icon at the text's end; the message style uses
  // the configured spot; both are relative to the window.
  const bool at_text_end = window_style() != WINDOW_STYLE_MESSAGE;
  const int64_t x = int64_t{GameState()[WINDOW_X]} + (at_text_end ? GameState()[TEXT_END_X] : g_config.click_wait_x);
  const int64_t y = int64_t{GameState()[WINDOW_Y]} + (at_text_end ? GameState()[TEXT_END_Y] : g_config.click_wait_y);
  // The source rectangle is the current frame's slice of the strip: frame index times frame width.
  kit::DrawRectGraph(screen_x(x), screen_y(y), g_message_window.click_wait_frame * frame_width, 0, frame_width,
                     strip.height, strip.graph, 1, 0);
}

void compose_message_window_image(int image) {
  const int64_t window_x = GameState()[WINDOW_X];
  const int64_t window_y = GameState()[WINDOW_Y];
  // The window and its text go into the image only when fully shown, not during a fade; the
  // speaker's name does not depend on that.
  if (GameState()[WINDOW_SHOWN] == 1) {
    if (window_style() != WINDOW_STYLE_FULL_TEXT) blend_at(image, window_x, window_y, style_window_picture().image);
    blend_at(image, window_x + GameState()[TEXT_AREA_X], window_y + GameState()[TEXT_AREA_Y],
             g_window_pictures.text.image);
  }
  if (g_text.SpeakerState == 0) return;
  const SpeakerPlace place = speaker_place();
  if (place.plate) blend_at(image, place.plate_x, place.plate_y, g_window_pictures.name_plate.image);
  blend_at(image, place.name_x, place.name_y, g_speaker_plate.image);
}

int message_window_height() { return g_message_window.window_height; }

void rebuild_message_window_graphs() {
  for (WindowPicture* picture : {&g_window_pictures.text, &g_window_pictures.over_text, &g_window_pictures.over_face,
                                 &g_window_pictures.name_plate, &g_window_pictures.click_wait}) {
    make_graph(*picture);
  }
  remake_window_graph();
  // The speaker-name graph is remade only when it had one.
  if (g_speaker_plate.graph != -1) g_speaker_plate.graph = kit::CreateGraphFromSoftImage(g_speaker_plate.image);
  rebuild_quick_button_graphs();
}

void rebuild_page_glyph_graphs() {
  for (PageGlyph& glyph : g_page_glyphs) {
    glyph.graph = glyph.image == -1 ? -1 : kit::CreateGraphFromSoftImage(glyph.image);
  }
}

void refresh_history_text_graph() {
  // Only when the text engine marked the image changed; the mark is cleared after the graph is
  // remade.
  if (g_text.TextImageChanged == 0) return;
  WindowPicture& text = g_window_pictures.text;
  if (text.graph != -1) kit::DeleteGraph(text.graph);
  make_graph(text);
  g_text.TextImageChanged = 0;
}

void release_message_window_button() {}
