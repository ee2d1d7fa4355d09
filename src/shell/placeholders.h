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
// Layers and screens the compositor draws by name, and their parts of the
// scene image (into a soft image of the game size).
void draw_gallery();
void draw_save_load_screen();
bool system_menu_open();
void draw_system_menu();
void refresh_history_text_graph();

// System screens.
void build_window_menu(int first_time);
void load_gallery_unlock_list();
// Layers and transitions.
void rebuild_save_screen_graphs();
void rebuild_gallery_graphs();

// System screens.
void return_to_gallery();
void open_gallery(int n);
void close_gallery();
void gallery_input(int buttons);
void end_gallery_drag();
void gallery_hit_test();
void gallery_wheel();
void mark_cg_seen(const std::string& name);
bool system_menu_input(int buttons);
void update_system_menu_hover();
void open_save_load_screen(int save);
void save_load_input(int buttons);
void close_save_load_screen();
void save_load_hit_test();
void update_window_menu_enable(int flag);
// The save screen's action once its confirmation panel is accepted.
void apply_save_confirm_result();
