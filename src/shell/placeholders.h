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
void restore_graphics(int full);
void restore_graphics_callback();
void update_quick_button_hover();
// Layers and screens the compositor draws by name, and their parts of the
// scene image (into a soft image of the game size).
void draw_overlay_picture();
void draw_sprites_in_state(int state);
void draw_characters();
void draw_click_wait_icon();
void draw_text_choice();
void draw_map_choice();
void draw_cs_screen();
void draw_gallery();
void draw_credit_roll();
void draw_backlog();
void draw_config_screen();
void draw_save_load_screen();
void draw_dictionary();
void draw_confirm_panel();
bool system_menu_open();
void draw_system_menu();
void draw_transition_frame();
void refresh_history_text_graph();
void compose_map_choice_image(int image);
void compose_cs_screen_image(int image);
void compose_overlay_image(int image);
void compose_sprites_in_state(int image, int state);
void compose_characters_image(int image);
void compose_message_window_image(int image);
void compose_face_image(int image);
void compose_choice_buttons_image(int image);
// Layer operations the background calls.
std::string normalise_picture_name(const std::string& name);  // upper-cased
void flush_character_picture_cache();
void flush_character_part_cache();
namespace kit {
int GetMovieStateToGraph(int graph_handle);  // 1 while playing
}

// Sound.
void init_sound();
void sound_frame_update();
bool is_voice_playing();
bool is_se_playing();
// Starts the stream player on the entry at that offset of the stream-music archive.
void open_wady_stream(const std::string& archive_path, uint32_t entry_offset);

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

// Words of the layers and the window that the interpreter and the input
// routing use until their parts land.
struct WindowFade {
  int value = 0;
  int step = 0;
  int frames_left = 0;
  int target = 0;
};
extern WindowFade g_window_fade;
// The rule mask and the running transition; the mask name is
// g_strings.rule_picture_name.
struct TransitionState {
  int kind = 0;
  int value = 0;
  int time = 0;
  int capture_graph = -1;
  int mask_image = -1;
  int mask_graph = -1;
};
extern TransitionState g_transition;
struct CharacterSlot {
  int zoom = 0;
  int alpha = 0;
};
struct CharacterLayer {
  int count = 0;
  std::array<CharacterSlot, 15> slots;
};
extern CharacterLayer g_characters;
struct SpriteSlot {
  int graph = -1;
};
extern std::array<SpriteSlot, 32> g_sprites;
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
void clear_characters(int transition);
void set_characters(int transition);
void move_character(int type, int slot, int time_ms, int x, int y);
void set_character_position(int slot, int x, int y);
void show_character(int slot, const std::string& picture, int x, int y);
void hide_character(int slot);
void show_sprite(int k, const std::string& name, int x, int y);
void hide_sprite(int k);
void move_sprite(int type, int k, int time_ms, int x, int y);
void load_overlay_picture(const std::string& name, int transition);
void load_face(const std::string& name, int transition);
void scroll_picture(const std::string& name, int direction, int speed);
void start_transition(int kind);
void load_rule_transition(int time_ms, const std::string& name);
void generate_rule_mask(int kind);

// Sound.
void play_voice(const std::string& name);
void play_se(const std::string& name);
void play_loop_se(const std::string& name, int channel);
void stop_loop_se(int channel);
void fade_out_se();
void start_bgm_fade_out(int step);
void play_bgm(int n);
void stop_voice();
void stop_se();
void play_pooled_sound(const std::string& name);
void fade_out_loop_se(int channel, int time_ms);
void fade_in_loop_se(const std::string& name, int channel, int time_ms);
void crossfade_loop_se(const std::string& name, int time_ms);
void update_sound_volumes();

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
void start_cs_screen(const std::string& name);
void click_cs_screen(int buttons);
void end_cs_screen();
void release_cs_screen_button();
void hover_cs_screen();
void wheel_cs_screen();
void open_dictionary_at(int n);
void click_dictionary(int buttons);
void close_dictionary();
void end_dictionary_drag();
void hover_dictionary();
void wheel_dictionary();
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
// The confirmation texts by their place in g_strings.confirm_texts, and the
// panel kinds.
enum ConfirmTextIndex : int {
  CONFIRM_SAVED = 0,
  CONFIRM_EXIT = 1,
  CONFIRM_KAISO = 2,
  CONFIRM_TITLE = 3,
  CONFIRM_CHANGE_NAME = 8,
};
enum ConfirmKindValue : int {
  CONFIRM_KIND_NAME_ENTRY = 1,
  CONFIRM_KIND_QUIT = 2,
  CONFIRM_KIND_TITLE = 3,
  CONFIRM_KIND_END_RECOLLECTION = 8,
};
void open_confirm_panel(const std::string& text, int kind);
void confirm_panel_input(int buttons);
void confirm_panel_hit_test();
void open_save_load_screen(int save);
void save_load_input(int buttons);
void close_save_load_screen();
void save_load_hit_test();
void update_window_menu_enable(int flag);

// The kit's movies.
namespace kit {
int SetMovieVolumeToGraph(int volume, int graph);
int PlayMovieToGraph(int graph, int play_type, int sys_play);
int PauseMovieToGraph(int graph);
}  // namespace kit
