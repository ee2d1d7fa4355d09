// Pixel operations on the kit's 32-bit soft images (B, G, R, A bytes, rows
// of width * 4 bytes, top-down), used to compose pictures in memory. Every
// helper clips to its images, since positions come from game data. A palette
// image given to a blend, fill or outline is refused as a content error; as
// the source of a copy it goes through its palette.
#pragma once

#include <cstdint>

// A new XRGB soft image holding a copy of the source.
int duplicate_soft_image(int source);
// Copies the whole source to (x, y), alpha bytes included; nothing when
// either handle is -1.
void blit_soft_image(int dest, int x, int y, int source);
// Copies a rectangle of the source to (dest_x, dest_y).
void blit_soft_image_rect(int dest, int dest_x, int dest_y, int source, int source_x, int source_y, int width,
                          int height);
// "Over" blend of the whole source at (x, y): each colour byte becomes
// ((255 - a) * d + s * a) >> 8; the destination's alpha stays.
void alpha_blend_soft_image(int dest, int x, int y, int source);
// The same blend; true when either image has no size (nothing drawn).
bool blend_soft_image_clipped(int dest, int x, int y, int source);
// Fills columns x1..x2-1 of rows y1..y2-1 (corners in any order) with one
// 0xAARRGGBB value.
void fill_soft_image_rect(int image, int x1, int y1, int x2, int y2, uint32_t pixel);
// Draws the one-pixel outline of that rectangle.
void draw_soft_image_frame(int image, int x1, int y1, int x2, int y2, uint32_t pixel);

// The rule mask of screen transitions (g_transition.mask_image): one byte a
// pixel, rows of the mask's width. Fills columns x1..x2-1 of rows y1..y2-1
// (corners in any order).
void fill_rule_mask_rect(int x1, int y1, int x2, int y2, uint8_t value);
// Writes columns x1..x2-1 of row y1 when y1 = y2, else rows y1..y2-1 of
// column x1 when x1 = x2 (ends in any order); any other line writes nothing.
void draw_rule_mask_line(int x1, int y1, int x2, int y2, uint8_t value);
