#include "present/transitions.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "kit/frame.h"
#include "kit/picture.h"
#include "present/layer_common.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/state_words.h"
#include "shell/game_frame.h"
#include "shell/state.h"

TransitionState g_transition;

namespace {

constexpr int KIND_CAPTURE_ONLY = 0;
constexpr int KIND_NONE_SHOWN = 4;
constexpr int KIND_NO_TRANSITION = -1;
constexpr int KIND_RULE_PICTURE = 126;
constexpr int KIND_TIMED_FADE = 127;
constexpr int TIMED_FADE_STEP_MS = 100;  // kind 128 and above: (kind - 127) steps
constexpr int FADE_MS_PER_FRAME = 17;    // rule-picture and timed fades

constexpr int SOFT_EDGE = 64;  // the range of a dissolve's rule blend
constexpr int HARD_EDGE = 1;
constexpr int MASK_DISSOLVE_STEPS[] = {8, 16, 4, 2, 1};  // by S11
constexpr int CIRCLE_SCALE[] = {20, 40, 10, 5, 3};       // by S11
constexpr int COLUMN_WIDTH = 32;
constexpr int ROW_HEIGHT = 24;

// S11 outside 0 to 4 reads as 0: the speed tables have five entries.
int speed_index() {
  const int speed = GameState()[TRANSITION_SPEED];
  return speed >= 0 && speed <= 4 ? speed : 0;
}

// The generated mask of a mask kind, or -1 for other kinds.
int mask_of_kind(int kind) {
  switch (kind) {
    case 14:
    case 16: return 1;
    case 15: return 0;
    case 19: return 2;
    case 20: return 3;
    case 21: return 5;
    case 22: return 8;
    case 23: return 9;
    case 24: return 7;
    default: return -1;
  }
}

bool counts_down_from_255(int kind) { return (kind >= 1 && kind <= 3) || (kind >= 5 && kind <= 10); }
bool counts_up_from_0(int kind) { return (kind >= 11 && kind <= 13) || kind == 17 || kind == 18; }

// 2 lets a click end the transition; with S3 set, 1 lets nothing cut it.
int blocking_value() { return GameState()[UNCUT_TRANSITION] != 0 ? 1 : 2; }

bool grab_screen(int graph) {
  const int x = g_system.draw_offset_x;
  const int y = g_system.draw_offset_y;
  return kit::GetDrawScreenGraph(x, y, x + g_system.game_width, y + g_system.game_height, graph) != -1;
}

// Copies the game's part of the draw screen into the capture graph; a graph
// the kit lost is made anew.
void capture_screen() {
  int& capture = g_transition.capture_graph;
  if (capture == -1) capture = kit::MakeGraph(g_system.game_width, g_system.game_height);
  if (grab_screen(capture)) return;
  kit::DeleteGraph(capture);
  capture = kit::MakeGraph(g_system.game_width, g_system.game_height);
  grab_screen(capture);
}

void report_no_schedule(int kind) {
  report_script_error(ERROR_SCRIPT,
                      "screen transition kind " + std::to_string(kind) + " has no schedule: it ends at once");
}

// The starting value of the stored kind, its mask, or the timed fade.
void set_schedule(int kind) {
  TransitionState& transition = g_transition;
  transition.kind = kind;
  transition.time = 0;
  if (counts_down_from_255(kind)) {
    transition.value = 255;
  } else if (counts_up_from_0(kind)) {
    transition.value = 0;
  } else if (const int mask = mask_of_kind(kind); mask != -1) {
    transition.value = 255;
    make_generated_mask(mask);
  } else if (kind > KIND_TIMED_FADE) {
    const int64_t time = (int64_t{kind} - KIND_TIMED_FADE) * TIMED_FADE_STEP_MS;
    transition.kind = KIND_TIMED_FADE;
    transition.value = transition.time = static_cast<int>(std::min<int64_t>(time, INT_MAX));
  } else {
    // Kinds 25 to 125, and 126 or 127 without a time, would never end.
    transition.value = 0;
    report_no_schedule(kind);
  }
}

// --- Drawing ---------------------------------------------------------------

void draw_fade(int opacity) {
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, opacity);
  kit::DrawGraph(g_system.draw_offset_x, g_system.draw_offset_y, g_transition.capture_graph, 0);
}

// Darker mask pixels clear first: everything of the capture below the
// border is gone.
void draw_dissolve(int border, int range) {
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  kit::DrawBlendGraph(g_system.draw_offset_x, g_system.draw_offset_y, g_transition.capture_graph, 0,
                      g_transition.mask_graph, border, range);
}

// The capture's rectangle drawn where it was on screen.
void draw_capture_rect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  kit::DrawRectGraph(g_system.draw_offset_x + x, g_system.draw_offset_y + y, x, y, width, height,
                     g_transition.capture_graph, 0, 0);
}

// Counts the value down by step; true once it is below 0.
bool count_down(int step) {
  g_transition.value -= step;
  return g_transition.value < 0;
}

bool run_fade(int step) {
  const bool ended = count_down(step);
  if (ended) g_transition.value = 0;
  draw_fade(g_transition.value);
  return ended;
}

bool run_dissolve(int step, int range) {
  const bool ended = count_down(step);
  draw_dissolve(255 - g_transition.value, range);
  return ended;
}

int band_progress(int value) {
  switch (speed_index()) {
    case 1: return 3 * value;
    case 2: return value / 2;
    case 3: return value / 3;
    case 4: return value / 4;
    default: return value;
  }
}

// Kinds 11 (columns from the left), 12 (rows from the top) and 13 (columns
// from the right): band i shrinks once the progress passes it, the first
// bands first.
bool run_bands(int kind, int lag_factor) {
  const int width = g_system.game_width;
  const int height = g_system.game_height;
  const bool rows = kind == 12;
  const int band = rows ? ROW_HEIGHT : COLUMN_WIDTH;
  const int count = (rows ? height : width) / band;
  g_transition.value += lag_factor;
  int progress = band_progress(g_transition.value);
  const bool ended = progress > count + band;
  if (ended) progress = count + band - 1;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  for (int i = 0; i < count; ++i) {
    const int size = std::min(band, band - progress + i);
    if (kind == 11) draw_capture_rect(band * i, 0, size, height);
    if (kind == 12) draw_capture_rect(0, band * i, width, size);
    if (kind == 13) draw_capture_rect(width - size - band * i, 0, size, height);
  }
  return ended;
}

// The midpoint walk of a circle of that radius: row(d, w) is called for the
// rows d above and below the centre with the circle's half width w there,
// cut to half_width.
template <typename Row>
void walk_circle(int radius, int half_width, Row row) {
  int f = radius;
  int x = radius;
  int y = 0;
  while (x >= y) {
    row(y, std::min(x, half_width));
    row(x, std::min(y, half_width));
    f -= 2 * y - 1;
    y += 1;
    if (f < 0) {
      f += 2 * (x - 1);
      x -= 1;
    }
  }
}

// Kind 17: the new scene inside a growing circle; the capture is drawn
// around it.
void draw_outside_circle(int radius) {
  const int width = g_system.game_width;
  const int height = g_system.game_height;
  const int cx = width / 2;
  const int cy = height / 2;
  if (cy - radius > 0) {
    draw_capture_rect(0, 0, width, cy - radius);
    draw_capture_rect(0, height + radius - cy, width, cy - radius);
  }
  walk_circle(radius, cx, [&](int d, int half) {
    if (d > cy) return;
    for (const int y : {cy - d, cy + d}) {
      draw_capture_rect(0, y, cx - half, 1);
      draw_capture_rect(width - (cx - half), y, cx - half, 1);
    }
  });
}

// Kind 18: the old screen inside a shrinking circle.
void draw_inside_circle(int radius) {
  const int cx = g_system.game_width / 2;
  const int cy = g_system.game_height / 2;
  walk_circle(radius, cx, [&](int d, int half) {
    if (d > cy) return;
    for (const int y : {cy - d, cy + d}) draw_capture_rect(cx - half, y, 2 * half, 1);
  });
}

bool run_circle(int kind, int lag_factor) {
  g_transition.value += lag_factor;
  const int64_t radius = int64_t{g_transition.value} * CIRCLE_SCALE[speed_index()];
  const int full = 3 * g_system.game_width / 5;
  if (radius > full) return true;  // the last frame draws nothing
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  if (kind == 17) draw_outside_circle(static_cast<int>(radius));
  if (kind == 18) draw_inside_circle(full - static_cast<int>(radius));
  return false;
}

// The share of the time still to run, in 0..255 (below 0 in the last frame).
int remaining_level() { return static_cast<int>(int64_t{g_transition.value} * 255 / g_transition.time); }

// Kinds 126 and 127 step by 17 ms a frame without catching up on lag. A time
// of 0 or below ends them at once.
bool run_timed(bool dissolve) {
  if (g_transition.time <= 0) return true;
  const bool ended = count_down(FADE_MS_PER_FRAME);
  if (dissolve) {
    draw_dissolve(255 - remaining_level(), SOFT_EDGE);
  } else {
    draw_fade(remaining_level());
  }
  return ended;
}

// One frame of the running kind; true when it ended.
bool advance_and_draw(int kind) {
  const int lag = g_system.lag_frames;
  const int lag_factor = 1 + lag;
  switch (kind) {
    case 1: return run_fade(32 * lag_factor);
    case 2: return run_fade(16 * lag_factor);
    case 3: return run_fade(4 * lag_factor);
    case 5: return run_dissolve(16 * lag_factor, SOFT_EDGE);
    case 6: return run_dissolve(8 * lag_factor, SOFT_EDGE);
    case 7: return run_dissolve(4 * lag_factor, SOFT_EDGE);
    case 8: return run_dissolve(16 * lag_factor, HARD_EDGE);
    case 9: return run_dissolve(8 * lag_factor, HARD_EDGE);
    case 10: return run_dissolve(4 * (2 * lag + 1), HARD_EDGE);
    case 11:
    case 12:
    case 13: return run_bands(kind, lag_factor);
    case 17:
    case 18: return run_circle(kind, lag_factor);
    case KIND_RULE_PICTURE: return run_timed(true);
    case KIND_TIMED_FADE: return run_timed(false);
    default:
      if (mask_of_kind(kind) != -1) return run_dissolve(MASK_DISSOLVE_STEPS[speed_index()] * lag_factor, SOFT_EDGE);
      return true;  // no schedule
  }
}

void reset_transitions() {
  TransitionState& transition = g_transition;
  release_graph(transition.capture_graph);
  release_graph(transition.mask_graph);
  release_soft_image(transition.mask_image);
  g_transition = TransitionState{};
}

const bool transitions_registered = register_state_reset(reset_transitions);

}  // namespace

void start_transition(int kind) {
  if (kind == KIND_NONE_SHOWN) {
    g_words.ScriptRerunFlag = 0;
    return;
  }
  const bool skipping = g_words.SkipFlag != 0 || SettingsBlock()[SKIP_EFFECTS] != 0;
  if (GameState()[UNCUT_TRANSITION] == 0 && skipping) return;
  if (kind == KIND_NO_TRANSITION) return;
  GameState()[TRANSITION_CLICKED] = 0;
  // Kind 0 just captured the screen as it was before the script's changes.
  if (g_words.ScriptRerunFlag == 0) capture_screen();
  if (kind == KIND_CAPTURE_ONLY) {
    g_words.ScriptRerunFlag = 1;
    return;
  }
  g_words.ScriptRerunFlag = 0;
  set_schedule(kind);
  g_words.BlockingEffect = blocking_value();
}

void load_rule_transition(int time_ms, const std::string& name) {
  load_rule_mask_picture(name);
  TransitionState& transition = g_transition;
  transition.kind = KIND_RULE_PICTURE;
  transition.value = time_ms;
  transition.time = time_ms;
  g_words.BlockingEffect = blocking_value();
}

void draw_transition_frame() {
  if (g_transition.kind == 0) return;
  if (advance_and_draw(g_transition.kind)) end_transition();
}

void end_transition() {
  TransitionState& transition = g_transition;
  transition.kind = 0;
  transition.value = 0;
  g_words.BlockingEffect = 0;
  release_graph(transition.capture_graph);
  GameState()[TRANSITION_SPEED] = 0;
}

// No input is taken meanwhile; every kind ends by itself within its time.
void wait_transition() {
  while (g_words.BlockingEffect != 0 && g_words.QuitFlag == 0) {
    if (kit::ProcessMessage() == -1) return;
    g_frame_hooks.sound_frame_update();
    g_frame_hooks.compose_frame();
    kit::ScreenFlip();
    g_system.frame_counter += 1;
  }
}
