// The gallery's character viewer: a background, a character, its body and
// its face chosen with arrows on four rows, the character composed from the
// character definitions as prefix + body part + face part.
#include <array>
#include <string>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/definitions.h"
#include "present/glyph_atlas.h"
#include "screens/gallery.h"
#include "script/operation_log.h"
#include "shell/config.h"
#include "shell/state.h"

namespace {

// A hovered picture is its plain index plus HOVERED, matching kPictureNames, where the five
// hovered names follow the five plain ones.
enum ViewerPicture : int { LEFT = 0, ITEM = 1, RIGHT = 2, HIDE = 3, BACK = 4, HOVERED = 5 };
constexpr std::array<const char*, 10> kPictureNames = {
    "charview_left",    "charview_item",    "charview_right",    "charview_hide",    "charview_back",
    "charview_left_on", "charview_item_on", "charview_right_on", "charview_hide_on", "charview_back_on"};
constexpr int ROW_CHARACTER = 0;
constexpr int ROW_BODY = 1;
constexpr int ROW_FACE = 2;
constexpr int ROW_BACKGROUND = 3;
constexpr int ROWS = 4;

using NamePairs = std::vector<std::array<std::string, 2>>;

CharacterView& view() { return g_gallery.chara; }
const GalleryDefinition& def() { return g_gallery.def; }

// Returns null outside the list, so shown_name and part_name give an empty string for a missing
// index.
const std::array<std::string, 2>* pair_at(const NamePairs& pairs, int index) {
  return index >= 0 && index < static_cast<int>(pairs.size()) ? &pairs[index] : nullptr;
}

// A character index at GALLERY_PAGES or beyond has no bodies: the empty static list is returned.
const NamePairs& bodies() {
  static const NamePairs none;
  return view().character < GALLERY_PAGES ? def().bodies[view().character] : none;
}

const NamePairs& faces() {
  static const NamePairs none;
  return view().character < GALLERY_PAGES ? def().faces[view().character] : none;
}

// Element 0 is the name shown on the row; element 1 is the part joined into the composite name.
std::string shown_name(const NamePairs& pairs, int index) {
  const auto* pair = pair_at(pairs, index);
  return pair ? (*pair)[0] : "";
}

std::string part_name(const NamePairs& pairs, int index) {
  const auto* pair = pair_at(pairs, index);
  return pair ? (*pair)[1] : "";
}

// Centres the text by taking each byte as half a pitch. Example: a 200-pixel row, 6 bytes, pitch
// 20 give x = (200 - 60) / 2 = 70. Rows without an image are skipped.
void write_row(int row, const std::string& text) {
  GalleryPicture& picture = view().rows[row];
  if (picture.image == -1) return;
  int width = 0;
  kit::GetSoftImageSize(picture.image, &width, nullptr);
  kit::FillSoftImage(picture.image, 0, 0, 0, 0);
  const int pitch = g_config.text_pitch_x;
  RUN_OPERATION(draw_text_line, text, (width - static_cast<int>(text.size()) * pitch / 2) / 2, 0, picture.image, pitch);
}

void write_character_rows() {
  write_row(ROW_CHARACTER, shown_name(def().characters, view().character));
  write_row(ROW_BODY, shown_name(bodies(), view().body));
  write_row(ROW_FACE, shown_name(faces(), view().face));
}

// Composes; when even body 0 with face 0 fails, the layer is emptied and
// the rows still show the current names.
void compose_or_fall_back() {
  // The current choice is tried first. Resetting body and face to 0 gives a second try before the
  // character layer is cleared.
  if (update_character_view(0) == 0) return;
  view().body = 0;
  view().face = 0;
  if (update_character_view(0) == 0) return;
  RUN_OPERATION(clear_characters, -1);
  write_character_rows();
}

// The outer modulo keeps backward steps in range. Example: index 0, step -1, count 3 gives ((-1) %
// 3 + 3) % 3 = 2.
int wrapped(int index, int step, int count) { return ((index + step) % count + count) % count; }

// Steps a body or face index until a composite exists, at most once round.
void step_variant(int& index, int step, int count) {
  // An empty list leaves the index alone. After count failed steps the index is back where it
  // began, and the fallback then resets body and face.
  if (count <= 0) return;
  for (int tries = 0; tries < count; ++tries) {
    index = wrapped(index, step, count);
    if (update_character_view(0) == 0) return;
  }
  compose_or_fall_back();
}

void load_pictures() {
  CharacterView& v = view();
  for (size_t i = 0; i < kPictureNames.size(); ++i) load_gallery_image(v.pictures[i], kPictureNames[i]);
}

void remake_graphs() {
  CharacterView& v = view();
  for (GalleryPicture& picture : v.pictures) remake_gallery_graph(picture);
  for (GalleryPicture& picture : v.rows) remake_gallery_graph(picture);
}

// sel_y[0] is the first row's top and sel_y[1] the row pitch. Example: {100, 40} puts row 2 at
// 180.
int row_top(int row) { return def().sel_y[0] + row * def().sel_y[1]; }

void draw_at(int x, int y, int graph) {
  if (graph != -1) kit::DrawGraph(g_system.draw_offset_x + x, g_system.draw_offset_y + y, graph, 1);
}

int picture_graph(int picture, bool hovered) { return view().pictures[picture + (hovered ? HOVERED : 0)].graph; }

// Draws the item plate, the row's text on top of it, then the arrows. The character and background
// rows always show arrows; body and face show them only when there is more than one choice. The
// left arrow's id is ID_FIRST_ARROW + 2 * row and the right one is one more.
void draw_row(int row) {
  const int y = row_top(row);
  const int hovered = g_gallery.hovered;
  draw_at(def().sel_x[1], y, view().pictures[ITEM].graph);
  draw_at(def().sel_x[1], y, view().rows[row].graph);
  const bool arrows = (row != ROW_BODY || bodies().size() > 1) && (row != ROW_FACE || faces().size() > 1);
  if (!arrows) return;
  draw_at(def().sel_x[0], y, picture_graph(LEFT, hovered == ID_FIRST_ARROW + 2 * row));
  draw_at(def().sel_x[2], y, picture_graph(RIGHT, hovered == ID_FIRST_ARROW + 2 * row + 1));
}

}  // namespace

// Mode 0 looks up the upper-cased prefix + body part + face part in the character definitions. It
// returns 1 when there is no character or no such definition; otherwise it shows that one
// character and rewrites the rows. Mode 1 shows and loads the background. Any other mode remakes
// the row graphs after their images changed.
int update_character_view(int mode) {
  CharacterView& v = view();
  if (mode == 0) {
    const auto* character = pair_at(def().characters, v.character);
    if (!character) return 1;
    const std::string name =
        platform::sjis_upper((*character)[1] + part_name(bodies(), v.body) + part_name(faces(), v.face));
    bool found = false;
    find_definition(g_definitions.character_lines, name, 1, &found);
    if (!found) return 1;
    g_characters.count = 1;
    g_strings.character_names[0] = name;
    RUN_OPERATION(set_characters, -1);
    write_character_rows();
    return 0;
  }
  if (mode == 1) {
    write_row(ROW_BACKGROUND, shown_name(def().backgrounds, v.background));
    RUN_OPERATION(load_background, part_name(def().backgrounds, v.background), -1);
    return 0;
  }
  for (GalleryPicture& row : v.rows) remake_gallery_graph(row);
  return 0;
}

// Every row image is made as large as the item plate. If its size cannot be read, the rows stay -1
// and write_row skips them.
void open_character_viewer() {
  CharacterView& v = view();
  v.background = 0;
  v.character = 0;
  v.body = 0;
  v.face = 0;
  load_pictures();
  int width = 0;
  int height = 0;
  const bool sized = kit::GetSoftImageSize(v.pictures[ITEM].image, &width, &height) == 0;
  for (GalleryPicture& row : v.rows) {
    release_gallery_picture(row);
    if (sized) row.image = kit::MakeARGB8ColorSoftImage(width, height);
  }
  compose_or_fall_back();
  update_character_view(1);
}

void close_character_viewer() {
  CharacterView& v = view();
  for (GalleryPicture& picture : v.pictures) release_gallery_picture(picture);
  for (GalleryPicture& picture : v.rows) release_gallery_picture(picture);
  RUN_OPERATION(clear_characters, -1);
}

// Remakes the graphs, then loads the background and characters again.
void rebuild_character_viewer() {
  remake_graphs();
  RUN_OPERATION(load_background, part_name(def().backgrounds, view().background), -1);
  if (g_characters.count > 0) RUN_OPERATION(set_characters, -1);
}

// A row's band runs from row_top(row) to the next row's top. Both arrows are sel_x[3] wide, at
// sel_x[0] and sel_x[2]. Example: the right arrow of row 2 gives ID_FIRST_ARROW + 5; no hit gives
// 0.
int character_viewer_hit_test(int x, int y) {
  const int width = def().sel_x[3];
  for (int row = 0; row < ROWS; ++row) {
    if (y < row_top(row) || y >= row_top(row + 1)) continue;
    if (x >= def().sel_x[0] && x < def().sel_x[0] + width) return ID_FIRST_ARROW + 2 * row;
    if (x >= def().sel_x[2] && x < def().sel_x[2] + width) return ID_FIRST_ARROW + 2 * row + 1;
  }
  return 0;
}

void click_character_arrow(int id) {
  if (def().kind != GALLERY_CHARACTERS) return;
  CharacterView& v = view();
  // An even offset from ID_FIRST_ARROW is a left arrow and steps back by one.
  const int row = (id - ID_FIRST_ARROW) / 2;
  const int step = (id - ID_FIRST_ARROW) % 2 == 0 ? -1 : 1;
  const int characters = static_cast<int>(def().characters.size());
  switch (row) {
    case ROW_CHARACTER:
      if (characters == 0) return;
      v.character = wrapped(v.character, step, characters);
      compose_or_fall_back();
      break;
    case ROW_BODY: step_variant(v.body, step, static_cast<int>(bodies().size())); break;
    case ROW_FACE: step_variant(v.face, step, static_cast<int>(faces().size())); break;
    default: {
      const int count = static_cast<int>(def().backgrounds.size());
      if (count == 0) return;
      v.background = wrapped(v.background, step, count);
      update_character_view(1);
      break;
    }
  }
  // Every step rewrites row images, so the row graphs are remade afterwards.
  update_character_view(2);
}

void draw_character_viewer() {
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_NOBLEND, 255);
  if (g_background.graph != -1) kit::DrawGraph(g_system.draw_offset_x, g_system.draw_offset_y, g_background.graph, 0);
  draw_characters();
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_NOBLEND, 255);
  // Hiding removes the rows and buttons, while the background and character stay on screen. A
  // button is drawn only when its x1 is 0 or more.
  if (g_gallery.hidden) return;
  for (int row = 0; row < ROWS; ++row) draw_row(row);
  const int hovered = g_gallery.hovered;
  const GalleryRect& hide = def().buttons[ID_HIDE - ID_NEXT];
  const GalleryRect& back = def().buttons[ID_EXIT - ID_NEXT];
  if (hide.x1 >= 0) draw_at(hide.x1, hide.y1, picture_graph(HIDE, hovered == ID_HIDE));
  if (back.x1 >= 0) draw_at(back.x1, back.y1, picture_graph(BACK, hovered == ID_EXIT));
}
