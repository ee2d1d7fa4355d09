/*
 * Slides one picture larger than the screen past in a loop of frames of its own, then leaves a
 * rectangle of it, the size of the game screen, as the background. scroll_picture loads the
 * picture through the picture cache and turns it into a graph. It takes the start, step, distance
 * and end rectangle from path_for and shows the end image as the background before any frame runs.
 * It then names the background after the scroll, so that parse_scroll_end_name and
 * make_scroll_end_image can remake that end later by calling path_for again with the same picture
 * size.
 */
#include "present/picture_scroll.h"

#include <algorithm>

#include "kit/frame.h"
#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/picture_cache.h"
#include "present/soft_image_helpers.h"
#include "screens/gallery_list.h"
#include "script/error_sink.h"
#include "shell/game_frame.h"
#include "shell/state.h"
#include "screens/system_menus.h"

namespace {

constexpr int FASTEST_SPEED = 5;
constexpr char SCROLL_END_MARK = '>';

// Where the picture starts, how it moves, how far, and which of its
// rectangles of the game size stays on screen at the end.
struct ScrollPath {
  int start_x = 0;
  int start_y = 0;
  int step_x = 0;
  int step_y = 0;
  int distance = 0;
  int end_x = 0;
  int end_y = 0;
};

// For direction 0, with a game 600 pixels high and a picture 1000 high, the picture starts at y
// -400 with its bottom on screen, its y grows by one for each pixel moved, it moves 400 pixels,
// and it ends on the rectangle at 0,0, its top. A picture no larger than the screen gives a
// distance of zero or less, so no frames run.
ScrollPath path_for(int direction, int picture_width, int picture_height) {
  const int width = g_system.game_width;
  const int height = g_system.game_height;
  switch (direction) {
    case 0: return {0, height - picture_height, 0, 1, picture_height - height, 0, 0};
    case 1: return {width - picture_width, 0, 1, 0, picture_width - width, 0, 0};
    case 2: return {0, 0, 0, -1, picture_height - height, 0, picture_height - height};
    // Any direction other than 0, 1 and 2 takes the leftward path of direction 3.
    default: return {0, 0, -1, 0, picture_width - width, picture_width - width, 0};
  }
}

// Speed 0 to 5 doubles the step from 1 pixel a frame; faster counts as 5.
int pixels_per_frame(int speed) { return 1 << std::clamp(speed, 0, FASTEST_SPEED); }

// The picture's rectangle that stays on screen, as an image of the game size.
int make_end_image(int picture, const ScrollPath& path) {
  const int width = g_system.game_width;
  const int height = g_system.game_height;
  // The cached picture is only read; the end image is a new image for the caller.
  const int image = kit::MakeARGB8ColorSoftImage(width, height);
  blit_soft_image_rect(image, 0, 0, picture, path.end_x, path.end_y, width, height);
  return image;
}

// Frames of the picture alone until it has moved its distance, a mouse
// button is held or the window closes.
void run_scroll_frames(int graph, const ScrollPath& path, int step) {
  // The last frame drawn is at the largest multiple of step below distance, for example 384 for a
  // distance of 400 at 32 pixels. The exact end shows only through the background set before the
  // loop.
  for (int moved = 0; moved < path.distance; moved += step) {
    // A held mouse button stops at once, and the end already stands as the background.
    if (kit::GetMouseInput() != 0) return;
    g_frame_hooks.sound_frame_update();
    if (kit::ProcessMessage() == -1) return;
    // The screen is cleared and only this picture is drawn, so no other layer shows during the
    // scroll.
    kit::ClsDrawScreen();
    kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
    kit::DrawGraph(g_system.draw_offset_x + path.start_x + moved * path.step_x,
                   g_system.draw_offset_y + path.start_y + moved * path.step_y, graph, 0);
    kit::ScreenFlip();
  }
}

}  // namespace

std::string scroll_end_name(const ScrollEnd& end) { return end.picture + SCROLL_END_MARK + std::to_string(end.direction); }

std::optional<ScrollEnd> parse_scroll_end_name(const std::string& upper_name) {
  const size_t size = upper_name.size();
  // At least three characters are needed: one of the name, the mark and the digit. For example,
  // "SEA>2" gives picture "SEA" and direction 2, and a digit outside 0 to 3 gives nothing.
  if (size < 3 || upper_name[size - 2] != SCROLL_END_MARK) return std::nullopt;
  const char direction = upper_name[size - 1];
  if (direction < '0' || direction > '3') return std::nullopt;
  return ScrollEnd{upper_name.substr(0, size - 2), direction - '0'};
}

int make_scroll_end_image(const ScrollEnd& end) {
  int width = 0;
  int height = 0;
  const int picture = load_picture_cached(end.picture, &width, &height);
  // load_picture_cached has already reported a missing picture; the cached picture stays with the
  // cache.
  if (picture == -1) return -1;
  return make_end_image(picture, path_for(end.direction, width, height));
}

void scroll_picture(const std::string& name, int direction, int speed) {
  if (direction < 0 || direction > 3) {
    report_script_error(ERROR_SCRIPT, "SCROLL direction " + std::to_string(direction) + " is not 0 to 3");
    return;
  }
  const std::string upper_name = platform::sjis_upper(name);
  mark_cg_seen(upper_name);
  int width = 0;
  int height = 0;
  const int picture = load_picture_cached(upper_name, &width, &height);
  if (picture == -1) return;
  // The graph belongs to the scroll and is deleted after the frames, while the image stays owned
  // by the cache.
  const int graph = kit::CreateGraphFromSoftImage(picture);
  update_window_menu_enable(MENU_REQUEST_SCREEN_OPEN);
  const ScrollPath path = path_for(direction, width, height);
  // The end becomes the background before any frame runs, so a click or a closed window that stops
  // the loop early still leaves it on screen.
  show_scrolled_background(make_end_image(picture, path));
  // This name lets a save keep the scroll end and a load rebuild it.
  g_strings.background_name = scroll_end_name({upper_name, direction});
  run_scroll_frames(graph, path, pixels_per_frame(speed));
  kit::DeleteGraph(graph);
  update_window_menu_enable(MENU_REQUEST_NONE);
}
