/*
 * Gives each operation of the engine's unbuilt parts a body that does nothing and a neutral
 * result: false from the queries and click handlers, and the configured window height for the
 * message window. Two state words, the window fade and the panic picture, are defined here with
 * their member defaults. A reset registered with the state-reset list puts them back to those
 * defaults. Only the two choice starters change anything: each sets the game mode.
 */
#include "shell/placeholders.h"

#include "shell/config.h"
#include "shell/state.h"

void update_quick_button_hover() {}
void draw_click_wait_icon() {}
void draw_text_choice() {}
void draw_map_choice() {}
void draw_gallery() {}
void draw_credit_roll() {}
void draw_backlog() {}
void draw_config_screen() {}
void draw_save_load_screen() {}
// Reports the system menu as never open.
bool system_menu_open() { return false; }
void draw_system_menu() {}
void refresh_history_text_graph() {}
void compose_map_choice_image(int) {}
void compose_message_window_image(int) {}
void compose_choice_buttons_image(int) {}
// Taken from the configuration rather than from a built window, so the face picture is placed by
// the configured height.
int message_window_height() { return g_config.window_height; }

void build_window_menu(int) {}
void set_screen_mode(int) {}
void load_gallery_unlock_list() {}
void backlog_hold_repeat() {}
void tick_config_cooldown() {}
void tick_credit_roll() {}

WindowFade g_window_fade;
PanicPicture g_panic_picture;

namespace {
// Puts both words back to their member defaults: every fade field 0 and the panic picture's graph
// -1.
void reset_unbuilt_words() {
  g_window_fade = WindowFade{};
  g_panic_picture = PanicPicture{};
}
// The bool exists only so the registration runs during static initialisation, before any reset can
// be asked for.
const bool unbuilt_words_registered = register_state_reset(reset_unbuilt_words);
}  // namespace

void start_window_show(int) {}
void start_window_hide(int) {}
void set_window_style(int) {}
void run_quick_button_action(int) {}
// False: no quick button takes the click.
bool click_quick_button(int) { return false; }
void release_message_window_button() {}
// Until the choices land, opening one only enters its mode, so the script
// waits for a pick as it will then.
void start_text_choice() { g_words.GameMode = GAME_TEXT_CHOICE; }
// The name is ignored; only the mode changes.
void start_map_choice(const std::string&) { g_words.GameMode = GAME_MAP_CHOICE; }
void click_choice(int) {}
void update_choice_hover() {}
void end_text_choice() {}
void end_map_choice() {}

void rebuild_message_window_graphs() {}
void rebuild_page_glyph_graphs() {}
void rebuild_choice_graphs(int) {}
void rebuild_backlog_graphs() {}
void rebuild_config_graphs() {}
void rebuild_save_screen_graphs() {}
void rebuild_gallery_graphs() {}
void rebuild_credit_roll_graphs() {}

void add_credit_line(const std::string&) {}
void show_credit_picture(const std::string&) {}
void pause_credit_roll() {}
void start_credit_roll(int, int, int) {}
void end_credit_roll() {}
void credit_roll_input(int) {}
void return_to_gallery() {}
void open_gallery(int) {}
void close_gallery() {}
void gallery_input(int) {}
void end_gallery_drag() {}
void gallery_hit_test() {}
void gallery_wheel() {}
void mark_cg_seen(const std::string&) {}
void backlog_input(int) {}
void history_replay_input(int) {}
void close_backlog() {}
void leave_history_replay() {}
void enter_history_replay() {}
void open_backlog() {}
void end_backlog_drag() {}
void backlog_hit_test() {}
void backlog_wheel() {}
void history_replay_wheel() {}
void open_config_screen() {}
void config_input(int) {}
void close_config_screen(int) {}
void config_hit_test() {}
// False: the system menu does not take the input.
bool system_menu_input(int) { return false; }
void update_system_menu_hover() {}
void open_save_load_screen(int) {}
void save_load_input(int) {}
void close_save_load_screen() {}
void save_load_hit_test() {}
void update_window_menu_enable(int) {}
void apply_save_confirm_result() {}
