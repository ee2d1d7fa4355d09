/*
 * Builds, lays out, hit-tests and draws the text choice, a column of buttons whose item texts come
 * from the interpreter's open block. It also holds the picture helpers that the click map shares.
 * start_text_choice draws each item twice, in the normal and highlight colours, into soft images
 * and turns them into graphs. It stores each button's rectangle in g_choice. update_choice_hover
 * and click_choice read those rectangles, and end_text_choice frees the pictures again. The soft
 * images are kept so that rebuild_choice_graphs can remake the graphs and
 * compose_choice_buttons_image can reuse them for the scene image.
 */
#include "present/choices.h"

#include <algorithm>

#include "kit/frame.h"
#include "kit/picture.h"
#include "present/background.h"
#include "present/glyph_atlas.h"
#include "present/layer_common.h"
#include "present/message_window.h"
#include "present/quick_buttons.h"
#include "present/sound.h"
#include "present/soft_image_helpers.h"
#include "present/text_engine.h"
#include "present/transitions.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "script/interpreter.h"
#include "script/operation_log.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "shell/state.h"

// Shared with the click map: count and hovered mean the same for both kinds of choice, and
// click_choice ends whichever one the game mode names.
ChoiceState g_choice;

namespace {

// Transition number handed to start_transition as a text choice opens.
constexpr int CHOICE_TRANSITION = 2;
constexpr int DEFAULT_GAP = 20;
// System sound numbers handed to play_system_se: one when the pointer reaches a new item, one when
// an item is clicked.
constexpr int SOUND_POINTER_MOVED = 4;
constexpr int SOUND_CHOICE_TAKEN = 3;

// The listed items of the open block: the count at the current depth.
int listed_item_count() {
  const int depth = g_interpreter.BlockDepth;
  // A depth outside the block table gives no items at all.
  if (depth < 0 || depth >= BLOCK_DEPTH_LIMIT) return 0;
  // The clamp keeps every later loop inside the 20-slot arrays; for example, a stored count of 25
  // yields 20 items.
  return std::clamp(g_choices.ChoiceCounts[static_cast<size_t>(depth)], 0, CHOICE_ITEMS);
}

const std::string& item_text(int item) {
  // Texts are stored flat, CHOICE_ITEM_LIMIT slots per block depth; depth 1, item 3 reads slot
  // CHOICE_ITEM_LIMIT + 3.
  return g_strings.choice_texts[static_cast<size_t>(g_interpreter.BlockDepth * CHOICE_ITEM_LIMIT + item)];
}

// A missing soft image (-1) gives graph -1 without calling the kit.
int make_graph_of(int image) { return image == -1 ? -1 : kit::CreateGraphFromSoftImage(image); }

void make_frame_graphs() {
  // Any previous frame graphs are released before new ones are made. The hover frame may come out
  // as -1, in which case draw_text_choice draws the normal frame for the hovered item too.
  release_graph(g_choice.frame_graph);
  release_graph(g_choice.frame_hover_graph);
  g_choice.frame_graph = make_graph_of(g_window_pictures.choice_button.image);
  g_choice.frame_hover_graph = make_graph_of(g_window_pictures.choice_button_hover.image);
}

// Layout entries the configuration left at 0 are settled by the first
// choice and kept for the rest of the run.
void settle_layout(int button_width) {
  GameConfig& c = g_config;
  if (c.choice_y == 0) {
    // With the window hidden, the column centres on the middle of the game height; otherwise it
    // centres on half of window_y. The value is written back into g_config, so later choices reuse
    // it.
    c.choice_y = GameState()[WINDOW_SHOWN] == 0 ? g_system.game_height / 2 : c.window_y / 2;
  }
  // Centres the buttons horizontally; for example, a game width of 800 and a button width of 300
  // give x 250.
  if (c.choice_x == 0) c.choice_x = (g_system.game_width - button_width) / 2;
  if (c.choice_gap == 0) c.choice_gap = DEFAULT_GAP;
}

ChoicePicture make_item_text(const std::string& text, int width, int height, int32_t colour) {
  ChoicePicture picture;
  // The text picture is the size of the button frame, so it can be drawn at the same top-left as
  // the frame. If creation fails, both handles stay -1.
  picture.image = kit::MakeARGB8ColorSoftImage(width, height);
  if (picture.image == -1) return picture;
  // The full-width step is one atlas cell plus 4 pixels; draw_choice_text moves half of this step
  // per byte.
  const int advance = g_startup.atlas.cell_width + 4;
  draw_choice_text(text, g_config.choice_text_y, advance, picture.image, static_cast<uint32_t>(colour));
  // The graph is made only after the text is drawn, so it shows the finished text.
  picture.graph = kit::CreateGraphFromSoftImage(picture.image);
  return picture;
}

void lay_out_item(int item, int count, int width, int height) {
  // Each row is one button height plus the gap. The sums are computed in 64 bits before
  // clamp_position narrows them.
  const int64_t row = int64_t{height} + g_config.choice_gap;
  // The first row starts row*count/2 above choice_y. For example, with height 40, gap 20, three
  // items and choice_y 300, the row is 60 and the tops are 210, 270 and 330.
  const int64_t top = g_config.choice_y - row * count / 2 + row * item;
  const size_t i = static_cast<size_t>(item);
  g_choice.x1[i] = g_config.choice_x;
  g_choice.x2[i] = clamp_position(int64_t{g_config.choice_x} + width);
  g_choice.y1[i] = clamp_position(top);
  g_choice.y2[i] = clamp_position(top + height);
}

bool under_mouse(size_t i) {
  const int x = g_system.mouse_x;
  const int y = g_system.mouse_y;
  // Half-open test: the right and bottom edges belong to the next pixel, so buttons that touch do
  // not both match.
  return x >= g_choice.x1[i] && x < g_choice.x2[i] && y >= g_choice.y1[i] && y < g_choice.y2[i];
}

// Adds the drawing offset to a stored coordinate to get the draw position, clamped through
// clamp_position.
int screen_x(int x) { return clamp_position(int64_t{g_system.draw_offset_x} + x); }
int screen_y(int y) { return clamp_position(int64_t{g_system.draw_offset_y} + y); }

// Skips the tag that starts at pos ('['); a colour tag "[C rgb]" sets the
// colour. Returns the position after the tag's ']', or the text's end.
size_t skip_tag(const std::string& text, size_t pos, uint32_t& colour) {
  size_t next = pos + 1;
  if (next < text.size() && text[next] == 'C') {
    // The three colour digits start after "[C " at pos+3. When the text ends before them, an empty
    // string goes to parse_hex_rgb3.
    const std::string digits = pos + 3 < text.size() ? text.substr(pos + 3, 3) : std::string();
    colour = parse_hex_rgb3(digits);
    next = pos + 5;  // reading goes on at the last digit
  }
  while (next < text.size() && text[next] != ']') ++next;
  // A tag with no closing ']' consumes the rest of the text.
  return std::min(next + 1, text.size());
}

void free_item_texts() {
  // All 20 slots are freed, not only count, so pictures left by an earlier, longer choice go as
  // well.
  for (size_t i = 0; i < CHOICE_ITEMS; ++i) {
    free_choice_picture(g_choice.normal_texts[i]);
    free_choice_picture(g_choice.highlighted_texts[i]);
  }
}

void reset_choices() {
  // Every owned image and graph is freed before g_choice is overwritten with defaults, which would
  // otherwise lose the handles.
  free_item_texts();
  release_graph(g_choice.frame_graph);
  release_graph(g_choice.frame_hover_graph);
  free_choice_picture(g_choice.map_base);
  free_choice_picture(g_choice.map_highlight);
  free_choice_picture(g_choice.map_mask);
  g_choice = ChoiceState{};
}

// Registers the reset at static initialisation; the bool exists only to run the call.
const bool choices_registered = register_state_reset(reset_choices);

}  // namespace

void free_choice_picture(ChoicePicture& picture) {
  // Both handles are set back to -1 afterwards, so a second call skips the delete.
  if (picture.image != -1) kit::DeleteSoftImage(picture.image);
  release_graph(picture.graph);
  picture = ChoicePicture{};
}

void make_choice_graph(ChoicePicture& picture) { picture.graph = make_graph_of(picture.image); }

void start_text_choice() {
  // The count is fixed once here; later hover, draw and compose loops all read g_choice.count.
  const int count = listed_item_count();
  g_choice.count = count;
  // A speaker name survives only while SpeakerState is 1; otherwise it is cleared as the choice
  // opens.
  if (g_text.SpeakerState != 1) g_strings.SpeakerName.clear();
  // The auto save and the transition run before any picture is built.
  RUN_OPERATION(auto_save);
  RUN_OPERATION(start_transition, CHOICE_TRANSITION);
  make_frame_graphs();
  const int width = g_window_pictures.choice_button.width;
  const int height = g_window_pictures.choice_button.height;
  // The layout needs the button width, so the frame pictures must be read first.
  settle_layout(width);
  const auto& state = GameState();
  // Frees the previous choice's texts before new pictures overwrite the slots.
  free_item_texts();
  for (int item = 0; item < count; ++item) {
    const std::string& text = item_text(item);
    g_choice.normal_texts[static_cast<size_t>(item)] = make_item_text(text, width, height, state[CHOICE_TEXT_COLOUR]);
    g_choice.highlighted_texts[static_cast<size_t>(item)] =
        make_item_text(text, width, height, state[CHOICE_HIGHLIGHT_COLOUR]);
    lay_out_item(item, count, width, height);
  }
  // The mode is set before the hover test, which runs last so that an item already under a resting
  // pointer is highlighted at once.
  g_words.GameMode = GAME_TEXT_CHOICE;
  hover_choice_under_resting_pointer();
}

namespace {

// The first item under the pointer, from 1; 0 for none.
int item_under_mouse() {
  // Returns a 1-based index; where rectangles overlap, the lower-numbered item wins.
  for (size_t i = 0; i < static_cast<size_t>(g_choice.count); ++i) {
    if (under_mouse(i)) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace

void update_choice_hover() {
  const int hovered = item_under_mouse();
  // The sound plays only on moving onto a different item. For example, 0 to 2 plays, while 2 to 0
  // and 2 to 2 are silent.
  if (hovered != g_choice.hovered && hovered != 0) RUN_OPERATION(play_system_se, SOUND_POINTER_MOVED);
  g_choice.hovered = hovered;
}

void hover_choice_under_resting_pointer() { g_choice.hovered = item_under_mouse(); }

void click_choice(int buttons) {
  // The mode is captured before the pick and decides which kind of choice is torn down afterwards.
  const int mode = g_words.GameMode;
  bool taken = false;
  // A right press with a cancel target wins over the left button. With buttons 3 and no cancel
  // target, the left branch still runs.
  if ((buttons & kit::MOUSE_INPUT_RIGHT) != 0 && g_choices.ChoiceCancelTarget != 0) {
    taken = pick_choice_cancel();
  } else if ((buttons & kit::MOUSE_INPUT_LEFT) != 0 && g_choice.hovered != 0) {
    // The sound plays before the pick, whether or not the pick succeeds.
    RUN_OPERATION(play_system_se, SOUND_CHOICE_TAKEN);
    taken = pick_choice_item(g_choice.hovered - 1);
  }
  // If the pick reports nothing taken, the choice stays open and the mode is unchanged.
  if (!taken) return;
  if (mode == GAME_TEXT_CHOICE) end_text_choice();
  if (mode == GAME_MAP_CHOICE) end_map_choice();
  g_words.GameMode = GAME_PLAY;
}

void end_text_choice() {
  release_graph(g_choice.frame_graph);
  release_graph(g_choice.frame_hover_graph);
  g_choices.ChoiceCancelTarget = 0;
  free_item_texts();
  // Zeroing count and hovered makes the draw, hover and compose loops do nothing until the next
  // choice opens.
  g_choice.count = 0;
  g_choice.hovered = 0;
  // The skip flag is cleared after a choice unless the SKIP_AFTER_CHOICE setting is non-zero.
  if (SettingsBlock()[SKIP_AFTER_CHOICE] == 0) set_skip_flag(0);
  RUN_OPERATION(end_text_page);
}

void draw_text_choice() {
  for (size_t i = 0; i < static_cast<size_t>(g_choice.count); ++i) {
    const bool hovered = g_choice.hovered == static_cast<int>(i) + 1;
    // Uses the hover frame only when it exists; the text always switches to the highlighted colour
    // set when hovered.
    const int frame = hovered && g_choice.frame_hover_graph != -1 ? g_choice.frame_hover_graph : g_choice.frame_graph;
    const int text = hovered ? g_choice.highlighted_texts[i].graph : g_choice.normal_texts[i].graph;
    const int x = screen_x(g_choice.x1[i]);
    const int y = screen_y(g_choice.y1[i]);
    // The frame is drawn first and the text at the same point, so the text lies on top.
    kit::DrawGraph(x, y, frame, 1);
    kit::DrawGraph(x, y, text, 1);
  }
}

void draw_choice_text(const std::string& text, int y, int advance, int image, uint32_t colour) {
  int width = 0;
  int height = 0;
  if (kit::GetSoftImageSize(image, &width, &height) == -1) return;
  const int64_t step = advance;
  // The width counts half a full-width step per visible byte. For example, with advance 24, "Yes"
  // is 3 * 24 / 2 = 36 pixels.
  const int64_t text_width = int64_t{visible_text_length(text)} * step / 2;
  if (text_width > width) return;
  // Continuing the example, an image 300 wide puts the text's left edge at 132.
  const int64_t left = (width - text_width) / 2;
  int64_t k = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == '[') {
      // Tags are skipped before any character is read. A colour tag changes this call's colour for
      // the rest of the text.
      pos = skip_tag(text, pos, colour);
      continue;
    }
    const TextCharacter character = text_character_at(text, pos);
    draw_glyph_atlas(character.code, colour, clamp_position(left + k * step / 2), image, y);
    // k counts half-steps: 2 for a two-byte code (0x8140 and above), 1 otherwise.
    k += character.code >= 0x8140 ? 2 : 1;
    pos += static_cast<size_t>(character.length);
    // Drawing stops once a full-width cell past the current position would reach the right edge.
    if (left + (k + 2) * step / 2 >= width) return;
  }
}

int visible_text_length(const std::string& text) {
  int length = 0;
  bool in_tag = false;
  size_t pos = 0;
  while (pos < text.size()) {
    const TextCharacter character = text_character_at(text, pos);
    // A two-byte character counts 2 even inside a tag, and its bytes are never taken for '[' or
    // ']'.
    if (character.length == 2) {
      length += 2;
    } else if (text[pos] == '[') {
      in_tag = true;
    } else if (text[pos] == ']') {
      in_tag = false;
    } else if (!in_tag) {
      length += 1;
    }
    pos += static_cast<size_t>(character.length);
  }
  return length;
}

void compose_choice_buttons_image(int image) {
  for (size_t i = 0; i < static_cast<size_t>(g_choice.count); ++i) {
    // Blends the frame and then the normal-colour text at each button's top-left. The scene image
    // therefore never shows a highlight.
    for (const int picture : {g_window_pictures.choice_button.image, g_choice.normal_texts[i].image}) {
      if (picture != -1) blend_soft_image_clipped(image, g_choice.x1[i], g_choice.y1[i], picture);
    }
  }
}

void rebuild_choice_graphs(int full) {
  // Every graph handle is forgotten by setting it to -1; the soft images are left intact.
  g_choice.frame_graph = -1;
  g_choice.frame_hover_graph = -1;
  for (size_t i = 0; i < CHOICE_ITEMS; ++i) {
    g_choice.normal_texts[i].graph = -1;
    g_choice.highlighted_texts[i].graph = -1;
  }
  g_choice.map_base.graph = -1;
  g_choice.map_highlight.graph = -1;
  g_choice.map_mask.graph = -1;
  // With full other than 1, the handles simply stay -1.
  if (full != 1) return;
  // Only the open choice's graphs are remade; for example, in GAME_MAP_CHOICE the text slots stay
  // -1.
  if (g_words.GameMode == GAME_TEXT_CHOICE) {
    make_frame_graphs();
    for (size_t i = 0; i < CHOICE_ITEMS; ++i) {
      make_choice_graph(g_choice.normal_texts[i]);
      make_choice_graph(g_choice.highlighted_texts[i]);
    }
  }
  if (g_words.GameMode == GAME_MAP_CHOICE) {
    make_choice_graph(g_choice.map_base);
    make_choice_graph(g_choice.map_highlight);
    make_choice_graph(g_choice.map_mask);
  }
}
