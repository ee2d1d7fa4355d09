// The start-up sequence: runs once after the settings are loaded and the
// kit is configured, and before the frame loop. It starts the kit, finds
// the game's folders, settles the screen mode, mounts the archives, loads
// "_start", prepares the text font and starts a new game. When the kit, the
// archives or "_start" fail it sets QuitFlag and returns, so no frame runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The other parts' operations that the start-up calls. It calls them through
// this table so that tests can record the order and force failures; the
// engine keeps the defaults, which are the real operations.
struct StartupHooks {
  int (*kit_init)();  // DxLib_Init: 0, or -1 when the kit cannot start
  void (*query_refresh_rate)();
  bool (*load_save)(int slot);
  bool (*set_screen_mode)(int mode);
  void (*init_sound)();
  bool (*mount_archives)();
  void (*show_notice)(const std::string& cp932_text);
  void (*load_system_messages)();
  bool (*load_script)(const std::string& name, int slot);
  bool (*load_optional_script)(const std::string& name, int slot);
  void (*load_window_graphics)();
  std::vector<std::string> (*installed_font_families)();  // UTF-8 names
  void (*build_font_atlas)();
  void (*load_gallery_unlock_list)();
  void (*load_picture_cached_flush)();
  void (*restore_graphics)(int full);
  void (*reset_game_variables)();
  void (*build_small_font_atlas)();
  void (*init_title_module)();
  void (*expand_sprite_set)(const std::vector<std::string>& lines, int kind);
};

extern StartupHooks g_startup_hooks;

// The real operations; reset_engine_state() puts g_startup_hooks back to these.
StartupHooks default_startup_hooks();

// The glyph atlas's cells: 9264 cells of stride bytes (a grey plane, then an
// edge plane, each cell_width x cell_height), sized once at start-up.
struct GlyphAtlas {
  int32_t cell_width = 0;
  int32_t cell_height = 0;
  int32_t stride = 0;
  std::vector<uint8_t> cells;
};

constexpr int GLYPH_ATLAS_CELLS = 9264;

// What the start-up makes that lives for the whole run.
struct StartupObjects {
  // The installed fonts that suit Japanese text, names in CP932, read by the
  // font chooser.
  std::vector<std::string> InstalledFonts;
  GlyphAtlas atlas;
  // Why the start ended (UTF-8), for the one line the entry prints; empty
  // while the start goes on.
  std::string failure;
};

extern StartupObjects g_startup;

// The current folder's path ("." when the system cannot tell it).
std::string current_folder();

// The notice shown when the game's archives or its first script are missing.
std::string missing_files_notice();

// The first random seed: the day of the month and the time of day in seconds.
unsigned date_time_seed(int day, int hour, int minute, int second);

void start_up_engine();
