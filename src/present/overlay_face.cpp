#include "present/overlay_face.h"

#include <vector>

#include "kit/picture.h"
#include "present/background.h"
#include "present/compositor.h"
#include "present/definitions.h"
#include "present/layer_common.h"
#include "present/message_window.h"
#include "present/picture_cache.h"
#include "present/soft_image_helpers.h"
#include "screens/cs_screen.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "present/transitions.h"
#include "shell/state.h"

OverlayPicture g_overlay;
FacePicture g_face;

namespace {

constexpr int FACE_DEFINITION_LINES = 2;  // the face and its part

bool is_overlay_off(const std::string& name) { return name.empty() || name == "OFF"; }

// "S" and four characters: red, green, blue and alpha.
bool is_overlay_colour(const std::string& name) { return name.size() == 5 && name[0] == 'S'; }

// 0xAARRGGBB from characters 2 to 5, each digit times 16 as a background
// colour's digits are.
uint32_t overlay_colour(const std::string& name) {
  const uint32_t alpha = parse_hex_rgb3(name.substr(4)) >> 16;
  return alpha << 24 | parse_hex_rgb3(name.substr(1));
}

int make_colour_image(uint32_t argb) {
  const int image = kit::MakeARGB8ColorSoftImage(g_system.game_width, g_system.game_height);
  kit::FillSoftImage(image, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
  return image;
}

void start_transition_unless_none(int transition) {
  if (transition >= 0) start_transition(transition);
}

// The text columns for a text area of that width; a pitch of 0 or below
// leaves them as they are.
void set_text_columns(int area_width) {
  if (g_config.text_pitch_x <= 0) return;
  GameState()[TEXT_COLUMNS] = area_width / g_config.text_pitch_x - 1;
}

int face_x(int width, int offset_x) {
  const int64_t anchor = g_layout.face_offset_x;
  switch (g_layout.face_anchor_x) {
    case 1: return clamp_position(anchor - width / 2 + offset_x);
    case 2: return clamp_position(anchor - width + offset_x);
    default: return clamp_position(anchor + offset_x);
  }
}

// A composite face's y: on the window's bottom edge (anchor 0), centred on
// its top edge (1), or below its bottom by the offset (2). A plain face uses
// the same places without the line's offset, except that anchor 1 puts it
// just below the window.
int face_y(int height, int offset_y, bool plain) {
  const int64_t window_top = GameState()[WINDOW_Y];
  const int64_t window_bottom = window_top + message_window_height();
  const int64_t offset = g_layout.face_offset_y;
  switch (g_layout.face_anchor_y) {
    case 1:
      if (plain) return clamp_position(window_bottom + offset);
      return clamp_position(window_top + offset - height / 2 + offset_y);
    case 2: return clamp_position(window_bottom - offset + offset_y);
    default: return clamp_position(window_bottom + offset - height + offset_y);
  }
}

void shift_text_for_face(int width) {
  if (g_layout.face_shifts_text == 0) return;
  g_layout.text_margin = width;
  set_text_columns(g_config.text_area_width - width);
}

// Loads the face picture; false when it is missing.
bool show_face_picture(const PictureLine& line, bool plain) {
  FacePicture& face = g_face;
  int width = 0;
  int height = 0;
  const int image = load_picture_cached(line.name, &width, &height);
  if (image == -1) return false;
  face.graph = kit::CreateGraphFromSoftImage(image);
  face.picture_name = line.name;
  face.x = face_x(width, line.x);
  face.y = face_y(height, line.y, plain);
  shift_text_for_face(width);
  face.shown = 1;
  return true;
}

void show_face_part(const PictureLine& line) {
  FacePicture& face = g_face;
  face.part_graph = kit::CreateGraphFromSoftImage(load_picture_cached(line.name, nullptr, nullptr));
  face.part_name = line.name;
  face.part_x = line.x;
  face.part_y = line.y;
  face.shown = 2;
}

// Returns false when the definition is missing.
bool load_composite_face(const std::string& name) {
  bool found = false;
  const std::vector<std::string> lines =
      find_definition(g_definitions.character_lines, name, FACE_DEFINITION_LINES, &found);
  if (!found) {
    report_script_problem("GRA:", name, " がない");
    return false;
  }
  if (lines.empty()) {
    g_face.shown = 0;
    return true;
  }
  if (!show_face_picture(parse_picture_line(lines[0]), false)) {
    // A face whose picture is missing hides the composite and gives the text its whole width.
    g_layout.text_margin = 0;
    g_face.shown = 0;
    g_strings.face_picture_name.clear();
    set_text_columns(g_config.text_area_width);
    return true;
  }
  if (lines.size() > 1) show_face_part(parse_part_line(lines[1]));
  return true;
}

void reset_overlay_and_face() {
  release_graph(g_overlay.graph);
  release_graph(g_face.graph);
  release_graph(g_face.part_graph);
  g_overlay = OverlayPicture{};
  g_face = FacePicture{};
}

const bool overlay_face_registered = register_state_reset(reset_overlay_and_face);

}  // namespace

namespace {

// The overlay's graph for that name: none for "" or "OFF", a filled colour,
// or the picture's; -1 also when the picture is missing.
int make_overlay_graph(const std::string& name) {
  if (is_overlay_off(name)) return -1;
  if (!is_overlay_colour(name)) return kit::CreateGraphFromSoftImage(load_picture_cached(name, nullptr, nullptr));
  const int image = make_colour_image(overlay_colour(name));
  const int graph = kit::CreateGraphFromSoftImage(image);
  kit::DeleteSoftImage(image);
  return graph;
}

}  // namespace

void load_overlay_picture(const std::string& name, int transition) {
  const int graph = make_overlay_graph(name);
  // A missing picture keeps the overlay shown now, name and all.
  if (graph == -1 && !is_overlay_off(name)) return;
  release_graph(g_overlay.graph);
  g_overlay.graph = graph;
  g_strings.overlay_picture_name = name;
  start_transition_unless_none(transition);
}

bool load_face(const std::string& name, int transition) {
  FacePicture& face = g_face;
  const std::string upper_name = normalise_picture_name(name);
  g_strings.face_picture_name = upper_name;
  release_graph(face.graph);
  release_graph(face.part_graph);
  face.picture_name.clear();
  face.part_name.clear();
  if (upper_name.empty()) {
    face.shown = 0;
    return true;
  }
  if (upper_name[0] == '#') {
    if (!load_composite_face(upper_name)) return false;
  } else {
    show_face_picture(PictureLine{upper_name}, true);
  }
  start_transition_unless_none(transition);
  return true;
}

void rebuild_overlay_and_face_graphs(int full) {
  // The kit has dropped every graph: the handles name nothing any more.
  FacePicture& face = g_face;
  g_overlay.graph = face.graph = face.part_graph = -1;
  if (full != 1) return;
  g_overlay.graph = make_overlay_graph(g_strings.overlay_picture_name);
  // Only the pictures come back: the face's place, the text margin and the
  // text columns were set when it was loaded and stay.
  if (face.shown == 0) return;
  face.graph = kit::CreateGraphFromSoftImage(load_picture_cached(face.picture_name, nullptr, nullptr));
  if (face.shown != 2) return;
  face.part_graph = kit::CreateGraphFromSoftImage(load_picture_cached(face.part_name, nullptr, nullptr));
}

void draw_overlay_picture() {
  kit::DrawGraph(g_system.draw_offset_x + g_shake.offset_x, g_system.draw_offset_y + g_shake.offset_y,
                 g_overlay.graph, 1);
}

void draw_face_picture() {
  const FacePicture& face = g_face;
  if (face.shown == 0) return;
  const int64_t x = int64_t{g_system.draw_offset_x} + g_shake.offset_x + face.x;
  const int64_t y = int64_t{g_system.draw_offset_y} + g_shake.offset_y + face.y;
  kit::DrawGraph(clamp_position(x), clamp_position(y), face.graph, 1);
  if (face.shown == 2) {
    kit::DrawGraph(clamp_position(x + face.part_x), clamp_position(y + face.part_y), face.part_graph, 1);
  }
}

void compose_overlay_image(int image) {
  const std::string& name = g_strings.overlay_picture_name;
  if (is_overlay_off(name)) return;
  if (!is_overlay_colour(name)) {
    blend_picture_by_name(image, 0, 0, name);
    return;
  }
  const int colour = make_colour_image(overlay_colour(name));
  blend_soft_image_clipped(image, 0, 0, colour);
  kit::DeleteSoftImage(colour);
}

void compose_face_image(int image) {
  const FacePicture& face = g_face;
  if (face.shown == 0) return;
  blend_picture_by_name(image, face.x, face.y, face.picture_name);
  if (face.part_graph == -1) return;
  blend_picture_by_name(image, int64_t{face.x} + face.part_x, int64_t{face.y} + face.part_y, face.part_name);
}
