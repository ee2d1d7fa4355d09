// The gallery (game mode 5), opened by VIEWER with a definition of "_view":
// a picture viewer, scene recollection, a list, a music room or a character
// viewer, on pages of up to 50 items over a picture, with tabs, page buttons
// and arrows.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "present/text_engine.h"
#include "script/slot.h"

constexpr int GALLERY_PAGES = 40;
constexpr int GALLERY_ITEMS = 50;
constexpr int GALLERY_TABS = 10;
constexpr int GALLERY_BUTTONS = 6;
constexpr int CAPTION_WIDTH = 700;
constexpr int CAPTION_HEIGHT = 40;

enum GalleryKind : int {
  GALLERY_PICTURES = 0,
  GALLERY_SCENES = 1,
  GALLERY_LIST = 2,
  GALLERY_MUSIC = 3,
  GALLERY_CHARACTERS = 4,
};

// Hit ids: items 1-50, then these.
enum GalleryId : int {
  ID_NEXT = 51,
  ID_PREV = 52,
  ID_EXIT = 53,
  ID_PAUSE = 54,
  ID_PLAY = 55,
  ID_HIDE = 56,
  ID_FIRST_TAB = 60,
  ID_FIRST_PAGE_BUTTON = 70,
  ID_FIRST_ARROW = 110,
  ID_LAST_ARROW = 117,
  GALLERY_ID_COUNT = 118,
};

enum EntryState : int { ENTRY_NONE = 0, ENTRY_LOCKED = 1, ENTRY_PARTLY_SEEN = 2, ENTRY_SEEN = 3 };

struct GalleryRect {
  int x1 = -1;  // a button, tab or page button with x1 < 0 is not set
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  // Wherever the rectangle lies, as an item's does.
  bool covers(int x, int y) const { return x1 <= x && x < x2 && y1 <= y && y < y2; }
  // A button, tab or page button counts only once set.
  bool contains(int x, int y) const { return x1 >= 0 && covers(x, y); }
};

struct GalleryEntry {
  int state = ENTRY_NONE;
  std::string text;  // the item's value as written
  std::string caption;
  std::string thumbnail;
  int pictures = 0;
  int seen = 0;
};

struct GalleryPoint {
  bool set = false;
  int x = 0;
  int y = 0;
};

// A picture the gallery keeps: its soft image (owned) and graph.
struct GalleryPicture {
  int image = -1;
  int graph = -1;
};

// What a definition of "_view" gives; the words marked "kept" keep what the
// last definition that set them gave.
struct GalleryDefinition {
  int kind = 0;
  bool gra_flag = false;
  bool partial_states = false;  // a non-empty PLATE2 in this header
  int page_count = 0;           // SET
  std::string default_page_value;  // kept
  std::array<std::string, GALLERY_PAGES> page_values;
  std::array<GalleryRect, GALLERY_BUTTONS> buttons;  // ids 51-56
  std::array<GalleryRect, GALLERY_TABS> tabs;
  std::array<GalleryRect, GALLERY_PAGES> page_buttons;
  std::array<GalleryPoint, GALLERY_ITEMS> items;
  int caption_x = 0;  // kept
  int caption_y = 0;
  int thumb_width = 0;  // kept
  int thumb_height = 0;
  int music = 0;       // kept
  int loop = 0;        // kept
  int fade_type = 0;   // kept
  std::string plate;    // kept
  std::string plate2;   // kept
  std::string digits;   // kept, PER_NUM
  int per_x = 0;
  int per_y = 0;
  int per_total_x = -1;
  int per_total_y = -1;
  // The character viewer's lists: pairs of a shown name and a picture or
  // composite part.
  std::vector<std::array<std::string, 2>> backgrounds;
  std::vector<std::array<std::string, 2>> characters;
  std::array<std::vector<std::array<std::string, 2>>, GALLERY_PAGES> bodies;
  std::array<std::vector<std::array<std::string, 2>>, GALLERY_PAGES> faces;
  std::array<int, 4> sel_x{};
  std::array<int, 2> sel_y{};
};

struct GalleryViewer {
  int open = 0;  // 0 closed; 1-16 while the first picture grows
  int item = 0;
  int picture = 0;  // the field shown next
  int graph = -1;
  int width = 0;
  int height = 0;
  int slide = 0;  // 0 none, 1-4 the slide markers, 6 a still view
  int slide_state = 0;
  int slide_frame = 0;
  int still = 0;  // 0 none, 1 "□", 2 "◎"
  int centre_x = 0;
  int centre_y = 0;
  int zoom = 0;  // thousandths; 0 not set yet
  std::string shown;  // the picture the graph shows, for graph restoration
};

struct CharacterView {
  int background = 0;
  int character = 0;
  int body = 0;
  int face = 0;
  std::array<GalleryPicture, 10> pictures;
  std::array<GalleryPicture, 4> rows;  // character, body, face, background
};

struct GalleryState {
  GalleryDefinition def;
  std::array<std::array<GalleryEntry, GALLERY_ITEMS>, GALLERY_PAGES> entries;
  int total = 0;
  int total_seen = 0;
  int definition = 0;
  int page = 0;
  std::array<int, 10> remembered_pages{};
  int hovered = 0;
  std::array<int, GALLERY_ID_COUNT> fades{};
  int track = 0;
  int hidden = 0;
  int frame = 0;  // the gallery's own frame count, for the music room's pulse
  GalleryPicture caption;
  GalleryPicture base;
  GalleryPicture lit;
  GalleryPicture hover;
  GalleryPicture plate;
  GalleryPicture plate2;
  GalleryPicture digits;
  GalleryViewer viewer;
  CharacterView chara;
  // What a recollection returns to.
  std::string kept_script;
  int kept_pc = 0;
  int kept_block_depth = 0;
  CallStack kept_call_stack;
  std::array<std::string, CALL_STACK_LEVELS> kept_call_names;
  HistoryPage kept_history;
  std::vector<std::string> kept_page_lines;
};
extern GalleryState g_gallery;

void open_gallery(int n);
void close_gallery();
void build_gallery_page();
void gallery_hit_test();
int gallery_hit_test_at(int x, int y);
void gallery_input(int buttons);
void draw_gallery();
void draw_gallery_number(int value, int digits, int x, int y);
void rebuild_gallery_graphs();
void return_to_gallery();
void gallery_wheel();
void end_gallery_drag();

// The "_view" reader: true when ":VIEW_n" exists in the lines.
bool gallery_section_exists(const std::vector<std::string>& lines, int n);
// Reads the tab bar, the header of definition n and its page blocks into
// g_gallery (the lines are slot 1's).
void read_gallery_definition(const std::vector<std::string>& lines, int n);

// Shared with the viewers.
// A copy of the named picture (alpha kept) that the gallery may draw into;
// none when the name is empty or the picture missing.
void load_gallery_image(GalleryPicture& picture, const std::string& name);
void release_gallery_picture(GalleryPicture& picture);
// Remakes the graph of the picture's soft image.
void remake_gallery_graph(GalleryPicture& picture);

// The picture viewer.
void open_cg_viewer(int item);
void advance_cg_viewer();
void close_cg_viewer();
int load_gallery_picture(const std::string& name);
void draw_cg_viewer();

// The character viewer.
int update_character_view(int mode);
void open_character_viewer();
void close_character_viewer();
void rebuild_character_viewer();
int character_viewer_hit_test(int x, int y);
void click_character_arrow(int id);
void draw_character_viewer();
