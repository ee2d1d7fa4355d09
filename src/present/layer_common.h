// What the character, sprite, overlay and face layers share: blocking fades
// and moves in 16-millisecond steps, each step a modal frame; the clamp that
// keeps positions built from script words inside what the kit can draw; and
// the blend of a picture fetched by name into the scene image.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum MotionType : int {
  MOTION_FADE_IN = 0,
  MOTION_FADE_OUT = 1,
  MOTION_MOVE = 2,
};

// The steps a motion of that length takes: one per 16 ms, or one per 64 ms
// when fast (skipping), truncated.
int motion_steps(int time_ms, bool fast);

// Runs the steps from (from_x, from_y) towards (to_x, to_y): before the modal
// frame of step k, place receives the start plus k / steps of the way on
// each axis (truncated toward zero) and the type's opacity (rising to 255 for a fade-in, falling from 255 for a
// fade-out, 255 for a move). A frame that reports lag skips as many steps.
// The caller sets the end values itself, only after a true return: false
// means a modal frame replaced the scene (a load, the return to the title)
// or set QuitFlag, and the motion ended there, leaving the new scene alone.
bool run_motion(int type, int steps, int64_t from_x, int64_t from_y, int64_t to_x, int64_t to_y,
                const std::function<void(int64_t x, int64_t y, int alpha)>& place);

// A script word's wrap-around to 32 bits, as the words themselves wrap.
inline int32_t wrap_word(int64_t value) { return static_cast<int32_t>(static_cast<uint64_t>(value)); }

// Keeps a drawing position where the kit's int arithmetic holds; only absurd
// script values reach the clamp.
int clamp_position(int64_t value);

// Deletes a graph the layer owns and sets its handle to -1.
void release_graph(int& graph);
// Deletes a soft image the layer owns and sets its handle to -1.
void release_soft_image(int& image);

// Blends the named picture (from the picture cache) into the image at
// (x, y); true when something was drawn.
bool blend_picture_by_name(int image, int64_t x, int64_t y, const std::string& name);
