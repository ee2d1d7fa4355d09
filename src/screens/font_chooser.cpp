/*
 * Shows a panel that lists the installed fonts in pages of up to 48 and offers buttons for bold
 * glyphs, glyph size, applying and paging; all its state sits in g_font_panel. open_font_panel
 * saves the bold and size settings, sizes and centres the panel from the font count, finds the
 * current font in the list, renders into a soft image and only then marks the panel open.
 * font_panel_hit_test turns the mouse position into a hover code and re-renders only when that
 * code changes. font_panel_input then acts on the stored hover code: it records a font choice,
 * changes a setting, turns a page, applies or cancels. Nothing reaches g_strings.font_name until
 * Apply.
 */
#include "screens/font_chooser.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/state_reset.h"
#include "kit/picture.h"
#include "present/glyph_atlas.h"
#include "present/small_text.h"
#include "present/soft_image_helpers.h"
#include "screens/screen_pictures.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "shell/state.h"

FontPanel g_font_panel;

namespace {

void reset_font_panel() { g_font_panel = FontPanel{}; }
// The bool exists only so that reset_font_panel is handed to register_state_reset during static
// initialisation.
const bool font_panel_registered = register_state_reset(reset_font_panel);

constexpr int ROWS_PER_COLUMN = 16;
constexpr int MAX_COLUMNS = 3;
constexpr int COLUMN_WIDTH = 200;
constexpr int ROW_HEIGHT = 20;
constexpr int STRIP_HEIGHT = 32;
constexpr int ENTRY_WIDTH = 180;
constexpr int LABEL_WIDTH = 50;
constexpr int LABEL_Y = 4;
constexpr int SIZE_STEP = 2;

constexpr uint32_t YELLOW = 0xFFFFFF00;
constexpr uint32_t GREEN = 0xFF00FF00;
constexpr uint32_t LIGHT_GREY = 0xFFD0D0D0;
constexpr uint32_t WHITE = 0xFFFFFFFF;
constexpr uint32_t BACKGROUND = 0xF4404040;

enum Button : int {
  BUTTON_BOLD = 100,
  BUTTON_NORMAL = 101,
  BUTTON_LARGE = 102,
  BUTTON_SMALL = 103,
  BUTTON_APPLY = 104,
  BUTTON_PREVIOUS = 105,
  BUTTON_NEXT = 106,
};

// The top strip: label, x, and where its hover area ends.
struct Label {
  int id;
  const char* text;  // CP932
  int x;
  int hover_end;
};

// strip_hover takes the first label whose hover_end lies past x, so the entries must stay in
// ascending order of hover_end. For example, x 100 passes 54 and 84 and stops at 114, which gives
// BUTTON_LARGE, and x 202 gives BUTTON_PREVIOUS.
const Label kLabels[] = {
    {BUTTON_BOLD, "\x91\xBE\x8E\x9A", 4, 54},  // 太字
    {BUTTON_NORMAL, "\x95\x81", 54, 84},        // 普
    {BUTTON_LARGE, "\x91\xE5", 84, 114},        // 大
    {BUTTON_SMALL, "\x8F\xAC", 114, 154},       // 小
    {BUTTON_APPLY, "\x93\x4B\x97\x70", 154, 200},  // 適用
    {BUTTON_PREVIOUS, "\x81\xA9", 204, 244},    // ←
    {BUTTON_NEXT, "\x81\xA8", 244, 284},        // →
};

const std::vector<std::string>& fonts() { return g_startup.InstalledFonts; }

bool label_is_set(int id) {
  switch (id) {
    case BUTTON_BOLD: return SettingsBlock()[BOLD_GLYPHS] != 0;
    case BUTTON_NORMAL: return SettingsBlock()[GLYPH_SIZE_CHOICE] == GLYPH_SIZE_NORMAL;
    case BUTTON_LARGE: return SettingsBlock()[GLYPH_SIZE_CHOICE] == GLYPH_SIZE_LARGE;
    case BUTTON_SMALL: return SettingsBlock()[GLYPH_SIZE_CHOICE] == GLYPH_SIZE_SMALL;
    default: return false;
  }
}

// place is the 0-based slot on the page, and a hover code of place + 1 names it; chosen_font
// counts the whole list from 1, so index + 1 is compared.
uint32_t entry_colour(int place, int index) {
  if (g_font_panel.hover == place + 1) return YELLOW;
  return index + 1 == g_font_panel.chosen_font ? GREEN : LIGHT_GREY;
}

// Slots fill each column from top to bottom. For example, slot 17 goes to column 17 / 16 = 1 and
// row 17 % 16 = 1, so it is drawn at x 208, y 52.
void draw_entries() {
  const FontPanel& panel = g_font_panel;
  for (int place = 0; place < FONTS_PER_PAGE; ++place) {
    const int index = panel.page * FONTS_PER_PAGE + place;
    if (index >= panel.font_count) break;
    const int x = place / ROWS_PER_COLUMN * COLUMN_WIDTH + 8;
    const int y = place % ROWS_PER_COLUMN * ROW_HEIGHT + STRIP_HEIGHT;
    draw_small_text(fonts()[index], x, y, ENTRY_WIDTH, entry_colour(place, index), panel.image);
  }
}

void draw_labels() {
  const FontPanel& panel = g_font_panel;
  for (const Label& label : kLabels) {
    // The paging arrows are left undrawn when everything fits on one page.
    if (label.id >= BUTTON_PREVIOUS && panel.page_count <= 1) continue;
    const uint32_t colour = panel.hover == label.id ? YELLOW : (label_is_set(label.id) ? GREEN : LIGHT_GREY);
    draw_small_text(label.text, label.x, LABEL_Y, LABEL_WIDTH, colour, panel.image);
  }
}

int strip_hover(int x) {
  for (const Label& label : kLabels) {
    if (x < label.hover_end) return label.id;
  }
  return 0;
}

int panel_width() { return g_font_panel.columns * COLUMN_WIDTH; }
int panel_height() { return g_font_panel.rows * ROW_HEIGHT + STRIP_HEIGHT; }

// The new size is derived from the base g_config.font_size and not from the current text size, so
// clicking Large twice still gives base + 2.
void choose_size(int choice, int size_change) {
  SettingsBlock()[GLYPH_SIZE_CHOICE] = choice;
  g_config.text_font_size = clamp_text_font_size(g_config.font_size + size_change);
}

// When no listed font is chosen, the name stays as it was, but the atlas is rebuilt and the panel
// closes all the same.
void apply_font() {
  FontPanel& panel = g_font_panel;
  if (panel.chosen_font >= 1 && panel.chosen_font <= static_cast<int>(fonts().size())) {
    g_strings.font_name = fonts()[panel.chosen_font - 1];
  }
  build_font_atlas();
  close_font_panel();
}

// Adding page_count keeps the sum non-negative. For example, page 0 stepping -1 with 3 pages gives
// (0 - 1 + 3) % 3 = 2. open_font_panel guarantees that page_count is at least 1.
void turn_page(int step) {
  FontPanel& panel = g_font_panel;
  panel.page = (panel.page + step + panel.page_count) % panel.page_count;
}

}  // namespace

void open_font_panel() {
  FontPanel& panel = g_font_panel;
  // Closing first frees any picture left from an earlier opening.
  close_font_panel();
  panel.saved_bold = SettingsBlock()[BOLD_GLYPHS];
  panel.saved_size = SettingsBlock()[GLYPH_SIZE_CHOICE];
  const int count = static_cast<int>(fonts().size());
  panel.font_count = count;
  panel.rows = std::min(count, ROWS_PER_COLUMN);
  // For example, 20 fonts give rows 16 and columns min(20 / 16 + 1, 3) = 2, and 100 fonts give 3
  // columns and (100 + 47) / 48 = 3 pages. With 0 fonts the panel has 0 rows, 1 column and 1 page.
  panel.columns = count <= ROWS_PER_COLUMN ? 1 : std::min(count / ROWS_PER_COLUMN + 1, MAX_COLUMNS);
  panel.page_count = std::max(1, (count + FONTS_PER_PAGE - 1) / FONTS_PER_PAGE);
  panel.page = 0;
  panel.image = kit::MakeARGB8ColorSoftImage(panel_width(), panel_height());
  panel.x = (g_system.game_width - panel_width() - 16) / 2;
  panel.y = (g_system.game_height - panel_height()) / 2;
  const auto listed = std::find(fonts().begin(), fonts().end(), g_strings.font_name);
  // chosen_font is 1 + the position of the font in use, or 0 when that font is not among the
  // installed ones.
  panel.chosen_font = listed == fonts().end() ? 0 : static_cast<int>(listed - fonts().begin()) + 1;
  panel.hover = 0;
  render_font_panel();
  panel.open = 1;
}

void render_font_panel() {
  FontPanel& panel = g_font_panel;
  // Returns early when open_font_panel has not yet made the image or close_font_panel has dropped
  // it.
  if (panel.image == -1) return;
  fill_soft_image_rect(panel.image, 0, 0, panel_width(), panel_height(), BACKGROUND);
  draw_soft_image_frame(panel.image, 0, 0, panel_width(), panel_height(), WHITE);
  draw_entries();
  draw_labels();
  remake_screen_graph(panel.image, panel.graph);
}

void font_panel_hit_test() {
  FontPanel& panel = g_font_panel;
  const int x = g_system.mouse_x - panel.x, y = g_system.mouse_y - panel.y;
  int hover = 0;
  if (x >= 0 && y >= 0 && x < panel_width() && y < panel_height()) {
    if (y < STRIP_HEIGHT) {
      hover = strip_hover(x);
    } else {
      // Rows count down the column and columns add 16 each. For example, x 250, y 92 gives (92 -
      // 32) / 20 = 3, plus 1 * 16, plus 1, which is hover 20. A slot past the last font on this
      // page clears the hover.
      hover = (y - STRIP_HEIGHT) / ROW_HEIGHT + x / COLUMN_WIDTH * ROWS_PER_COLUMN + 1;
      if (panel.page * FONTS_PER_PAGE + hover > panel.font_count) hover = 0;
    }
  }
  if (hover == panel.hover) return;
  panel.hover = hover;
  render_font_panel();
}

void font_panel_input(int buttons) {
  FontPanel& panel = g_font_panel;
  // A right click, or a left click outside every part, cancels: the bold and size settings go back
  // to what they were when the panel opened.
  if ((buttons & 2) || ((buttons & 1) && panel.hover == 0)) {
    SettingsBlock()[BOLD_GLYPHS] = panel.saved_bold;
    SettingsBlock()[GLYPH_SIZE_CHOICE] = panel.saved_size;
    close_font_panel();
    return;
  }
  if (!(buttons & 1)) return;
  if (panel.hover >= 1 && panel.hover <= FONTS_PER_PAGE) {
    // Only records the choice; apply_font reads it later.
    panel.chosen_font = panel.page * FONTS_PER_PAGE + panel.hover;
    return;
  }
  switch (panel.hover) {
    // Flips the setting between 0 and 1.
    case BUTTON_BOLD: SettingsBlock()[BOLD_GLYPHS] = 1 - SettingsBlock()[BOLD_GLYPHS]; break;
    case BUTTON_NORMAL: choose_size(GLYPH_SIZE_NORMAL, 0); break;
    case BUTTON_LARGE: choose_size(GLYPH_SIZE_LARGE, SIZE_STEP); break;
    case BUTTON_SMALL: choose_size(GLYPH_SIZE_SMALL, -SIZE_STEP); break;
    // apply_font closes the panel, so the re-render at the end is skipped.
    case BUTTON_APPLY: apply_font(); return;
    case BUTTON_PREVIOUS: turn_page(-1); break;
    case BUTTON_NEXT: turn_page(1); break;
    default: return;
  }
  render_font_panel();
}

void close_font_panel() {
  FontPanel& panel = g_font_panel;
  free_screen_picture(panel.image, panel.graph);
  panel.open = 0;
}
