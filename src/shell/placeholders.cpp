#include "shell/placeholders.h"

void draw_gallery() {}
void draw_save_load_screen() {}
bool system_menu_open() { return false; }
void draw_system_menu() {}
void refresh_history_text_graph() {}

void build_window_menu(int) {}
void load_gallery_unlock_list() {}
void rebuild_save_screen_graphs() {}
void rebuild_gallery_graphs() {}

void return_to_gallery() {}
void open_gallery(int) {}
void close_gallery() {}
void gallery_input(int) {}
void end_gallery_drag() {}
void gallery_hit_test() {}
void gallery_wheel() {}
void mark_cg_seen(const std::string&) {}
bool system_menu_input(int) { return false; }
void update_system_menu_hover() {}
void open_save_load_screen(int) {}
void save_load_input(int) {}
void close_save_load_screen() {}
void save_load_hit_test() {}
void update_window_menu_enable(int) {}
void apply_save_confirm_result() {}
