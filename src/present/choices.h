// Choices: a text choice, a column of buttons carrying the item texts
// (game mode 2), and a click map, a picture with clickable rectangles from
// the data script "_MAP" (game mode 3). A click takes the item's jump through
// the interpreter and returns to play; a right click takes a text choice's
// CANCEL item.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int CHOICE_ITEMS = 20;
constexpr int MAP_HIGHLIGHT_FULL = 16;

struct ChoicePicture {
  int image = -1;  // owned
  int graph = -1;
};

struct ChoiceState {
  int count = 0;  // 0 while no choice is open
  std::array<int, CHOICE_ITEMS> x1{};  // screen pixels, right and bottom exclusive
  std::array<int, CHOICE_ITEMS> y1{};
  std::array<int, CHOICE_ITEMS> x2{};
  std::array<int, CHOICE_ITEMS> y2{};
  int hovered = 0;  // 0 none, else 1 to count
  // Text choice: the item texts, normal and highlighted, on the button frames.
  std::array<ChoicePicture, CHOICE_ITEMS> normal_texts;
  std::array<ChoicePicture, CHOICE_ITEMS> highlighted_texts;
  int frame_graph = -1;        // "sys_sel"
  int frame_hover_graph = -1;  // "sys_sel2"
  // Click map.
  ChoicePicture map_base;
  ChoicePicture map_highlight;
  ChoicePicture map_mask;  // loaded, never drawn
  std::array<int, CHOICE_ITEMS> source_x{};  // where an item's highlight is taken from
  std::array<int, CHOICE_ITEMS> source_y{};
  std::array<int, CHOICE_ITEMS> highlight{};  // 0 to 16
  // 1: an item's highlight fades out over 16 frames, 0: it vanishes at once.
  // Kept from one map to the next unless a line sets it.
  std::array<int, CHOICE_ITEMS> fade_out{};
};

extern ChoiceState g_choice;

void start_text_choice();
void start_map_choice(const std::string& name);
void update_choice_hover();
// The hover test for a resting pointer, when a choice opens under it (so a
// click or Enter there takes the item without a move first) and when a panel
// or screen in front of the choice closes; no hover sound.
void hover_choice_under_resting_pointer();
// Bit 1 left, bit 2 right.
void click_choice(int buttons);
void end_text_choice();
void end_map_choice();
void draw_text_choice();
void draw_map_choice();
// Draws the text centred into the image at y, honouring "[C rgb]" colour
// tags; advance is a full-width character's step. A text wider than the
// image is not drawn.
void draw_choice_text(const std::string& text, int y, int advance, int image, uint32_t colour);
// The text's length in bytes without its tags.
int visible_text_length(const std::string& text);
void compose_choice_buttons_image(int image);
void compose_map_choice_image(int image);
// Every choice graph set to -1; with full = 1 those of the open choice made
// again from their soft images.
void rebuild_choice_graphs(int full);

// Shared by the two kinds of choice (choices.cpp, click_map.cpp).
void free_choice_picture(ChoicePicture& picture);
void make_choice_graph(ChoicePicture& picture);
