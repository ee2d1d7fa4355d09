// The gallery screens: opening and closing a definition, the pages and their
// item states, the hover and click handling, the drawing, the music room and
// the start and end of a scene recollection.
#include "screens/gallery.h"

#include <cstdio>
#include <optional>

#include "base/state_reset.h"
#include "kit/picture.h"
#include "kit/window_menu.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/characters.h"
#include "present/glyph_atlas.h"
#include "present/picture_cache.h"
#include "present/quick_buttons.h"
#include "present/soft_image_helpers.h"
#include "present/sound.h"
#include "present/stream_player.h"
#include "present/text_engine.h"
#include "present/transitions.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/interpreter.h"
#include "script/operation_log.h"
#include "formats/params.h"
#include "script/script_loader.h"
#include "screens/screen_pictures.h"
#include "screens/system_menus.h"
#include "script/state_words.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/game_frame.h"
#include "shell/return_to_play.h"
#include "shell/state.h"

// The one gallery state shared by every function below; reset_gallery replaces it when the state
// is reset.
GalleryState g_gallery;

namespace {

// Highlights fade in 16 steps of 16 alpha. An item loses 1 step a frame and fades over 16 frames;
// a control loses 2 steps and fades over 8.
constexpr int FULL_FADE = 16;
// The playing track's item pulses over 64 frames, rising for 32 and falling for 32.
constexpr int PULSE_FRAMES = 64;
constexpr int OPEN_TRANSITION = 2;
constexpr int RECOLLECTION_BACKGROUND_TRANSITION = 2;
constexpr int END_CHARACTER_TRANSITION = 1;
constexpr const char* kEndRecollectionUtf8 = "回想終了";
constexpr const char* kQuitMenuUtf8 = "終了";

void release_all_pictures(GalleryState& gallery) {
  for (GalleryPicture* picture : {&gallery.caption, &gallery.base, &gallery.lit, &gallery.hover, &gallery.plate,
                                  &gallery.plate2, &gallery.digits})
    release_gallery_picture(*picture);
}

// The pictures are released before the assignment, because assigning a fresh GalleryState would
// overwrite their handles without freeing them.
void reset_gallery() {
  release_all_pictures(g_gallery);
  g_gallery = GalleryState{};
}

const bool gallery_registered = register_state_reset(reset_gallery);

bool is_music_room() { return g_gallery.def.kind == GALLERY_MUSIC; }

GalleryRect item_rect(int item) {
  const GalleryPoint& point = g_gallery.def.items[item];
  if (!point.set) return GalleryRect{};
  return GalleryRect{point.x, point.y, point.x + g_gallery.def.thumb_width, point.y + g_gallery.def.thumb_height};
}

// Entries are read from the current page, so the item helpers depend on g_gallery.page.
GalleryEntry& entry(int item) { return g_gallery.entries[g_gallery.page][item]; }

// An item counts as open, and so is clickable and highlighted, only when it is positioned and is
// partly seen or seen.
bool item_open(int item) {
  const int state = entry(item).state;
  return g_gallery.def.items[item].set && (state == ENTRY_PARTLY_SEEN || state == ENTRY_SEEN);
}

// The rectangle of a button, tab or page button id, or none.
GalleryRect control_rect(int id) {
  const GalleryDefinition& def = g_gallery.def;
  if (id >= ID_NEXT && id <= ID_HIDE) return def.buttons[id - ID_NEXT];
  if (id >= ID_FIRST_TAB && id < ID_FIRST_TAB + GALLERY_TABS) return def.tabs[id - ID_FIRST_TAB];
  if (id >= ID_FIRST_PAGE_BUTTON && id < ID_FIRST_PAGE_BUTTON + GALLERY_PAGES)
    return def.page_buttons[id - ID_FIRST_PAGE_BUTTON];
  return GalleryRect{};
}

// --- The page --------------------------------------------------------------

std::string page_value() {
  const GalleryDefinition& def = g_gallery.def;
  const std::string& own = def.page_values[g_gallery.page];
  // Galleries with gra_flag set, and the music room, fall back to default_page_value when a page
  // has no value of its own; the others use the page's value even when it is empty.
  if (!def.gra_flag && !is_music_room()) return own;
  return own.empty() ? def.default_page_value : own;
}

void blend_into(GalleryPicture& picture, int x, int y, int source) {
  if (picture.image != -1) blend_soft_image_clipped(picture.image, x, y, source);
}

void blend_thumbnails() {
  for (int item = 0; item < GALLERY_ITEMS; ++item) {
    if (!item_open(item)) continue;
    // Each open item's thumbnail goes into all three layers, so the base, lit and hovered views
    // show it alike.
    const int thumbnail = load_picture_cached(entry(item).thumbnail, nullptr, nullptr);
    const GalleryPoint& point = g_gallery.def.items[item];
    for (GalleryPicture* picture : {&g_gallery.lit, &g_gallery.hover, &g_gallery.base})
      blend_into(*picture, point.x, point.y, thumbnail);
  }
}

void stamp_items() {
  GalleryState& gallery = g_gallery;
  for (int item = 0; item < GALLERY_ITEMS; ++item) {
    const GalleryPoint& point = gallery.def.items[item];
    if (!point.set) continue;
    const int state = entry(item).state;
    // A locked item gets the plate on the base layer only. A partly seen item gets plate2 on all
    // three layers, and a seen item is left as it is.
    if (state == ENTRY_LOCKED) blend_into(gallery.base, point.x, point.y, gallery.plate.image);
    if (state != ENTRY_PARTLY_SEEN) continue;
    for (GalleryPicture* picture : {&gallery.base, &gallery.lit, &gallery.hover})
      blend_into(*picture, point.x, point.y, gallery.plate2.image);
  }
}

// --- Music room --------------------------------------------------------------

// Whether the track's music entry exists in the archive the music plays from.
bool music_track_exists(int n) {
  char name[16];
  // In stream mode, track 7 is looked up as "M07" in the stream archive; otherwise it is looked up
  // as "BGM07" in the ogg archive.
  const bool stream = g_archives.stream_music_mode == 1;
  std::snprintf(name, sizeof name, stream ? "M%02d" : "BGM%02d", n);
  return find_in_archive(stream ? g_archives.stream_music : g_archives.ogg_music, name).has_value();
}

void play_track(int n) {
  // The track number is stored even when the entry is missing, so Next and Previous still step
  // from it while the music is stopped.
  g_gallery.track = n;
  if (!music_track_exists(n)) {
    report_script_problem("音楽室: 曲がない:", std::to_string(n));
    RUN_OPERATION(play_bgm, 0);
    return;
  }
  RUN_OPERATION(play_bgm, n);
}

// The track number after (step 1) or before (step -1) the current one,
// numbers without a positioned item included: after the highest positioned
// item number comes 1, below 1 the highest; 0 when no item is positioned.
int step_track(int step) {
  // highest becomes one past the last positioned item. For example, with items 0 to 11 set it is
  // 12: track 12 stepping +1 wraps to 1, and track 0 stepping -1 gives 12. Unpositioned numbers
  // below the highest one are still stepped onto.
  int highest = GALLERY_ITEMS;
  while (highest > 0 && !g_gallery.def.items[highest - 1].set) --highest;
  if (highest == 0) return 0;
  const int n = g_gallery.track + step;
  if (n > highest) return 1;
  return n < 1 ? highest : n;
}

void click_music_button(int id) {
  // The state is read once, before any operation runs, so within one case at most one of the tests
  // fires. For example, ID_PLAY on a stopped stream starts playing, and the later state-1 test
  // does not then stop it in the same click.
  const int stream_state = g_wady.StreamState;
  switch (id) {
    case ID_NEXT:
    case ID_PREV:
      if (const int n = step_track(id == ID_NEXT ? 1 : -1); n != 0) play_track(n);
      break;
    case ID_PAUSE:
      if (stream_state == 1) RUN_OPERATION(pause_stream_audio);
      if (stream_state == 2) RUN_OPERATION(resume_stream_audio);
      break;
    case ID_PLAY:
      // Play starts the current track, or track 1 when none has been chosen, if nothing plays; it
      // stops the music in state 1 and resumes it in state 2.
      if (stream_state == 0) play_track(g_gallery.track == 0 ? 1 : g_gallery.track);
      if (stream_state == 1) RUN_OPERATION(play_bgm, 0);
      if (stream_state == 2) RUN_OPERATION(resume_stream_audio);
      break;
    case ID_EXIT:
      RUN_OPERATION(play_bgm, 0);
      close_gallery();
      break;
    default:
      break;
  }
}

// --- Clicks -----------------------------------------------------------------------

void step_page(int step) {
  const int pages = g_gallery.def.page_count;
  if (pages <= 0) return;
  // The double modulo keeps a negative step in range. For example, page 0 stepping -1 with 4 pages
  // gives (-1 % 4 + 4) % 4 = 3.
  g_gallery.page = ((g_gallery.page + step) % pages + pages) % pages;
  build_gallery_page();
}

void click_page_button(int id) {
  switch (id) {
    case ID_NEXT: step_page(1); break;
    case ID_PREV: step_page(-1); break;
    case ID_EXIT: close_gallery(); break;
    // gallery_input treats the next click only as a request to show the gallery again.
    case ID_HIDE: g_gallery.hidden = 1; break;
    default: break;
  }
}

// True when the gallery and the definition n can be opened; leaves "_view" in slot 1.
bool definition_available(int n) {
  // The section test reads the strings that load_script has just placed in slot 1, and
  // open_loaded_gallery later reads the same slot.
  if (!load_script("_view", 1)) return false;
  if (gallery_section_exists(g_script.slots[1].strings, n)) return true;
  report_script_problem("_view: 定義がない:", ":VIEW_" + std::to_string(n));
  return false;
}

void start_recollection(int item);
void open_loaded_gallery(int n);

void click_item(int item) {
  switch (g_gallery.def.kind) {
    case GALLERY_PICTURES: open_cg_viewer(item); break;
    case GALLERY_SCENES: start_recollection(item); break;
    case GALLERY_MUSIC: play_track(item + 1); break;
    default: break;
  }
}

// The ranges are tested in a fixed order: items, tabs, page buttons, character arrows, then the
// music room's or the page's buttons.
void click_id(int id) {
  if (id >= 1 && id <= GALLERY_ITEMS) return click_item(id - 1);
  if (id >= ID_FIRST_TAB && id < ID_FIRST_TAB + GALLERY_TABS) {
    // The new definition is checked before the current gallery is closed, so a missing tab
    // definition leaves the current gallery open.
    if (!definition_available(id - ID_FIRST_TAB)) return;
    close_gallery();
    return open_loaded_gallery(id - ID_FIRST_TAB);
  }
  if (id >= ID_FIRST_PAGE_BUTTON && id < ID_FIRST_PAGE_BUTTON + GALLERY_PAGES) {
    g_gallery.page = id - ID_FIRST_PAGE_BUTTON;
    return build_gallery_page();
  }
  if (id >= ID_FIRST_ARROW && id <= ID_LAST_ARROW) return click_character_arrow(id);
  if (is_music_room()) return click_music_button(id);
  click_page_button(id);
}

// --- Recollection -----------------------------------------------------------

void keep_play_state(GalleryState& gallery) {
  // The script name and pc are not kept here; open_loaded_gallery has already kept them.
  gallery.kept_call_stack = g_script.call_stack;
  gallery.kept_call_names = g_strings.call_stack_names;
  gallery.kept_history = g_history;
  gallery.kept_page_lines = g_text.PageLines;
  gallery.kept_block_depth = g_interpreter.BlockDepth;
}

void restore_play_state(const GalleryState& gallery) {
  g_interpreter.BlockDepth = gallery.kept_block_depth;
  g_script.slots[0].pc = gallery.kept_pc;
  g_script.call_stack = gallery.kept_call_stack;
  g_strings.call_stack_names = gallery.kept_call_names;
  g_history = gallery.kept_history;
  g_text.PageLines = gallery.kept_page_lines;
}

void start_recollection(int item) {
  // The scene is parameter 1 of the entry's text, as script or script.label. For example, "A01.L3"
  // jumps to script A01 and then to label L3. Without a dot, substr takes the whole string and the
  // label jump is skipped.
  const std::string scene = get_param(entry(item).text, 1);
  const size_t dot = scene.find('.');
  const std::string script = scene.substr(0, dot);
  if (!find_script_entry(script)) {
    report_script_problem("回想: スクリプトがない:", script);
    return;
  }
  // The play state is kept before the history is cleared and the gallery is closed, so what is
  // kept is the state from before the scene.
  keep_play_state(g_gallery);
  RUN_OPERATION(clear_history);
  close_gallery();
  // The scene runs exactly one call level deep, whatever level opened the
  // gallery, so that its outermost RETURN ends it; the levels below come
  // back with the rest of the kept state.
  g_script.call_stack.depth = 0;
  GameState()[PLAY_STATE] = PLAY_RECOLLECTION;
  GameState()[WINDOW_SHOWN] = 0;
  RUN_OPERATION(jump_to_script_label, script, 1);
  if (dot != std::string::npos) RUN_OPERATION(jump_to_label, scene.substr(dot + 1));
  RUN_OPERATION(load_background, "S000", RECOLLECTION_BACKGROUND_TRANSITION);
  // Adds a window menu item for ending the recollection; close_gallery deletes it again for
  // galleries that are not character galleries.
  kit::AddMenuItem_Name(platform::utf8_to_cp932(kQuitMenuUtf8).c_str(),
                        platform::utf8_to_cp932(kEndRecollectionUtf8).c_str());
}

// --- Drawing ----------------------------------------------------------------

void draw_rect_part(const GalleryRect& rect, int graph, int alpha) {
  if (graph == -1) return;
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, alpha);
  // The source rectangle equals the destination rectangle, moved only by the draw offset, because
  // the lit and hover pictures share the screen layout of the base.
  kit::DrawRectGraph(g_system.draw_offset_x + rect.x1, g_system.draw_offset_y + rect.y1, rect.x1, rect.y1,
                     rect.x2 - rect.x1, rect.y2 - rect.y1, graph, 1, 0);
}

// The part of the screen picture under an id: an item's wherever it lies,
// a button's, tab's or page button's only once set.
void draw_part(int id, int graph, int alpha) {
  if (id >= 1 && id <= GALLERY_ITEMS) {
    if (g_gallery.def.items[id - 1].set) draw_rect_part(item_rect(id - 1), graph, alpha);
    return;
  }
  const GalleryRect rect = control_rect(id);
  // A control whose rectangle has a negative x1 is skipped.
  if (rect.x1 >= 0) draw_rect_part(rect, graph, alpha);
}

void draw_highlight(int id, int graph, int fall) {
  int& fade = g_gallery.fades[id];
  // The hovered id is drawn fully opaque and its fade is refilled. An id that has lost the hover
  // keeps fading out frame by frame, or, when fade_type is non-zero, shows for one frame and then
  // vanishes.
  if (id == g_gallery.hovered) {
    draw_part(id, graph, 255);
    fade = FULL_FADE;
    return;
  }
  if (fade <= 0) return;
  draw_part(id, graph, FULL_FADE * fade);
  fade = g_gallery.def.fade_type != 0 ? 0 : std::max(fade - fall, 0);
}

void draw_highlights() {
  const GalleryState& gallery = g_gallery;
  // The hover picture is used when there is one; otherwise the lit picture doubles as the
  // highlight.
  const int graph = gallery.hover.graph != -1 ? gallery.hover.graph : gallery.lit.graph;
  for (int item = 0; item < GALLERY_ITEMS; ++item)
    if (item_open(item)) draw_highlight(item + 1, graph, 1);
  for (int id = ID_NEXT; id < ID_FIRST_ARROW; ++id) draw_highlight(id, graph, 2);
  // The current page's button is always drawn lit.
  draw_part(ID_FIRST_PAGE_BUTTON + gallery.page, gallery.lit.graph, 255);
}

void draw_music_state() {
  const GalleryState& gallery = g_gallery;
  const int playing = GameState()[BGM_NUMBER];
  if (playing == 0) return;
  if (playing >= 1 && playing <= GALLERY_ITEMS) {
    const int phase = gallery.frame % PULSE_FRAMES;
    // This makes a triangle wave. For example, phase 40 gives 64 - 1 - 40 = 23, which is alpha
    // 184; the peak is 31, which is alpha 248.
    const int a = phase < PULSE_FRAMES / 2 ? phase : PULSE_FRAMES - 1 - phase;
    draw_part(playing, gallery.lit.graph, 8 * a);
  }
  if (g_wady.StreamState == 1) draw_part(ID_PLAY, gallery.lit.graph, 255);
  if (g_wady.StreamState == 2) draw_part(ID_PAUSE, gallery.lit.graph, 255);
}

int digit_count(int value) {
  int count = 1;
  // Capped at 4 digits, so 12345 counts as 4.
  for (int v = value; v >= 10 && count < 4; v /= 10) ++count;
  return count;
}

void draw_seen_count() {
  const GalleryState& gallery = g_gallery;
  const GalleryDefinition& def = gallery.def;
  const int dx = g_system.draw_offset_x;
  const int dy = g_system.draw_offset_y;
  if (def.per_total_x == -1) {
    // The 64-bit product cannot overflow. For example, 7 seen of 20 gives 35. A total of 0 shows
    // 0%.
    const int percent = gallery.total > 0 ? static_cast<int>(int64_t{gallery.total_seen} * 100 / gallery.total) : 0;
    draw_gallery_number(percent, 3, dx + def.per_x, dy + def.per_y);
    return;
  }
  // Both numbers are padded to the width of the total. For example, 7 of 120 is drawn as "  7" and
  // "120".
  const int digits = digit_count(gallery.total);
  draw_gallery_number(gallery.total_seen, digits, dx + def.per_x, dy + def.per_y);
  draw_gallery_number(gallery.total, digits, dx + def.per_total_x, dy + def.per_total_y);
}

void redraw_caption(int id) {
  GalleryPicture& caption = g_gallery.caption;
  if (caption.image == -1) return;
  // Clears the caption to transparent. Only an item id draws text, so hovering a control or
  // nothing leaves the caption blank.
  kit::FillSoftImage(caption.image, 0, 0, 0, 0);
  if (id >= 1 && id <= GALLERY_ITEMS)
    RUN_OPERATION(draw_text_line, entry(id - 1).caption, 0, 0, caption.image, g_config.text_pitch_x);
  remake_gallery_graph(caption);
}

}  // namespace

void load_gallery_image(GalleryPicture& picture, const std::string& name) {
  // The old picture is released first, so an empty name or a failed load leaves the picture empty,
  // with image -1.
  release_gallery_picture(picture);
  int width = 0;
  int height = 0;
  const int cached = name.empty() ? -1 : load_picture_cached(name, &width, &height);
  if (cached == -1) return;
  // The copy keeps the picture's alpha: stamps, digits and arrows have
  // transparent parts.
  picture.image = kit::MakeARGB8ColorSoftImage(width, height);
  blit_soft_image(picture.image, 0, 0, cached);
}

void release_gallery_picture(GalleryPicture& picture) { free_screen_picture(picture.image, picture.graph); }

void remake_gallery_graph(GalleryPicture& picture) { remake_screen_graph(picture.image, picture.graph); }

namespace {

// Opens definition n of the "_view" lines slot 1 already holds.
void open_loaded_gallery(int n) {
  GalleryState& gallery = g_gallery;
  // The slot 0 script name and pc are kept before anything else runs; return_to_gallery jumps back
  // to them after a recollection.
  gallery.kept_script = g_strings.script_slot_names[0];
  gallery.kept_pc = g_script.slots[0].pc;
  RUN_OPERATION(clear_characters, -1);
  RUN_OPERATION(start_transition, OPEN_TRANSITION);
  read_gallery_definition(g_script.slots[1].strings, n);
  gallery.definition = n;
  // Only definitions 0 to 9 remember their page; any other definition starts on page 0.
  gallery.page = n >= 0 && n < 10 ? gallery.remembered_pages[n] : 0;
  // The music room leaves the music alone; its tracks are started from its own buttons.
  if (!is_music_room()) RUN_OPERATION(play_bgm, gallery.def.music);
  load_gallery_image(gallery.plate, gallery.def.plate);
  load_gallery_image(gallery.plate2, gallery.def.plate2);
  load_gallery_image(gallery.digits, gallery.def.digits);
  gallery.viewer = GalleryViewer{};
  gallery.hidden = 0;
  if (gallery.def.kind == GALLERY_CHARACTERS) open_character_viewer();
  build_gallery_page();
  release_gallery_picture(gallery.caption);
  gallery.caption.image = kit::MakeARGB8ColorSoftImage(CAPTION_WIDTH, CAPTION_HEIGHT);
  remake_gallery_graph(gallery.caption);
  gallery.track = 0;
  g_words.GameMode = GAME_GALLERY;
  // Setting -1, which no hit test returns, makes the next hit test count as a change, so a scene
  // gallery draws its caption at once.
  gallery.hovered = -1;
  gallery_hit_test();
}

}  // namespace

void open_gallery(int n) {
  if (definition_available(n)) open_loaded_gallery(n);
}

void close_gallery() {
  GalleryState& gallery = g_gallery;
  // Character galleries close their viewer; every other kind deletes the recollection menu item.
  if (gallery.def.kind == GALLERY_CHARACTERS) {
    close_character_viewer();
  } else {
    kit::DeleteMenuItem_Name(platform::utf8_to_cp932(kEndRecollectionUtf8).c_str());
  }
  close_cg_viewer();
  release_all_pictures(gallery);
  GameState()[SAVE_LOCK] = SAVE_LOCK_NO_SAVING_OR_LOADING;
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_GALLERY_ENDED);
  // Also called while a recollection plays, when the gallery is already
  // closed: a stopped game keeps its mode then.
  if (g_words.GameMode == GAME_GALLERY) g_words.GameMode = GAME_PLAY;
  GameState()[PLAY_STATE] = PLAY_NONE;
}

void build_gallery_page() {
  GalleryState& gallery = g_gallery;
  // Character galleries lay out their own pages and skip the base, lit and hover pictures.
  if (gallery.def.kind == GALLERY_CHARACTERS) return rebuild_character_viewer();
  const std::string value = page_value();
  load_gallery_image(gallery.base, get_param(value, 0));
  load_gallery_image(gallery.lit, get_param(value, 1));
  load_gallery_image(gallery.hover, get_param(value, 2));
  if (gallery.definition >= 0 && gallery.definition < 10) gallery.remembered_pages[gallery.definition] = gallery.page;
  // Only the items' fades and entry 0 are cleared, so a control's highlight keeps fading across a
  // page change.
  std::fill(gallery.fades.begin(), gallery.fades.begin() + GALLERY_ITEMS + 1, 0);
  if (is_music_room()) {
    // In the music room every entry is marked partly seen, so every positioned item counts as
    // open, and stamp_items is skipped so no plate covers them.
    for (GalleryEntry& item : gallery.entries[gallery.page]) item.state = ENTRY_PARTLY_SEEN;
  }
  if (gallery.def.gra_flag) blend_thumbnails();
  if (!is_music_room()) stamp_items();
  for (GalleryPicture* picture : {&gallery.base, &gallery.lit, &gallery.hover, &gallery.digits})
    remake_gallery_graph(*picture);
}

int gallery_hit_test_at(int x, int y) {
  // Items are tested before controls, so an open item wins where the two overlap.
  for (int item = 0; item < GALLERY_ITEMS; ++item)
    if (item_open(item) && item_rect(item).covers(x, y)) return item + 1;
  for (int id = ID_NEXT; id < ID_FIRST_ARROW; ++id)
    if (control_rect(id).contains(x, y)) return id;
  if (g_gallery.def.kind == GALLERY_CHARACTERS) return character_viewer_hit_test(x, y);
  return 0;
}

void gallery_hit_test() {
  const int id = gallery_hit_test_at(g_system.mouse_x, g_system.mouse_y);
  const bool changed = id != g_gallery.hovered;
  g_gallery.hovered = id;
  // The caption is redrawn only when the hovered id changes.
  if (changed && g_gallery.def.kind == GALLERY_SCENES) redraw_caption(id);
}

void gallery_input(int buttons) {
  GalleryState& gallery = g_gallery;
  // While the gallery is hidden, any click only shows it again.
  if (gallery.hidden) {
    gallery.hidden = 0;
    return;
  }
  const bool right = (buttons & 2) != 0;
  if (gallery.viewer.open) {
    if (right) {
      close_cg_viewer();
      gallery_hit_test();
    } else {
      advance_cg_viewer();
    }
    return;
  }
  if (right) return close_gallery();
  const int id = gallery.hovered;
  // The hover is cleared before the click runs, because the click can rebuild or reopen the
  // gallery; the next hit test sets it again.
  gallery.hovered = 0;
  click_id(id);
}

void draw_gallery() {
  GalleryState& gallery = g_gallery;
  // The frame counter also drives the music room's pulse.
  ++gallery.frame;
  if (gallery.def.kind == GALLERY_CHARACTERS) return draw_character_viewer();
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_NOBLEND, 255);
  if (gallery.base.graph != -1) kit::DrawGraph(g_system.draw_offset_x, g_system.draw_offset_y, gallery.base.graph, 0);
  const int kind = gallery.def.kind;
  // The seen count is drawn only when per_x is positive.
  if ((kind == GALLERY_PICTURES || kind == GALLERY_SCENES) && gallery.def.per_x > 0) draw_seen_count();
  if (kind == GALLERY_SCENES && gallery.caption.graph != -1)
    kit::DrawGraph(g_system.draw_offset_x + gallery.def.caption_x, g_system.draw_offset_y + gallery.def.caption_y,
                   gallery.caption.graph, 1);
  if (gallery.viewer.open) {
    draw_cg_viewer();
  } else {
    draw_highlights();
    if (is_music_room()) draw_music_state();
  }
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_NOBLEND, 255);
}

void draw_gallery_number(int value, int digits, int x, int y) {
  const int graph = g_gallery.digits.graph;
  int width = 0;
  int height = 0;
  if (graph == -1 || kit::GetGraphSize(graph, &width, &height) != 0) return;
  // A digit count outside 1 to 4 falls back to 3. "%*d" pads with spaces, which are skipped but
  // still advance x, so the numbers are right-aligned.
  if (digits < 1 || digits > 4) digits = 3;
  char text[16];
  std::snprintf(text, sizeof text, "%*d", digits, value);
  // The digit picture stacks the ten digits vertically: each cell is a tenth of its height and the
  // full width of the picture.
  const int cell = height / 10;
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] < '0' || text[i] > '9') continue;
    kit::DrawRectGraph(x + i * width, y, 0, (text[i] - '0') * cell, width, cell, graph, 1, 0);
  }
}

void rebuild_gallery_graphs() {
  GalleryState& gallery = g_gallery;
  for (GalleryPicture* picture : {&gallery.caption, &gallery.base, &gallery.lit, &gallery.hover, &gallery.plate,
                                  &gallery.plate2, &gallery.digits}) {
    // Each graph handle is set to -1, not freed, before it is remade from its soft image.
    picture->graph = -1;
    remake_gallery_graph(*picture);
  }
  if (gallery.def.kind == GALLERY_CHARACTERS) rebuild_character_viewer();
  if (gallery.viewer.open) {
    gallery.viewer.graph = -1;
    const std::string shown = gallery.viewer.shown;  // loading clears it first
    load_gallery_picture(shown);
  }
}

void return_to_gallery() {
  // The kept script is jumped to first and the kept pc, stack and history are restored onto it;
  // open_gallery then keeps those same values again for the next recollection.
  note_scene_replaced();
  RUN_OPERATION(return_to_script_mode_keeping_music);
  GameState()[PLAY_STATE] = PLAY_NONE;
  RUN_OPERATION(load_background, "S000", -1);
  RUN_OPERATION(clear_characters, END_CHARACTER_TRANSITION);
  g_words.SkipArmed = 0;
  set_skip_flag(0);
  GalleryState& gallery = g_gallery;
  RUN_OPERATION(jump_to_script_label, gallery.kept_script, 0);
  restore_play_state(gallery);
  open_gallery(gallery.definition);
  g_words.TextState = 0;
  GameState()[WINDOW_SHOWN] = 0;
}

void gallery_wheel() {}

void end_gallery_drag() {}
