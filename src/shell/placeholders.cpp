#include "shell/placeholders.h"

#include "platform/sjis.h"

void draw_cs_screen() {}
void draw_title_module_overlay() {}
void draw_gallery() {}
void draw_credit_roll() {}
void draw_backlog() {}
void draw_config_screen() {}
void draw_save_load_screen() {}
void draw_dictionary() {}
bool system_menu_open() { return false; }
void draw_system_menu() {}
void refresh_history_text_graph() {}
void compose_cs_screen_image(int) {}
std::string normalise_picture_name(const std::string& name) { return platform::sjis_upper(name); }

void build_window_menu(int) {}
void set_screen_mode(int) {}
void load_gallery_unlock_list() {}
void init_title_module() {}
void backlog_hold_repeat() {}
void tick_config_cooldown() {}
void hold_dictionary_scroll() {}
void tick_cs_screen() {}
void tick_credit_roll() {}

void rebuild_character_graphs(int) {}
void rebuild_overlay_and_face_graphs(int) {}
void restore_title_module_state() {}
void rebuild_backlog_graphs() {}
void rebuild_config_graphs() {}
void rebuild_save_screen_graphs() {}
void restore_dictionary_graphics() {}
void restore_cs_graphics() {}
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
void start_cs_screen(const std::string&) {}
void click_cs_screen(int) {}
void end_cs_screen() {}
void release_cs_screen_button() {}
void hover_cs_screen() {}
void wheel_cs_screen() {}
void open_dictionary_at(int) {}
void open_dictionary() {}
void click_dictionary(int) {}
void close_dictionary() {}
void end_dictionary_drag() {}
void hover_dictionary() {}
void wheel_dictionary() {}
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
bool system_menu_input(int) { return false; }
void update_system_menu_hover() {}
void open_save_load_screen(int) {}
void save_load_input(int) {}
void close_save_load_screen() {}
void save_load_hit_test() {}
void update_window_menu_enable(int) {}
void apply_save_confirm_result() {}
