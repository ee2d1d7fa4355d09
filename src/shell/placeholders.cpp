#include "shell/placeholders.h"

#include "platform/sjis.h"
#include "shell/state.h"

void restore_graphics(int) {}
void restore_graphics_callback() {}
void update_quick_button_hover() {}
void draw_overlay_picture() {}
void draw_sprites_in_state(int) {}
void draw_characters() {}
void draw_click_wait_icon() {}
void draw_text_choice() {}
void draw_map_choice() {}
void draw_cs_screen() {}
void draw_gallery() {}
void draw_credit_roll() {}
void draw_backlog() {}
void draw_config_screen() {}
void draw_save_load_screen() {}
void draw_dictionary() {}
void draw_confirm_panel() {}
bool system_menu_open() { return false; }
void draw_system_menu() {}
void draw_transition_frame() {}
void refresh_history_text_graph() {}
void compose_map_choice_image(int) {}
void compose_cs_screen_image(int) {}
void compose_overlay_image(int) {}
void compose_sprites_in_state(int, int) {}
void compose_characters_image(int) {}
void compose_message_window_image(int) {}
void compose_face_image(int) {}
void compose_choice_buttons_image(int) {}
std::string normalise_picture_name(const std::string& name) { return platform::sjis_upper(name); }
void flush_character_picture_cache() {}
void flush_character_part_cache() {}
int kit::GetMovieStateToGraph(int) { return 0; }

void init_sound() {}
void sound_frame_update() {}
bool is_voice_playing() { return false; }
bool is_se_playing() { return false; }
void open_wady_stream(const std::string&, uint32_t) {}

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

WindowFade g_window_fade;
TransitionState g_transition;
CharacterLayer g_characters;
std::array<SpriteSlot, 32> g_sprites;
PanicPicture g_panic_picture;

namespace {
void reset_unbuilt_words() {
  g_window_fade = WindowFade{};
  g_transition = TransitionState{};
  g_characters = CharacterLayer{};
  g_sprites = {};
  g_panic_picture = PanicPicture{};
}
const bool unbuilt_words_registered = register_state_reset(reset_unbuilt_words);
}  // namespace

void start_window_show(int) {}
void start_window_hide(int) {}
void set_window_style(int) {}
void run_quick_button_action(int) {}
bool click_quick_button(int) { return false; }
void release_message_window_button() {}
// Until the choices land, opening one only enters its mode, so the script
// waits for a pick as it will then.
void start_text_choice() { g_words.GameMode = GAME_TEXT_CHOICE; }
void start_map_choice(const std::string&) { g_words.GameMode = GAME_MAP_CHOICE; }
void click_choice(int) {}
void update_choice_hover() {}
void end_text_choice() {}
void end_map_choice() {}

void clear_characters(int) {}
void set_characters(int) {}
void move_character(int, int, int, int, int) {}
void set_character_position(int, int, int) {}
void show_character(int, const std::string&, int, int) {}
void hide_character(int) {}
void show_sprite(int, const std::string&, int, int) {}
void hide_sprite(int) {}
void move_sprite(int, int, int, int, int) {}
void load_overlay_picture(const std::string&, int) {}
void load_face(const std::string&, int) {}
void scroll_picture(const std::string&, int, int) {}
void start_transition(int) {}
void load_rule_transition(int, const std::string&) {}
void generate_rule_mask(int) {}

void play_voice(const std::string&) {}
void play_se(const std::string&) {}
void play_loop_se(const std::string&, int) {}
void stop_loop_se(int) {}
void fade_out_se() {}
void start_bgm_fade_out(int) {}
void play_bgm(int) {}
void stop_voice() {}
void stop_se() {}
void play_pooled_sound(const std::string&) {}
void fade_out_loop_se(int, int) {}
void fade_in_loop_se(const std::string&, int, int) {}
void crossfade_loop_se(const std::string&, int) {}
void update_sound_volumes() {}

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
void open_confirm_panel(const std::string&, int) {}
void confirm_panel_input(int) {}
void confirm_panel_hit_test() {}
void open_save_load_screen(int) {}
void save_load_input(int) {}
void close_save_load_screen() {}
void save_load_hit_test() {}
void update_window_menu_enable(int) {}

namespace kit {
int SetMovieVolumeToGraph(int, int) { return -1; }
int PlayMovieToGraph(int, int, int) { return -1; }
int PauseMovieToGraph(int) { return -1; }
}  // namespace kit
