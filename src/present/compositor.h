// The frame compositor: draws the whole game screen once a frame in a fixed
// order that depends on the game and overlay modes, advancing the screen
// shake, the zoom step and the other per-frame effects on the way; and the
// scene image that save thumbnails are made from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The screen shake, set by the SHAKE command (which also sets BlockingEffect).
struct ShakeState {
  int mode = 0;  // 0 none, 1 horizontal, 2 vertical, 3 both at random
  int amplitude = 0;
  int steps_left = 0;
  int tick = 0;  // frame within a step, 0 to 2
  int total_steps = 0;
  // Recomputed every frame; added to the background, overlay, sprites,
  // characters and face picture, never to the message window.
  int offset_x = 0;
  int offset_y = 0;
};

struct CompositorState {
  int scene_image = -1;  // the scene for thumbnails, owned
  int movie_graph = -1;  // the playing movie; -1 none
  int bar_flags = 0;     // bit 0 bars left and right, bit 1 above and below
};

extern ShakeState g_shake;
extern CompositorState g_compositor;

// Draws the frame into the kit's draw screen, from an empty screen.
void compose_frame();

// Ends a running shake at once, and the wait of the script on it.
void end_shake();

// Rebuilds g_compositor.scene_image: the scene without shake, layer alphas,
// sprites of state 3 or the click-wait icon, as a 32-bit image with alpha.
void compose_scene_image();

// While a log is set, compose_frame appends the name of every layer step it
// takes, in order, so the draw order can be checked and traced. Returns the
// previous log.
std::vector<std::string>* set_compose_log(std::vector<std::string>* log);
// Appends a step to the compose log while one is set; layers name what they
// draw inside their step this way.
void log_compose_step(std::string_view step);
