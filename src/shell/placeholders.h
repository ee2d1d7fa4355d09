// Operations of parts of the engine that have not been built yet. Each does
// nothing and gives the neutral result its callers expect. When a part lands,
// its operations move to their own files and leave this list; keeping them
// all here means none can be forgotten.
#pragma once

#include <string>
#include <vector>

// Settings and start-up.
int load_settings();  // 0 loaded, 1 no configuration file
void start_up_engine();

// Input routing.
bool poll_input();

// Script.
int script_step(int slot);
int load_script(const std::string& name, int slot);  // 0 success, 1 failed
void reset_game_variables();

// Archives.
int mount_archives();  // 0 success, 1 failed

// Presentation.
void compose_frame();
void restore_graphics(int full);
void restore_graphics_callback();
void text_display_step();
void end_text_page();
void update_quick_button_hover();
void load_window_graphics();
void build_font_atlas();
void build_small_font_atlas();
void load_picture_cached_flush();
void expand_sprite_set(const std::vector<std::string>& lines, int kind);

// Sound.
void init_sound();
void sound_frame_update();
bool is_voice_playing();
bool is_se_playing();

// System screens.
void build_window_menu(int first_time);
void set_screen_mode(int mode);
void query_refresh_rate();
int write_save(int slot);
int load_save(int slot);
void load_system_messages();
void show_notice(const std::string& cp932_text);
void load_gallery_unlock_list();
void init_title_module();
void backlog_hold_repeat();
void tick_config_cooldown();
void hold_dictionary_scroll();
void tick_cs_screen();
void tick_credit_roll();
