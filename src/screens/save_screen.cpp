/*
 * Runs the save and load screen, whose whole state sits in g_save_screen. Opening loads the mode's
 * pictures composed over the scene, reads the current page's slot titles and renders each plate
 * into a soft image and then a graph. Each frame, save_load_hit_test sets the hover id from the
 * pointer, save_load_input acts on that id, and draw_save_load_screen draws from the same state. A
 * click that needs consent opens a confirmation panel and stores a SaveQuestion, which
 * apply_save_confirm_result carries out only when the answering panel is the one that asked. The
 * delete, copy and move sub-modes change what the next slot click does, and the registered state
 * reset frees every picture.
 */
#include "screens/save_screen.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "kit/picture.h"
#include "platform/game_files.h"
#include "present/compositor.h"
#include "present/quick_buttons.h"
#include "present/soft_image_helpers.h"
#include "present/sound.h"
#include "present/text_engine.h"
#include "present/transitions.h"
#include "screens/confirm_panel.h"
#include "screens/save_plate.h"
#include "screens/save_slot_files.h"
#include "screens/save_thumbnail.h"
#include "screens/saves.h"
#include "screens/screen_pictures.h"
#include "screens/system_menus.h"
#include "script/banks.h"
#include "script/operation_log.h"
#include "script/state_words.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/graphic_loader.h"
#include "shell/state.h"

// Shared by every function here and by the callers of the header's functions; reset_save_screen
// puts it back to its defaults.
SaveScreen g_save_screen;

namespace {

void free_picture(ScreenPicture& picture) { free_screen_picture(picture.image, picture.graph); }

// The plates are freed and then removed, so the resize in load_screen_pictures starts from an
// empty vector and gives each plate a fresh blank image.
void free_all_pictures() {
  SaveScreen& screen = g_save_screen;
  for (ScreenPicture* picture : {&screen.base, &screen.lit, &screen.hover_picture, &screen.slot_frame,
                                 &screen.slot_frame_pointed, &screen.preview, &screen.marker})
    free_picture(*picture);
  for (ScreenPicture& plate : screen.plates) free_picture(plate);
  screen.plates.clear();
}

void reset_save_screen() {
  free_all_pictures();
  // The pictures are freed first, because the assignment replaces their handles without freeing
  // them.
  g_save_screen = SaveScreen{};
}
// The bool exists only so that the registration runs during static initialisation.
const bool save_screen_registered = register_state_reset(reset_save_screen);

// Page tabs use hover ids 1 to MAX_PAGES, so this must stay below BUTTON_DELETE (21).
constexpr int MAX_PAGES = 20;
constexpr int SOUND_OPEN = 5;
constexpr int SOUND_CLOSE = 6;
constexpr int TRANSITION_OPEN = 2;
// Bit value 8 of the frame counter: the highlight shows for counters 8 to 15, hides for 0 to 7,
// and repeats every 16 frames.
constexpr int BLINK_BIT = 8;
// Out of 255, so a hovered tab's lit picture is drawn partly see-through.
constexpr int HOVERED_TAB_ALPHA = 150;

using Rect = std::array<int32_t, 4>;

bool save_mode() { return g_save_screen.mode == 1; }
// Slots are numbered from 1; with a page size of 6, index 0 on page 2 is slot 2*6+0+1 = 13.
int slot_of_index(int index) { return g_save_slots.current_page * save_page_size() + index + 1; }
// is_save_slot is checked first, so a slot of 0 (no latest save) or one above the range never
// indexes used[].
bool slot_used(int slot) { return is_save_slot(slot) && g_save_slots.used[slot - 1] != 0; }
// Half-open, so the right and bottom edges belong to the next rectangle.
bool pointer_in(int x1, int y1, int x2, int y2) {
  const int x = g_system.mouse_x;
  const int y = g_system.mouse_y;
  return x1 <= x && x < x2 && y1 <= y && y < y2;
}
bool pointer_in(const Rect& r) { return pointer_in(r[0], r[1], r[2], r[3]); }

// Saving asks for the save lock open and a game in play.
bool saving_allowed() { return GameState()[SAVE_LOCK] == SAVE_LOCK_NONE && GameState()[PLAY_STATE] == PLAY_GAME; }

void make_graph(ScreenPicture& picture) { remake_screen_graph(picture.image, picture.graph); }

int load_if_exists(const std::string& name) { return graphic_exists(name) ? load_graphic(name) : -1; }

// The mode's picture ("sys_sv1" or "sys_ld1" and so on).
std::string mode_picture(const char* role) { return std::string(save_mode() ? "sys_sv" : "sys_ld") + role; }

// The picture laid over a fresh composition of the scene.
int over_scene(const std::string& name) {
  // Only a picture that fails to load gives -1; otherwise the result is a new game-sized image.
  const int picture = load_graphic(name);
  if (picture == -1) return -1;
  RUN_OPERATION(compose_scene_image);
  const int image = kit::MakeARGB8ColorSoftImage(g_system.game_width, g_system.game_height);
  blit_soft_image(image, 0, 0, g_compositor.scene_image);
  blend_soft_image_clipped(image, 0, 0, picture);
  // Only the composite is kept, so the loaded picture is deleted here.
  kit::DeleteSoftImage(picture);
  return image;
}

// Opening passes true, so base and lit carry the scene under them; a mode switch passes false and
// loads the pictures alone. The hover picture is optional and may stay -1.
void load_mode_pictures(bool over_the_scene) {
  SaveScreen& screen = g_save_screen;
  free_picture(screen.base);
  free_picture(screen.lit);
  free_picture(screen.hover_picture);
  screen.base.image = over_the_scene ? over_scene(mode_picture("1")) : load_graphic(mode_picture("1"));
  screen.lit.image = over_the_scene ? over_scene(mode_picture("2")) : load_graphic(mode_picture("2"));
  screen.hover_picture.image = load_if_exists(mode_picture("_on"));
}

// The load mode's slot frames, else the save mode's.
int slot_frame_picture(const char* role) {
  const std::string load_name = std::string("sys_ld") + role;
  if (!save_mode() && graphic_exists(load_name)) return load_graphic(load_name);
  return load_graphic(std::string("sys_sv") + role);
}

void make_blank(ScreenPicture& picture, int width, int height) {
  // Sizes are clamped to at least 1 so that a zero or negative configured size still gives an
  // image.
  picture.image = kit::MakeARGB8ColorSoftImage(std::max(1, width), std::max(1, height));
}

// Only soft images are made here; open_save_load_screen makes their graphs afterwards through
// rebuild_save_screen_graphs.
void load_screen_pictures() {
  SaveScreen& screen = g_save_screen;
  load_mode_pictures(true);
  screen.slot_frame.image = slot_frame_picture("3");
  screen.slot_frame_pointed.image = slot_frame_picture("4");
  const ThumbnailSize thumbnail = saved_thumbnail_size();
  make_blank(screen.preview, thumbnail.width, thumbnail.height);
  screen.marker.image = load_if_exists("sys_sv_latest");
  screen.plates.resize(static_cast<size_t>(save_page_size()));
  for (ScreenPicture& plate : screen.plates) make_blank(plate, g_config.slot_width, g_config.slot_height);
}

// An out-of-range page falls back to page 0 rather than being clamped: page 12 of 10 pages gives
// 0.
int valid_page(int page) { return page >= 0 && page < save_screen_page_count() ? page : 0; }

// The preview again for the slot under the pointer, after its file changed.
void reload_preview() {
  // hovered_slot_id reloads a thumbnail only when the slot differs from preview_slot, so -1 forces
  // a reload even for the same slot.
  g_save_screen.preview_slot = -1;
  save_load_hit_test();
}

// The panel's number is kept so that only this panel's answer acts. The source slot is copied now
// because back_to_ordinary clears it before the answer arrives.
void ask(int kind, int text, int slot) {
  RUN_OPERATION(open_confirm_panel, g_strings.confirm_texts[text], kind);
  g_save_screen.question = {
      .kind = kind, .slot = slot, .source = g_save_screen.source_slot, .panel = g_confirm_panel.opened};
}

void back_to_ordinary() {
  g_save_screen.sub_mode = SUB_ORDINARY;
  g_save_screen.source_slot = 0;
}

void refresh_after_file_change() {
  refresh_slot_page(g_save_slots.current_page);
  reload_preview();
}

// A failed write leaves the page as it was. The plate index is the slot's place on the current
// page: slot 13 on page 2 of size 6 is index 0.
void save_into(int slot) {
  if (!write_save(slot)) return;
  render_slot_plate(slot - 1 - g_save_slots.current_page * save_page_size());
  reload_preview();
}

// The load page is always remembered. The save page is not remembered for the quick- or auto-save
// page, which the configuration numbers from 1, hence page + 1.
void choose_page(int page) {
  refresh_slot_page(page);
  g_save_screen.remembered_load_page = page;
  if (page + 1 != g_config.quick_save_page && page + 1 != g_config.auto_save_page)
    g_save_screen.remembered_save_page = page;
  reload_preview();
}

void turn_page(int step) {
  const int pages = save_screen_page_count();
  // Adding pages keeps the step from page 0 non-negative: (0 - 1 + 10) % 10 = 9.
  refresh_slot_page((g_save_slots.current_page + step + pages) % pages);
  reload_preview();
}

// Any sub-mode ends even when the mode is unchanged. The plates are rendered again because their
// text colour depends on the mode.
void switch_mode(int mode) {
  back_to_ordinary();
  if (g_save_screen.mode == mode) return;
  g_save_screen.mode = mode;
  load_mode_pictures(false);
  for (ScreenPicture* picture : {&g_save_screen.base, &g_save_screen.lit, &g_save_screen.hover_picture})
    make_graph(*picture);
  refresh_slot_page(g_save_slots.current_page);
}

// In load mode an empty slot cannot be hovered outside the copy and move targets, so a load
// question is only reached for used slots. In save mode, quick and auto slots are refused with a
// notice, a used slot asks before overwriting, and an empty slot is saved at once.
void click_slot_ordinary(int slot) {
  if (!save_mode()) return ask(CONFIRM_KIND_LOAD, CONFIRM_LOAD, slot);
  if (is_quick_or_auto_slot(slot)) return ask(CONFIRM_KIND_CANNOT_SAVE, CONFIRM_CANTSAVE, slot);
  if (slot_used(slot)) return ask(CONFIRM_KIND_OVERWRITE_SAVE, CONFIRM_OVERSAVE, slot);
  save_into(slot);
}

// An empty source ends the sub-mode rather than starting a copy or move.
void choose_source(int slot, int target_mode) {
  if (!slot_used(slot)) return back_to_ordinary();
  g_save_screen.source_slot = slot;
  g_save_screen.sub_mode = target_mode;
}

// Choosing the source again cancels the copy. A used target asks first, and the answer copies
// through the question's recorded source.
void copy_to(int target) {
  const int source = g_save_screen.source_slot;
  if (target == source) return back_to_ordinary();
  if (slot_used(target)) return ask(CONFIRM_KIND_OVERWRITE_COPY, CONFIRM_OVERCOPY, target);
  (void)copy_slot_file(source, target);  // a failed copy opens its notice; the page shows what is there
  back_to_ordinary();
  refresh_after_file_change();
}

// The sub-mode ends before the move, whatever its outcome, and a used target is not asked about.
void move_to(int target) {
  const int source = g_save_screen.source_slot;
  back_to_ordinary();
  if (target == source) return;
  (void)move_slot_file(source, target);  // a failed move is reported and changes nothing
  refresh_after_file_change();
}

void click_slot(int slot) {
  switch (g_save_screen.sub_mode) {
    case SUB_ORDINARY: return click_slot_ordinary(slot);
    case SUB_DELETE: return ask(CONFIRM_KIND_DELETE, CONFIRM_DELETE, slot);
    case SUB_COPY_SOURCE: return choose_source(slot, SUB_COPY_TARGET);
    case SUB_MOVE_SOURCE: return choose_source(slot, SUB_MOVE_TARGET);
    case SUB_COPY_TARGET: return copy_to(slot);
    case SUB_MOVE_TARGET: return move_to(slot);
    default: return;
  }
}

void click_button(int id) {
  SaveScreen& screen = g_save_screen;
  switch (id) {
    // Each sub-mode button starts with no source chosen.
    case BUTTON_DELETE: screen.sub_mode = SUB_DELETE; screen.source_slot = 0; break;
    case BUTTON_COPY: screen.sub_mode = SUB_COPY_SOURCE; screen.source_slot = 0; break;
    case BUTTON_MOVE: screen.sub_mode = SUB_MOVE_SOURCE; screen.source_slot = 0; break;
    case BUTTON_CLOSE: close_save_load_screen(); break;
    case BUTTON_PREVIOUS_PAGE: turn_page(-1); break;
    case BUTTON_NEXT_PAGE: turn_page(1); break;
    case BUTTON_TO_SAVE: switch_mode(1); break;
    case BUTTON_TO_LOAD: switch_mode(0); break;
    default: break;
  }
}

// --- Hit test -------------------------------------------------------------------

bool slot_under_pointer(int index) {
  int x = 0;
  int y = 0;
  slot_position(index, x, y);
  return pointer_in(x, y, x + g_config.slot_width, y + g_config.slot_height);
}

// The first plate under the pointer that may be hovered, or 0.
int hovered_slot_id() {
  const int count = save_page_size();
  for (int index = 0; index < count; ++index) {
    const int slot = slot_of_index(index);
    // The last page can reach past slot 100: with a page size of 6, page 16 holds slots 97 to 102,
    // and 101 and 102 are skipped.
    if (slot > SAVE_SLOT_COUNT) break;
    if (!slot_under_pointer(index)) continue;
    // The thumbnail follows the pointer before the hover check, so it also shows for a slot that
    // then cannot be hovered.
    if (slot != g_save_screen.preview_slot) load_slot_thumbnail(slot);
    const int sub = g_save_screen.sub_mode;
    // In load mode an empty slot is hoverable only as a copy or move target.
    if (!save_mode() && !slot_used(slot) && sub != SUB_COPY_TARGET && sub != SUB_MOVE_TARGET) continue;
    return HOVER_FIRST_SLOT + index;
  }
  return 0;
}

void tab_rect(int tab, int& x1, int& y1, int& x2, int& y2) {
  // Tab n sits n steps from the first tab, on both axes.
  x1 = g_config.page_tab_x + tab * g_config.page_tab_step_x;
  y1 = g_config.page_tab_y + tab * g_config.page_tab_step_y;
  x2 = x1 + g_config.page_tab_width;
  y2 = y1 + g_config.page_tab_height;
}

int hovered_tab_id() {
  for (int tab = 0; tab < save_screen_page_count(); ++tab) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    tab_rect(tab, x1, y1, x2, y2);
    // The id is 1-based, so 0 can mean no tab; choose_page gets id - 1.
    if (pointer_in(x1, y1, x2, y2)) return tab + 1;
  }
  return 0;
}

// The button's rectangle while it exists, else nullptr.
const Rect* button_rect(int id) {
  const GameConfig& c = g_config;
  switch (id) {
    case BUTTON_DELETE: return &c.save_mode1_rect;
    case BUTTON_CLOSE: return &c.save_close_rect;
    // Both page buttons depend on the previous-page rectangle. A rectangle whose left edge is 0 or
    // less counts as absent; the delete and close buttons are always present.
    case BUTTON_PREVIOUS_PAGE: return c.save_prev_page_rect[0] > 0 ? &c.save_prev_page_rect : nullptr;
    case BUTTON_NEXT_PAGE: return c.save_prev_page_rect[0] > 0 ? &c.save_next_page_rect : nullptr;
    case BUTTON_COPY: return c.save_mode2_rect[0] > 0 ? &c.save_mode2_rect : nullptr;
    case BUTTON_MOVE: return c.save_mode3_rect[0] > 0 ? &c.save_mode3_rect : nullptr;
    // The to-save button disappears while saving is not allowed.
    case BUTTON_TO_SAVE: return c.save_to_save_rect[0] > 0 && saving_allowed() ? &c.save_to_save_rect : nullptr;
    case BUTTON_TO_LOAD: return c.save_to_load_rect[0] > 0 ? &c.save_to_load_rect : nullptr;
    default: return nullptr;
  }
}

// --- Drawing ----------------------------------------------------------------------

void draw_at(int x, int y, int graph, int transparent) {
  kit::DrawGraph(g_system.draw_offset_x + x, g_system.draw_offset_y + y, graph, transparent);
}

// The rectangle's part of a screen-sized graph, at its own place.
void draw_part(int graph, int x1, int y1, int x2, int y2) {
  // The source and destination rectangles are the same because lit and the hover pictures are
  // screen-sized: the button's own part is laid over the base.
  if (graph == -1 || x2 <= x1 || y2 <= y1) return;
  kit::DrawRectGraph(g_system.draw_offset_x + x1, g_system.draw_offset_y + y1, x1, y1, x2 - x1, y2 - y1, graph, 0,
                     0);
}
void draw_part(int graph, const Rect& r) { draw_part(graph, r[0], r[1], r[2], r[3]); }

int hover_graph() {
  const SaveScreen& screen = g_save_screen;
  // Without an "_on" picture the lit picture also serves for hovering.
  return screen.hover_picture.graph != -1 ? screen.hover_picture.graph : screen.lit.graph;
}

// Every slot up to 100 gets a frame; only a used slot gets its plate, and the latest-save marker
// when it is that slot.
void draw_slots() {
  const SaveScreen& screen = g_save_screen;
  const int count = save_page_size();
  for (int index = 0; index < count; ++index) {
    const int slot = slot_of_index(index);
    if (slot > SAVE_SLOT_COUNT) break;
    int x = 0;
    int y = 0;
    slot_position(index, x, y);
    const bool hovered = screen.hover == HOVER_FIRST_SLOT + index;
    draw_at(x, y, hovered ? screen.slot_frame_pointed.graph : screen.slot_frame.graph, 1);
    if (!slot_used(slot)) continue;
    draw_at(x, y, screen.plates[static_cast<size_t>(index)].graph, 1);
    if (slot == g_save_slots.latest_save)
      draw_at(x + g_config.latest_mark_x, y + g_config.latest_mark_y, screen.marker.graph, 1);
  }
}

void draw_tab(int graph, int tab) {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  tab_rect(tab, x1, y1, x2, y2);
  draw_part(graph, x1, y1, x2, y2);
}

bool blink_on() { return (g_system.frame_counter & BLINK_BIT) != 0; }

// The lit button of the sub-mode: delete, copy or move, blinking while a
// slot is awaited for the second time.
void draw_sub_mode_highlight() {
  const GameConfig& c = g_config;
  switch (g_save_screen.sub_mode) {
    case SUB_DELETE: if (blink_on()) draw_part(g_save_screen.lit.graph, c.save_mode1_rect); break;
    case SUB_COPY_SOURCE: draw_part(g_save_screen.lit.graph, c.save_mode2_rect); break;
    case SUB_MOVE_SOURCE: draw_part(g_save_screen.lit.graph, c.save_mode3_rect); break;
    case SUB_COPY_TARGET: if (blink_on()) draw_part(g_save_screen.lit.graph, c.save_mode2_rect); break;
    case SUB_MOVE_TARGET: if (blink_on()) draw_part(g_save_screen.lit.graph, c.save_mode3_rect); break;
    default: break;
  }
}

}  // namespace

int save_screen_page_count() {
  // A save_pages of 0 means 10. For example, a page size of 6 reaches (99)/6+1 = 17 pages, so 10
  // are shown; a page size of 4 with save_pages 30 reaches 25 pages, which is clamped to 20.
  const int pages = g_config.save_pages == 0 ? 10 : g_config.save_pages;
  const int reachable = (SAVE_SLOT_COUNT - 1) / save_page_size() + 1;
  return std::clamp(std::min(pages, reachable), 1, MAX_PAGES);
}

void slot_position(int index, int& x, int& y) {
  const GameConfig& c = g_config;
  // Columns and rows are kept at least 1 so the division and remainder never divide by zero.
  const int columns = std::max(1, c.slot_columns);
  const int rows = std::max(1, c.slot_rows);
  // Index 5 with 3 rows in column-major order lands at column 1, row 2; with 3 columns in
  // row-major order it lands at column 2, row 1.
  const int column = c.slots_column_major != 0 ? index / rows : index % columns;
  const int row = c.slots_column_major != 0 ? index % rows : index / columns;
  x = c.slot_x + column * c.slot_step_x;
  y = c.slot_y + row * c.slot_step_y;
}

void open_save_load_screen(int save) {
  if (g_words.OverlayMode != OVERLAY_NONE) return;
  if (save == 1 && !saving_allowed()) return;
  SaveScreen& screen = g_save_screen;
  // A screen that took over from an earlier opening without closing it (the
  // history replay entered over it) left that opening's pictures behind.
  free_all_pictures();
  RUN_OPERATION(play_system_se, SOUND_OPEN);
  g_save_slots.latest_save = stored_latest_save();
  // A remembered page of 0, which is also what choosing the first page leaves, is read again from
  // the stored latest-save page, for both modes.
  if (screen.remembered_save_page == 0) {
    const int page = stored_latest_save_page();
    screen.remembered_save_page = screen.remembered_load_page = page;
  }
  RUN_OPERATION(start_transition, TRANSITION_OPEN);
  g_words.OverlayMode = OVERLAY_SAVE_LOAD;
  RUN_OPERATION(show_page_at_once);
  set_skip_flag(0);
  update_window_menu_enable(MENU_REQUEST_SCREEN_OPEN);
  // The mode must be set before load_screen_pictures, because the picture names depend on it.
  screen.mode = save == 1 ? 1 : 0;
  load_screen_pictures();
  refresh_slot_page(valid_page(save_mode() ? screen.remembered_save_page : screen.remembered_load_page));
  // A latest save whose slot is now empty gets no marker.
  if (!slot_used(g_save_slots.latest_save)) g_save_slots.latest_save = 0;
  rebuild_save_screen_graphs();
  screen.hover = 0;
  back_to_ordinary();
  // Sets the hover at once from where the pointer already is.
  reload_preview();
}

void close_save_load_screen() {
  RUN_OPERATION(play_system_se, SOUND_CLOSE);
  free_all_pictures();
  // The next opening then reloads the thumbnail, even for the same slot.
  g_save_screen.preview_slot = -1;
  g_words.OverlayMode = OVERLAY_NONE;
  update_window_menu_enable(MENU_REQUEST_NONE);
}

void save_load_hit_test() {
  SaveScreen& screen = g_save_screen;
  // A tab wins over a plate under it, and a button over both.
  screen.hover = hovered_slot_id();
  if (const int tab = hovered_tab_id(); tab != 0) screen.hover = tab;
  // Buttons are tested in id order, so the later of two overlapping buttons wins.
  for (int id = BUTTON_DELETE; id <= BUTTON_TO_LOAD; ++id) {
    const Rect* rect = button_rect(id);
    if (rect != nullptr && pointer_in(*rect)) screen.hover = id;
  }
}

void save_load_input(int buttons) {
  SaveScreen& screen = g_save_screen;
  if (buttons & kit::MOUSE_INPUT_RIGHT) {
    // A right click first leaves a sub-mode, and closes the screen only from the ordinary one.
    if (screen.sub_mode != SUB_ORDINARY) return back_to_ordinary();
    return close_save_load_screen();
  }
  if ((buttons & kit::MOUSE_INPUT_LEFT) == 0) return;
  const int id = screen.hover;
  // Ids 1 to 20 are tabs and 100 upward are slots; anything else, including 0, goes to
  // click_button, which ignores unknown ids.
  if (id >= 1 && id <= MAX_PAGES) return choose_page(id - 1);
  if (id >= HOVER_FIRST_SLOT) return click_slot(slot_of_index(id - HOVER_FIRST_SLOT));
  click_button(id);
}

void draw_save_load_screen() {
  const SaveScreen& screen = g_save_screen;
  const GameConfig& c = g_config;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  draw_at(0, 0, screen.base.graph, 0);
  draw_slots();
  draw_tab(screen.lit.graph, g_save_slots.current_page);
  if (screen.hover >= BUTTON_DELETE && screen.hover <= BUTTON_TO_LOAD) {
    if (const Rect* rect = button_rect(screen.hover)) draw_part(hover_graph(), *rect);
  }
  // The lit mode button is drawn only when a to-save rectangle is configured, and only outside a
  // sub-mode.
  if (screen.sub_mode == SUB_ORDINARY && c.save_to_save_rect[0] > 0)
    draw_part(screen.lit.graph, save_mode() ? c.save_to_save_rect : c.save_to_load_rect);
  // When thumbnails sit on the plates, the separate preview is not drawn.
  if (c.thumb_on_slot == 0) draw_at(c.thumb_x, c.thumb_y, screen.preview.graph, 0);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, HOVERED_TAB_ALPHA);
  // The hovered tab is drawn at the reduced alpha; full alpha is restored before the sub-mode
  // highlight.
  if (screen.hover >= 1 && screen.hover <= MAX_PAGES) draw_tab(hover_graph(), screen.hover - 1);
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  draw_sub_mode_highlight();
}

void rebuild_save_screen_graphs() {
  SaveScreen& screen = g_save_screen;
  for (ScreenPicture* picture : {&screen.base, &screen.lit, &screen.hover_picture, &screen.slot_frame,
                                 &screen.slot_frame_pointed, &screen.preview, &screen.marker})
    make_graph(*picture);
  for (ScreenPicture& plate : screen.plates) make_graph(plate);
}

void refresh_slot_page(int page) {
  g_save_slots.current_page = valid_page(page);
  // Titles are read for every slot, not just this page's, before the plates are rendered from
  // them.
  read_all_slot_titles();
  for (int index = 0; index < static_cast<int>(g_save_screen.plates.size()); ++index) render_slot_plate(index);
}

void render_slot_plate(int index) {
  SaveScreen& screen = g_save_screen;
  if (index < 0 || index >= static_cast<int>(screen.plates.size())) return;
  ScreenPicture& plate = screen.plates[static_cast<size_t>(index)];
  // The plate is cleared to transparent, so an empty slot, whose title is empty, shows only its
  // frame.
  kit::FillSoftImage(plate.image, 0, 0, 0, 0);
  const int slot = slot_of_index(index);
  if (slot <= SAVE_SLOT_COUNT && !g_save_slots.titles[slot - 1].empty()) {
    const uint32_t colour = static_cast<uint32_t>(GameState()[save_mode() ? SAVE_SCREEN_TEXT_COLOUR : LOAD_SCREEN_TEXT_COLOUR]);
    draw_slot_plate_text(g_save_slots.titles[slot - 1], plate.image, colour);
    if (g_config.thumb_on_slot != 0) {
      // The preview image is used as scratch here, so preview_slot becomes this slot until
      // reload_preview resets it.
      load_slot_thumbnail(slot);
      blit_soft_image(plate.image, g_config.thumb_x, g_config.thumb_y, screen.preview.image);
    }
  }
  make_graph(plate);
}

int load_slot_thumbnail(int slot) {
  SaveScreen& screen = g_save_screen;
  // A slot below 1 returns 0 and leaves the preview and preview_slot untouched.
  if (slot < 1) return 0;
  screen.preview_slot = slot;
  kit::FillSoftImage(screen.preview.image, 0, 0, 0, 0);
  off_t size = 0;
  const int fd = slot <= SAVE_SLOT_COUNT ? platform::open_regular_file(slot_file_path(slot), &size) : -1;
  // A slot file that cannot be opened leaves a blank preview and returns 0; an opened file returns
  // 1 even when it has no thumbnail.
  if (fd < 0) {
    make_graph(screen.preview);
    return 0;
  }
  // A file too short for its thumbnail, or one written without a thumbnail,
  // shows none.
  auto* pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(screen.preview.image));
  if (pixels != nullptr && read_slot_thumbnail(fd, static_cast<size_t>(size), pixels)) {
    const size_t bytes = thumbnail_bytes();
    // Pixels are 4 bytes each with alpha last, so bytes 3, 7, 11 and so on are made opaque.
    for (size_t i = 3; i < bytes; i += 4) pixels[i] = 255;
  }
  close(fd);
  make_graph(screen.preview);
  return 1;
}

void apply_save_confirm_result(int panel) {
  // The question is cleared before it is acted on, so a notice that the action opens, such as a
  // failed save's, finds no question left to act on.
  const SaveQuestion question = std::exchange(g_save_screen.question, SaveQuestion{});
  back_to_ordinary();
  // A question whose panel was answered otherwise (no, a right click,
  // Escape) or never answered (the screen closed under a load) is dead: a
  // later notice, such as a failed save's, must not carry it out.
  if (question.panel != panel) return;
  const int slot = question.slot;
  switch (question.kind) {
    case CONFIRM_KIND_OVERWRITE_SAVE:
      save_into(slot);
      break;
    case CONFIRM_KIND_DELETE:
      (void)delete_slot_file(slot);  // a slot that stays shows as used when the page is read again
      refresh_after_file_change();
      break;
    case CONFIRM_KIND_LOAD:
      // A slot that cannot be loaded is reported; the screen closes either way.
      (void)load_save(slot);
      // A load may already have closed the screen, so it is closed here only while it is still
      // open.
      if (g_words.OverlayMode == OVERLAY_SAVE_LOAD) close_save_load_screen();
      break;
    case CONFIRM_KIND_OVERWRITE_COPY:
      (void)copy_slot_file(question.source, slot);  // a failed copy opens its notice; the page shows what is there
      refresh_after_file_change();
      break;
    default:
      break;
  }
}
