#include "shell/placeholders.h"

#include "kit/frame.h"
#include "shell/state.h"

int load_settings() { return 0; }
void start_up_engine() {
  if (kit::DxLib_Init() == -1) {
    g_words.QuitFlag = 1;
    return;
  }
  g_words.GameMode = GAME_PLAY;
}

bool poll_input() { return false; }

int script_step(int) { return 1; }
int load_script(const std::string&, int) { return 0; }
void reset_game_variables() {}

int mount_archives() { return 0; }

void compose_frame() {}
void restore_graphics(int) {}
void restore_graphics_callback() {}
void text_display_step() {}
void end_text_page() {}
void update_quick_button_hover() {}
void load_window_graphics() {}
void build_font_atlas() {}
void build_small_font_atlas() {}
void load_picture_cached_flush() {}
void expand_sprite_set(const std::vector<std::string>&, int) {}

void init_sound() {}
void sound_frame_update() {}
bool is_voice_playing() { return false; }
bool is_se_playing() { return false; }

void build_window_menu(int) {}
void set_screen_mode(int) {}
void query_refresh_rate() {}
int write_save(int) { return 0; }
int load_save(int) { return 0; }
void load_system_messages() {}
void show_notice(const std::string&) {}
void load_gallery_unlock_list() {}
void init_title_module() {}
void backlog_hold_repeat() {}
void tick_config_cooldown() {}
void hold_dictionary_scroll() {}
void tick_cs_screen() {}
void tick_credit_roll() {}
