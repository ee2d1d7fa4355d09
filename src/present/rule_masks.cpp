// Rule masks: 8-bit pictures of rule levels whose darker pixels clear first
// in a dissolve, generated in ten patterns or loaded as rule pictures.
#include <algorithm>
#include <cstdlib>

#include "kit/picture.h"
#include "present/layer_common.h"
#include "present/picture_cache.h"
#include "present/soft_image_helpers.h"
#include "present/transitions.h"
#include "script/error_sink.h"
#include "shell/state.h"

namespace {

constexpr int STAIRCASE_SQUARE = 40;

uint8_t random_level() { return static_cast<uint8_t>(std::rand() & 255); }

uint8_t level_at(int position, int size) { return static_cast<uint8_t>(position * 255 / size); }

void replace_mask_graph() {
  TransitionState& transition = g_transition;
  release_graph(transition.mask_graph);
  transition.mask_graph = kit::CreateBlendGraphFromSoftImage(transition.mask_image);
  transition.mask_graph_from_image = transition.mask_graph != -1;
}

void fill_row(int y, int width, uint8_t level) { draw_rule_mask_line(0, y, width, y, level); }

// Even rows brighten downwards, odd rows upwards: two interleaved wipes
// towards each other. Mask 1 is the same on columns.
void interleaved_rows(int width, int height) {
  for (int y = 0; y < height; y += 2) {
    const uint8_t level = level_at(y, height);
    fill_row(y, width, level);
    fill_row(height - 1 - y, width, level);
  }
}

void interleaved_columns(int width, int height) {
  for (int x = 0; x < width; x += 2) {
    const uint8_t level = level_at(x, width);
    draw_rule_mask_line(x, 0, x, height, level);
    draw_rule_mask_line(width - 1 - x, 0, width - 1 - x, height, level);
  }
}

void random_pixels(int width, int height) {
  auto* levels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(g_transition.mask_image));
  if (levels == nullptr) return;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) levels[i] = random_level();
}

void random_squares(int width, int height, int side) {
  for (int y = 0; y < height; y += side) {
    for (int x = 0; x < width; x += side) fill_rule_mask_rect(x, y, x + side, y + side, random_level());
  }
}

void random_rows(int width, int height) {
  for (int y = 0; y < height; ++y) fill_row(y, width, random_level());
}

// Every other row from the bottom, then every row: the second pass covers
// the first, so the mask is random rows, but the first pass still draws its
// numbers, so the random sequence (and every mask made after it) stays the
// one this kind has always given.
void random_rows_twice(int width, int height) {
  for (int y = 0; y < height; y += 2) fill_row(height - 1 - y, width, random_level());
  random_rows(width, height);
}

// A staircase of squares from the top-left corner; the pixels below the last
// whole row of squares keep level 0.
void staircase(int width, int height) {
  const int steps = (width + height) / STAIRCASE_SQUARE;
  const int square_rows = height / STAIRCASE_SQUARE;
  for (int i = 0; i < steps; ++i) {
    const uint8_t level = level_at(i, steps);
    for (int j = 0; j < square_rows && j <= i; ++j) {
      const int x = (i - j) * STAIRCASE_SQUARE;
      const int y = j * STAIRCASE_SQUARE;
      fill_rule_mask_rect(x, y, x + STAIRCASE_SQUARE, y + STAIRCASE_SQUARE, level);
    }
  }
}

// A gradient from left to right in bands of width / 255 pixels, at least one
// (a narrower game would otherwise never leave the loop).
void horizontal_gradient(int width, int height) {
  const int band = std::max(1, width / 255);
  for (int x = 0; x < width; x += band) fill_rule_mask_rect(x, 0, x + band, height, level_at(x, width));
}

void fill_pattern(int m, int width, int height) {
  switch (m) {
    case 0: interleaved_rows(width, height); break;
    case 1: interleaved_columns(width, height); break;
    case 2: random_pixels(width, height); break;
    case 3: random_squares(width, height, 4); break;
    case 4: random_squares(width, height, 16); break;
    case 5: random_squares(width, height, 64); break;
    case 6: random_rows_twice(width, height); break;
    case 7: random_rows(width, height); break;
    case 8: staircase(width, height); break;
    case 9: horizontal_gradient(width, height); break;
    default: break;
  }
}

// The kit draws nothing through a rule graph smaller than the picture it
// dissolves, the game's whole picture: such a rule gives no dissolve.
void report_rule_picture_too_small(const std::string& name) {
  int width = 0, height = 0;
  if (kit::GetSoftImageSize(g_transition.mask_image, &width, &height) != 0) return;
  if (width >= g_system.game_width && height >= g_system.game_height) return;
  report_script_problem("GRA:", name,
                        " is " + std::to_string(width) + "x" + std::to_string(height) + ", smaller than the game (" +
                            std::to_string(g_system.game_width) + "x" + std::to_string(g_system.game_height) +
                            "): a rule picture this small gives no dissolve");
}

}  // namespace

void generate_rule_mask(int m) {
  const int width = g_system.game_width;
  const int height = g_system.game_height;
  release_soft_image(g_transition.mask_image);
  g_transition.mask_graph_from_image = false;
  const int mask = kit::MakePAL8ColorSoftImage(width, height);
  g_transition.mask_image = mask;
  if (mask == -1) return;
  // A grey palette: each pixel's index is its rule level.
  for (int i = 0; i < 256; ++i) kit::SetPaletteSoftImage(mask, i, i, i, i, 0);
  fill_pattern(m, width, height);
}

void load_rule_mask_picture(const std::string& name) {
  g_strings.rule_picture_name = name;
  release_soft_image(g_transition.mask_image);
  g_transition.mask_image = load_picture_uncached(name);
  if (g_transition.mask_image == -1) report_missing_picture(name);
  report_rule_picture_too_small(name);
  replace_mask_graph();
}

void drop_rule_mask_picture() {
  g_strings.rule_picture_name.clear();
  release_soft_image(g_transition.mask_image);
  g_transition.mask_graph_from_image = false;
}

void restore_rule_mask_graph() {
  TransitionState& transition = g_transition;
  transition.mask_graph = -1;
  if (transition.mask_graph_from_image) replace_mask_graph();
}

// The mask kinds of start_transition generate their mask and make its graph.
void make_generated_mask(int m) {
  generate_rule_mask(m);
  replace_mask_graph();
}
