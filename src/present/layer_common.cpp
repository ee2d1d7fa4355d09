#include "present/layer_common.h"

#include <algorithm>
#include <climits>

#include "kit/frame.h"
#include "kit/picture.h"
#include "present/picture_cache.h"
#include "present/soft_image_helpers.h"
#include "shell/game_frame.h"
#include "shell/state.h"

namespace {

constexpr int STEP_MS = 16;
constexpr int FAST_STEP_MS = 64;

int step_alpha(int type, int64_t k, int steps) {
  switch (type) {
    case MOTION_FADE_IN: return static_cast<int>((k + 1) * 255 / steps);
    case MOTION_FADE_OUT: return static_cast<int>((steps - k) * 255 / steps);
    default: return 255;
  }
}

// Where a motion stands at step k: worked out from the start each time, so a
// slow move over a short way still moves (a per-step change would truncate
// to nothing) and no rounding adds up on the way.
int64_t motion_position(int64_t from, int64_t to, int64_t k, int steps) { return from + (to - from) * k / steps; }

}  // namespace

int motion_steps(int time_ms, bool fast) { return time_ms / (fast ? FAST_STEP_MS : STEP_MS); }

bool run_motion(int type, int steps, int64_t from_x, int64_t from_y, int64_t to_x, int64_t to_y,
                const std::function<void(int64_t x, int64_t y, int alpha)>& place) {
  g_system.lag_frames = 0;
  const SceneMark mark = mark_scene();
  for (int64_t k = 0; k < steps;) {
    place(motion_position(from_x, to_x, k, steps), motion_position(from_y, to_y, k, steps), step_alpha(type, k, steps));
    k += 1 + run_modal_frame();
    if (scene_replaced_since(mark)) return false;
    // A closed window or a stop signal ends the motion, as it ends the
    // engine's other waiting loops; the caller puts the layer at its end.
    if (kit::ProcessMessage() == -1) return true;
  }
  return true;
}

void release_graph(int& graph) {
  if (graph != -1) kit::DeleteGraph(graph);
  graph = -1;
}

void release_soft_image(int& image) {
  if (image != -1) kit::DeleteSoftImage(image);
  image = -1;
}

int clamp_position(int64_t value) {
  constexpr int64_t limit = INT_MAX / 4;
  return static_cast<int>(std::clamp(value, -limit, limit));
}

bool blend_picture_by_name(int image, int64_t x, int64_t y, const std::string& name) {
  const int picture = load_picture_cached(name, nullptr, nullptr);
  if (picture == -1) return false;
  return !blend_soft_image_clipped(image, clamp_position(x), clamp_position(y), picture);
}
