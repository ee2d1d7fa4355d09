// Operations of parts of the engine that have not been built yet. Each does
// nothing and gives the neutral result its callers expect. When a part lands,
// its operations move to their own files and leave this list; keeping them
// all here means none can be forgotten.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Presentation.
void update_quick_button_hover();
// Layers and screens the compositor draws by name, and their parts of the
// scene image (into a soft image of the game size).
void draw_click_wait_icon();
void draw_text_choice();
void draw_map_choice();
void draw_gallery();
void draw_credit_roll();
void draw_backlog();
void draw_config_screen();
void draw_save_load_screen();
bool system_menu_open();
void draw_system_menu();
void refresh_history_text_graph();
void compose_map_choice_image(int image);
void compose_message_window_image(int image);
void compose_choice_buttons_image(int image);
// The message window's height, which places the face picture.
int message_window_height();

// System screens.
void build_window_menu(int first_time);
void set_screen_mode(int mode);
void load_gallery_unlock_list();
void backlog_hold_repeat();
void tick_config_cooldown();
void tick_credit_roll();

// Words of the layers and the window that the interpreter and the input
// routing use until their parts land.
struct WindowFade {
  int value = 0;
  int step = 0;
  int frames_left = 0;
  int target = 0;
};
extern WindowFade g_window_fade;
struct PanicPicture {
  int graph = -1;
};
extern PanicPicture g_panic_picture;

// Text engine, glyphs, message window, choices.
void start_window_show(int ms);
void start_window_hide(int ms);
void set_window_style(int style);
void run_quick_button_action(int id);
bool click_quick_button(int buttons);
void release_message_window_button();
void start_text_choice();
void start_map_choice(const std::string& name);
void click_choice(int buttons);
void update_choice_hover();
void end_text_choice();
void end_map_choice();

// Layers and transitions.
// The message window's graphs (text, window, name plate and name text, the
// alternate window pictures, quick buttons, click-wait strip) and the page's
// glyphs, from their soft images.
void rebuild_message_window_graphs();
void rebuild_page_glyph_graphs();
// Every choice graph set to -1; with full = 1 those of the open text choice
// (game mode 2) or map choice (game mode 3) made from their soft images.
void rebuild_choice_graphs(int full);
void rebuild_backlog_graphs();
void rebuild_config_graphs();
void rebuild_save_screen_graphs();
void rebuild_gallery_graphs();
void rebuild_credit_roll_graphs();

// System screens.
void add_credit_line(const std::string& text);
void show_credit_picture(const std::string& name);
void pause_credit_roll();
void start_credit_roll(int x, int interval, int line_height);
void end_credit_roll();
void credit_roll_input(int buttons);
void return_to_gallery();
void open_gallery(int n);
void close_gallery();
void gallery_input(int buttons);
void end_gallery_drag();
void gallery_hit_test();
void gallery_wheel();
void mark_cg_seen(const std::string& name);
void backlog_input(int buttons);
void history_replay_input(int buttons);
void close_backlog();
void leave_history_replay();
void enter_history_replay();
void open_backlog();
void end_backlog_drag();
void backlog_hit_test();
void backlog_wheel();
void history_replay_wheel();
void open_config_screen();
void config_input(int buttons);
void close_config_screen(int cancel);
void config_hit_test();
bool system_menu_input(int buttons);
void update_system_menu_hover();
void open_save_load_screen(int save);
void save_load_input(int buttons);
void close_save_load_screen();
void save_load_hit_test();
void update_window_menu_enable(int flag);
// The save screen's action once its confirmation panel is accepted.
void apply_save_confirm_result();
