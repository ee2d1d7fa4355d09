/*
 * Shows a modal panel that asks a question, shows a notice or takes a name; g_words.ConfirmKind
 * holds the open kind, and 0 means none. open_confirm_panel loads the pictures, renders the
 * message into a panel-sized text image, centres the panel, places its buttons and builds graphs.
 * After that, confirm_panel_hit_test sets the hover each frame, confirm_panel_input closes the
 * panel and then runs the yes action for its kind, and draw_confirm_panel draws it, polling the
 * key input for name entry or fading the saved notice until it closes itself. close_confirm_panel
 * frees every picture and the key input.
 */
#include "screens/confirm_panel.h"

#include <vector>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "kit/picture.h"
#include "kit/text_input.h"
#include "platform/sjis.h"
#include "present/background.h"
#include "present/quick_buttons.h"
#include "screens/credit_roll.h"
#include "present/sound.h"
#include "present/transitions.h"
#include "screens/gallery.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/operation_log.h"
#include "script/script_loader.h"
#include "present/text_engine.h"
#include "present/glyph_atlas.h"
#include "script/state_words.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/game_frame.h"
#include "shell/graphic_loader.h"
#include "shell/input_routing.h"
#include "shell/return_to_play.h"
#include "shell/state.h"
#include "screens/save_screen.h"
#include "screens/screen_pictures.h"
#include "screens/system_menus.h"

// opened counts the panels opened and is never reset by closing.
ConfirmPanel g_confirm_panel;

namespace {

void reset_confirm_panel() { g_confirm_panel = ConfirmPanel{}; }
const bool confirm_panel_registered = register_state_reset(reset_confirm_panel);

// Each pointed picture directly follows its plain one, so draw_button adds 1 for the pointed look.
enum ButtonPicture : int { OK = 0, OK_POINTED = 1, YES = 2, YES_POINTED = 3, NO = 4, NO_POINTED = 5 };
constexpr const char* kButtonNames[6] = {"sys_panel_o1", "sys_panel_o2", "sys_panel_y1",
                                         "sys_panel_y2", "sys_panel_n1", "sys_panel_n2"};
// Stand-ins for pictures the game lacks.
constexpr int kMissingPanelWidth = 400;
constexpr int kMissingPanelHeight = 160;
constexpr int kMissingButtonWidth = 100;
constexpr int kMissingButtonHeight = 40;
// Limits the key input to 12 bytes; the read buffer has one more byte for the terminator.
constexpr int kNameBytes = 12;
constexpr int kNoticeFrames = 32;
constexpr int kSystemSoundOpen = 5;
constexpr int kFadeToTitle = 133;

enum Hover : int { HOVER_NONE = 0, HOVER_LEFT = 1, HOVER_RIGHT = 2 };

// A flat grey opaque picture, used when a panel picture cannot be loaded.
int grey_image(int width, int height) {
  const int image = kit::MakeARGB8ColorSoftImage(width, height);
  kit::FillSoftImage(image, 128, 128, 128, 255);
  return image;
}

// The named picture, or a grey stand-in of that size with a content error.
int load_panel_picture(const char* name, int width, int height) {
  const int image = graphic_exists(name) ? load_graphic(name) : -1;
  if (image != -1) return image;
  report_script_problem("パネルの画像がない: ", name);
  return grey_image(width, height);
}

// Zeroes both sizes when the size query fails.
void image_size(int image, int& width, int& height) {
  if (kit::GetSoftImageSize(image, &width, &height) != 0) width = height = 0;
}

void load_panel_pictures(ConfirmPanel& panel) {
  // The backdrop is optional and reports nothing when it is absent.
  if (graphic_exists("sys_panel_back")) panel.backdrop_image = load_graphic("sys_panel_back");
  panel.panel_image = load_panel_picture("sys_panel", kMissingPanelWidth, kMissingPanelHeight);
  image_size(panel.panel_image, panel.panel_width, panel.panel_height);
  for (int i = 0; i < 6; ++i)
    panel.button_images[i] = load_panel_picture(kButtonNames[i], kMissingButtonWidth, kMissingButtonHeight);
  // Every button shares the yes picture's size for placement and hit tests.
  image_size(panel.button_images[YES], panel.button_width, panel.button_height);
}

// Splits at line-feed bytes (never the second byte of a Shift-JIS character:
// those are 0x40 or above).
std::vector<std::string> message_lines(const std::string& text) {
  // Starts with one line, so empty text gives one empty line and a trailing newline gives an empty
  // last line.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

void draw_message(ConfirmPanel& panel, const std::string& text) {
  panel.text_image = kit::MakeARGB8ColorSoftImage(panel.panel_width, panel.panel_height);
  const std::vector<std::string> lines = message_lines(text);
  // The lines centre on panel_text_y when it is set, otherwise on a quarter of the panel's height.
  const int centre = g_config.panel_text_y != 0 ? g_config.panel_text_y : panel.panel_height / 4;
  const int count = static_cast<int>(lines.size());
  const int pitch = g_config.text_pitch_x;
  for (int i = 0; i < count; ++i) {
    // Each byte takes half a pitch (a double-byte character takes one), and the line is centred
    // across the panel.
    const int x = (panel.panel_width - static_cast<int>(lines[i].size()) * pitch / 2) / 2;
    // The lines are 32 apart around the centre: three lines sit at centre - 32, centre and centre
    // + 32.
    const int y = centre + 32 * i - 16 * (count - 1);
    RUN_OPERATION(draw_text_line, lines[i], x, y, panel.text_image, pitch);
  }
}

void place_panel(ConfirmPanel& panel) {
  // For example, in an 800 × 600 game a 400 × 160 panel lands at 200, 220. With 100 × 40 buttons,
  // bottom is 324 and the left button's x is 250 plus panel_yes_x.
  panel.panel_x = (g_system.game_width - panel.panel_width) / 2;
  panel.panel_y = (g_system.game_height - panel.panel_height) / 2;
  const int bottom = panel.panel_y + panel.panel_height - panel.button_height - 16;
  panel.left_x = panel.panel_x + panel.panel_width / 4 + g_config.panel_yes_x - panel.button_width / 2;
  panel.left_y = bottom + g_config.panel_yes_y;
  panel.right_x = panel.panel_x + panel.panel_width * 3 / 4 + g_config.panel_no_x - panel.button_width / 2;
  panel.right_y = bottom + g_config.panel_no_y;
}

void start_name_input() {
  ConfirmPanel& panel = g_confirm_panel;
  panel.name_input = kit::MakeKeyInput(kNameBytes, 1, 0, 0, 0);
  kit::SetActiveKeyInput(panel.name_input);
}

// Steps two bytes per lead byte and stops at the first byte that is not a lead byte. A trailing
// lone lead byte overshoots the size, so the result is false.
bool only_double_byte(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size() && platform::is_sjis_lead_byte(static_cast<unsigned char>(text[pos]))) pos += 2;
  return pos == text.size();
}

void keep_name(const std::string& name) {
  g_strings.names[0] = name;
  store_player_name();
  close_confirm_panel();
}

// Enter, or OK: a name of double-byte characters only is kept (empty gives
// the default); any other starts the input again, empty.
void check_name() {
  char typed[kNameBytes + 1] = {};
  kit::GetKeyInputString(typed, g_confirm_panel.name_input);
  // An empty entry takes the default name, which is then checked like a typed one.
  const std::string name = typed[0] == '\0' ? g_strings.default_names[0] : std::string(typed);
  if (!only_double_byte(name)) {
    kit::InitKeyInput();
    return;
  }
  keep_name(name);
}

int notice_alpha(int frame) {
  // The frames run 1 to 7 at 32 to 224, 8 to 23 at 255, and 24 to 31 at 255 down to 31; from 32
  // the alpha is 0, which closes the notice.
  if (frame < 8) return 32 * frame;
  if (frame < 24) return 255;
  if (frame < kNoticeFrames) return 1023 - 32 * frame;
  return 0;
}

void draw_at(int x, int y, int graph) { kit::DrawGraph(x + g_system.draw_offset_x, y + g_system.draw_offset_y, graph, 1); }

void draw_button(int x, int y, int picture, bool pointed) {
  draw_at(x, y, g_confirm_panel.button_graphs[picture + (pointed ? 1 : 0)]);
}

void poll_name_input() {
  ConfirmPanel& panel = g_confirm_panel;
  // Result -1 replaces the input with a new one, 0 draws the text being typed and the input mode,
  // 1 checks the name, and 2 keeps the default name.
  switch (kit::CheckKeyInput(panel.name_input)) {
    case -1:
      kit::DeleteKeyInput(panel.name_input);
      start_name_input();
      break;
    case 0:
      kit::DrawKeyInputString(panel.panel_x + 80 + g_system.draw_offset_x,
                              panel.panel_y + panel.panel_height * 3 / 4 - 20 + g_system.draw_offset_y,
                              panel.name_input);
      kit::DrawKeyInputModeString(panel.panel_x + 30 + g_system.draw_offset_x,
                                  panel.panel_y + panel.panel_height - 30 + g_system.draw_offset_y);
      break;
    case 1: check_name(); break;
    case 2: keep_name(g_strings.default_names[0]); break;
    default: break;
  }
}

void draw_buttons() {
  const ConfirmPanel& panel = g_confirm_panel;
  const int kind = g_words.ConfirmKind;
  // Name entry and the cannot-save notice show one OK button, at the right button's place.
  if (kind == CONFIRM_KIND_NAME_ENTRY || kind == CONFIRM_KIND_CANNOT_SAVE) {
    draw_button(panel.right_x, panel.right_y, OK, panel.hover == HOVER_RIGHT);
    return;
  }
  draw_button(panel.left_x, panel.left_y, YES, panel.hover == HOVER_LEFT);
  draw_button(panel.right_x, panel.right_y, NO, panel.hover == HOVER_RIGHT);
}

// The saved notice fades in over 8 frames, stands for 16 and fades out
// over 8, then closes itself.
void draw_notice() {
  ConfirmPanel& panel = g_confirm_panel;
  // Counts up before reading, so the first drawn frame is 1.
  const int alpha = notice_alpha(++panel.notice_frames);
  if (alpha == 0) {
    close_confirm_panel();
    return;
  }
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, alpha);
  draw_at(panel.panel_x, panel.panel_y, panel.panel_graph);
  draw_at(panel.panel_x, panel.panel_y, panel.text_graph);
  // The blend is left as no-blend with full alpha after the fade.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_NOBLEND, 255);
}

bool inside(int x, int y, int width, int height) {
  const int mx = g_system.mouse_x;
  const int my = g_system.mouse_y;
  return mx >= x && mx < x + width && my >= y && my < y + height;
}

void return_to_title() {
  // Order matters: the scene and credit roll are released, script mode returns, play state is
  // cleared, then the title background fades in and is waited on before jumping to the title
  // label.
  note_scene_replaced();
  release_credit_roll();
  RUN_OPERATION(return_to_script_mode);
  GameState()[PLAY_STATE] = PLAY_NONE;
  RUN_OPERATION(load_background, "S000", kFadeToTitle);
  RUN_OPERATION(wait_transition);
  RUN_OPERATION(jump_to_script_label, "stitle", 0);
}

// What the left (yes) button does for the panel that was open.
void accept(int kind, int panel) {
  // Name entry and the saved notice take no action here.
  switch (kind) {
    case CONFIRM_KIND_QUIT:
      RUN_OPERATION(return_to_script_mode);
      // Only raises the flag; the game loop reads QuitFlag.
      g_words.QuitFlag = 1;
      break;
    case CONFIRM_KIND_TITLE: return_to_title(); break;
    case CONFIRM_KIND_END_RECOLLECTION:
      RUN_OPERATION(return_to_gallery);  // which returns to play keeping the music
      break;
    case CONFIRM_KIND_OVERWRITE_SAVE:
    case CONFIRM_KIND_DELETE:
    case CONFIRM_KIND_LOAD:
    case CONFIRM_KIND_OVERWRITE_COPY:
    // The panel's open count tells the save screen which panel answered.
    case CONFIRM_KIND_CANNOT_SAVE: RUN_OPERATION(apply_save_confirm_result, panel); break;
    default: break;
  }
}

}  // namespace

void open_confirm_panel(const std::string& text, int kind) {
  // An open panel is closed first, so its pictures and key input are freed before new ones load.
  if (g_words.ConfirmKind != 0) close_confirm_panel();
  RUN_OPERATION(play_system_se, kSystemSoundOpen);
  RUN_OPERATION(show_page_at_once);
  set_skip_flag(0);
  ConfirmPanel& panel = g_confirm_panel;
  panel.opened += 1;
  // Pictures load first because draw_message needs the panel size and place_panel needs the button
  // size; graphs are built only once the text image exists.
  load_panel_pictures(panel);
  draw_message(panel, text);
  place_panel(panel);
  rebuild_confirm_panel_graphs();
  // The kind is set after the panel is ready, because drawing and input test ConfirmKind.
  g_words.ConfirmKind = kind;
  panel.hover = HOVER_NONE;
  panel.notice_frames = 0;
  if (kind == CONFIRM_KIND_NAME_ENTRY) start_name_input();
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_NONE);
}

void rebuild_confirm_panel_graphs() {
  ConfirmPanel& panel = g_confirm_panel;
  remake_screen_graph(panel.backdrop_image, panel.backdrop_graph);
  remake_screen_graph(panel.panel_image, panel.panel_graph);
  remake_screen_graph(panel.text_image, panel.text_graph);
  for (int i = 0; i < 6; ++i) remake_screen_graph(panel.button_images[i], panel.button_graphs[i]);
}

void draw_confirm_panel() {
  const ConfirmPanel& panel = g_confirm_panel;
  // The notice draws the panel and text at a fade, with no backdrop and no buttons.
  if (g_words.ConfirmKind == CONFIRM_KIND_SAVED_NOTICE) return draw_notice();
  // Opaque whatever blend the screen under the panel left set.
  kit::SetDrawBlendMode(kit::DX_BLENDMODE_ALPHA, 255);
  if (panel.backdrop_graph != -1) draw_at(0, 0, panel.backdrop_graph);
  draw_at(panel.panel_x, panel.panel_y, panel.panel_graph);
  draw_at(panel.panel_x, panel.panel_y, panel.text_graph);
  draw_buttons();
  if (g_words.ConfirmKind == CONFIRM_KIND_NAME_ENTRY) poll_name_input();
}

void confirm_panel_hit_test() {
  ConfirmPanel& panel = g_confirm_panel;
  // The left button is tested first; any panel kind records hover over either place.
  if (inside(panel.left_x, panel.left_y, panel.button_width, panel.button_height)) {
    panel.hover = HOVER_LEFT;
  } else if (inside(panel.right_x, panel.right_y, panel.button_width, panel.button_height)) {
    panel.hover = HOVER_RIGHT;
  } else {
    panel.hover = HOVER_NONE;
  }
}

void confirm_panel_input(int buttons) {
  const int kind = g_words.ConfirmKind;
  const int hover = g_confirm_panel.hover;
  // The open count is read before close_confirm_panel, and accept receives it.
  const int panel = g_confirm_panel.opened;
  // The right mouse button closes any panel, name entry included, without running its action.
  if (buttons & kit::MOUSE_INPUT_RIGHT) return close_confirm_panel();
  if (hover == HOVER_NONE) return;
  if (kind == CONFIRM_KIND_NAME_ENTRY) {
    // In name entry only the OK button, at the right place, acts; the panel stays open until
    // check_name keeps a name.
    if (hover == HOVER_RIGHT) check_name();
    return;
  }
  // The panel closes before its action, so an action that opens another
  // panel (the saved notice) keeps it open.
  close_confirm_panel();
  if (hover == HOVER_LEFT) accept(kind, panel);
}

void close_confirm_panel() {
  ConfirmPanel& panel = g_confirm_panel;
  free_screen_picture(panel.backdrop_image, panel.backdrop_graph);
  free_screen_picture(panel.panel_image, panel.panel_graph);
  free_screen_picture(panel.text_image, panel.text_graph);
  for (int i = 0; i < 6; ++i) free_screen_picture(panel.button_images[i], panel.button_graphs[i]);
  // -1 marks no key input, so a second close does not delete twice.
  if (panel.name_input != -1) kit::DeleteKeyInput(panel.name_input);
  panel.name_input = -1;
  g_words.ConfirmKind = 0;
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_NONE);
  // The pointer moved over the panel, where only the panel saw it.
  rework_hover_from_pointer();
}
