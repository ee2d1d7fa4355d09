#include "present/glyph_atlas.h"
#include "present/message_window.h"
#include "present/small_text.h"
#include "screens/cs_screen.h"
#include "screens/gallery_list.h"
#include "shell/startup.h"

#include <unistd.h>

#include <cstdlib>

#include "kit/frame.h"
#include "kit/picture.h"
#include "platform/game_files.h"
#include "platform/installed_fonts.h"
#include "platform/sjis.h"
#include "platform/temp_folder.h"
#include "present/definitions.h"
#include "present/graph_restore.h"
#include "present/picture_cache.h"
#include "screens/screen_mode.h"
#include "script/error_sink.h"
#include "screens/confirm_panel.h"
#include "screens/save_recovery.h"
#include "screens/saves.h"
#include "screens/system_menus.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/font_setup.h"
#include "shell/new_game.h"
#include "shell/save_folder_lock.h"
#include "shell/save_folder.h"
#include "present/sound.h"
#include "shell/state.h"

StartupHooks g_startup_hooks = default_startup_hooks();
StartupObjects g_startup;

namespace {

void reset_startup() {
  g_startup_hooks = default_startup_hooks();
  g_startup = StartupObjects{};
}

const bool startup_registered = register_state_reset(reset_startup);

void seed_from_date_and_time() {
  kit::DATEDATA now{};
  kit::GetDateTime(&now);
  std::srand(date_time_seed(now.Day, now.Hour, now.Min, now.Sec));
}

void find_game_folders() {
  g_strings.GameFolder = current_folder();
  settle_save_folder();
}

// Either Shift key held at start opens a window for this run; the stored
// CFG_SCR stays as it is. The kit starts in a window, so any other mode is
// entered through the screen-mode switch.
void settle_screen_mode() {
  if (kit::CheckHitKey(kit::KEY_LSHIFT) || kit::CheckHitKey(kit::KEY_RSHIFT)) g_words.ScreenMode = 0;
  if (g_words.ScreenMode != 0) {
    const int wanted = g_words.ScreenMode;
    g_words.ScreenMode = 0;
    g_startup_hooks.set_screen_mode(wanted);
  }
  // The entry built the window menu for the stored mode, which has none
  // unless it is the window: a start that ends in a window (Shift held, or
  // a mode the display cannot show) builds it now.
  if (g_words.ScreenMode == 0) build_window_menu(1);
}

void quit_start(const std::string& failure) {
  g_startup.failure = failure;
  g_words.QuitFlag = 1;
}

void quit_with_missing_files_notice(const std::string& failure) {
  g_startup_hooks.show_notice(missing_files_notice());
  quit_start(failure);
}

std::string archives_failure() {
  const std::string& missing = g_archives.missing_required;
  if (missing.empty()) return "the game's archives cannot be mounted";
  if (platform::game_path_leads_outside(missing))
    return missing + " is a link leading outside the game folder, and the engine opens no file there";
  return "cannot open " + missing;
}

// The first error the engine reports while the object lives; every report
// still reaches the capture installed before it.
class FirstReport {
 public:
  FirstReport() {
    previous_ = set_error_capture([this](int kind, const std::string& message) {
      if (first_.empty()) first_ = message;
      if (previous_) previous_(kind, message);
    });
  }
  ~FirstReport() { set_error_capture(std::move(previous_)); }
  FirstReport(const FirstReport&) = delete;
  FirstReport& operator=(const FirstReport&) = delete;

  std::string utf8() const { return platform::cp932_to_utf8(first_); }

 private:
  ErrorCapture previous_;
  std::string first_;
};

// Loads the first script into slot 0; false, with the reason kept, when
// there is none or its entry cannot be used.
bool load_first_script() {
  FirstReport report;
  if (g_startup_hooks.load_script("_start", 0)) return true;
  if (!find_script_entry("_start")) {
    quit_with_missing_files_notice("no script \"_start\" in the game's archives");
  } else {
    const std::string why = report.utf8();
    quit_with_missing_files_notice("the script \"_start\" cannot be used" + (why.empty() ? "" : ": " + why));
  }
  return false;
}

// Definition scripts are optional: a missing one leaves its list empty.
void read_composite_definitions() {
  g_definitions = DefinitionLists{};
  const char* const scripts[] = {"_sprset", "_bgset"};
  for (int kind = 0; kind < 2; ++kind) {
    if (g_startup_hooks.load_optional_script(scripts[kind], 1)) {
      g_startup_hooks.expand_sprite_set(g_script.slots[1].strings, kind);
    }
  }
}

}  // namespace

StartupHooks default_startup_hooks() {
  return StartupHooks{
      .kit_init = kit::DxLib_Init,
      .query_refresh_rate = query_refresh_rate,
      .load_save = load_save,
      .set_screen_mode = set_screen_mode,
      .init_sound = init_sound,
      .mount_archives = mount_archives,
      .show_notice = show_notice,
      .load_system_messages = load_system_messages,
      .load_script = load_script,
      .load_optional_script = load_optional_script,
      .load_window_graphics = load_window_graphics,
      .installed_font_families = platform::installed_font_families,
      .build_font_atlas = build_font_atlas,
      .load_gallery_unlock_list = load_gallery_unlock_list,
      .load_picture_cached_flush = load_picture_cached_flush,
      .restore_graphics = restore_graphics,
      .reset_game_variables = reset_game_variables,
      .build_small_font_atlas = build_small_font_atlas,
      .init_title_module = init_title_module,
      .expand_sprite_set = expand_sprite_set,
  };
}

std::string current_folder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".";
}

std::string missing_files_notice() { return platform::utf8_to_cp932("起動に必要なファイルがみつかりません。"); }

unsigned date_time_seed(int day, int hour, int minute, int second) {
  return static_cast<unsigned>(day * 86400 + hour * 3600 + minute * 60 + second);
}

// The handles that layers keep start at -1 in their own state words, the
// page and history lists are empty vectors from the start, and the glyph
// renderer keeps its own drawing surface, so none of them needs a step here.
void start_up_engine() {
  seed_from_date_and_time();
  // The kit writes no log, and the entry's own instance lock refuses a
  // second copy.
  kit::SetOutApplicationLogValidFlag(0);
  kit::SetDoubleStartValidFlag(0);
  if (g_startup_hooks.kit_init() == -1) return quit_start("the multimedia kit cannot start");
  g_startup_hooks.query_refresh_rate();
  kit::SetDrawMode(kit::DX_DRAWMODE_BILINEAR);
  find_game_folders();
  if (!lock_save_folder(g_strings.SaveFolder)) {
    return quit_start("the save folder " + g_strings.SaveFolder + " is in use by another copy of the engine");
  }
  recover_interrupted_saves();
  g_startup_hooks.load_save(0);
  settle_screen_mode();
  g_strings.TempFolder = platform::temp_folder();
  g_startup_hooks.init_sound();
  if (!g_startup_hooks.mount_archives()) return quit_with_missing_files_notice(archives_failure());
  allocate_script_slots();
  g_startup_hooks.load_system_messages();
  if (!load_first_script()) return;
  g_startup_hooks.load_window_graphics();
  set_up_text_font();
  g_startup_hooks.load_gallery_unlock_list();
  g_startup_hooks.load_picture_cached_flush();
  g_startup_hooks.restore_graphics(0);
  g_words.GameMode = GAME_PLAY;
  g_startup_hooks.reset_game_variables();
  g_startup_hooks.build_small_font_atlas();
  g_startup_hooks.init_title_module();
  read_composite_definitions();
  std::srand(static_cast<unsigned>(kit::wall_clock_seconds()));
}
