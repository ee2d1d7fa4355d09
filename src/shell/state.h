// The engine's shared state words and global strings: what the player sees
// and what may run. Every word is a plain global; tests put the whole engine
// back to its start values with reset_engine_state().
#pragma once

#include "base/state_reset.h"

#include <array>
#include <cstdint>
#include <string>

// The frame and input words.
struct SystemState {
  int32_t frame_start_ms = 0;
  int32_t frame_counter = 0;
  int32_t lag_frames = 0;
  int32_t mouse_buttons = 0;
  int32_t mouse_x = 0;
  int32_t mouse_y = 0;
  int32_t wheel_delta = 0;
  int32_t raw_mouse_x = 0;
  int32_t raw_mouse_y = 0;
  int32_t shift_down = 0;
  int32_t ctrl_down = 0;
  int32_t game_width = 0;
  int32_t game_height = 0;
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  int32_t draw_offset_x = 0;
  int32_t draw_offset_y = 0;
  int32_t desktop_width = 0;
  int32_t desktop_height = 0;
};

enum GameModeValue : int {
  GAME_STOPPED = 0,
  GAME_PLAY = 1,
  GAME_TEXT_CHOICE = 2,
  GAME_MAP_CHOICE = 3,
  GAME_CS_SCREEN = 4,
  GAME_GALLERY = 5,
  GAME_CREDIT_ROLL = 7,
};

enum OverlayModeValue : int {
  OVERLAY_NONE = 0,
  OVERLAY_WINDOW_HIDDEN = 1,
  OVERLAY_BACKLOG = 2,
  OVERLAY_HISTORY_REPLAY = 3,
  OVERLAY_CONFIG = 4,
  OVERLAY_SAVE_LOAD = 5,
  OVERLAY_DICTIONARY = 6,
  OVERLAY_PANIC = 7,
};

// The single state words.
struct EngineWords {
  int QuitFlag = 0;
  int NameChangedFlag = 0;
  double WindowScaleRate = 1.0;
  int ScreenMode = 0;
  int GameMode = 0;
  int OverlayMode = 0;
  int ConfirmKind = 0;
  int TextState = 0;
  int BlockingEffect = 0;
  int ScriptRerunFlag = 0;
  int TimedWaitMs = 0;
  int SkipFlag = 0;
  int SkipArmed = 0;  // skipping requested, held back until read text comes
  int AutoSpeed = 0;
  int AutoCounter = 0;
  int CreditLineRequest = 0;
};

// The global strings, Shift-JIS, empty at start.
struct GlobalStrings {
  std::string GameFolder;
  std::string TempFolder;
  std::string SaveFolder;
  // Where the glyph cache is written when the game folder cannot take the
  // player's files (a game installed read-only); empty otherwise.
  std::string PlayerDataFolder;
  std::array<std::string, 5> voice_archive_folders;
  std::array<std::string, 5> se_archive_folders;
  std::string stream_music_archive_path;
  std::string ogg_music_archive_path;
  std::string movie_archive_path;
  std::string config_name;
  std::string window_title;
  std::string registry_key;
  std::string registry_section;
  std::array<std::string, 10> names;
  std::array<std::string, 4> default_names;
  std::array<std::string, 4> script_slot_names;
  std::array<std::string, 10> confirm_texts;
  std::array<std::string, 10> call_stack_names;
  std::array<std::string, 200> choice_texts;
  std::string background_name;
  std::string rule_picture_name;
  std::array<std::string, 15> character_names;
  std::string SpeakerName;
  std::string last_voice_name;
  std::string overlay_picture_name;
  std::string LoopSeName;
  std::string face_picture_name;
  std::string HistorySpeaker;
  std::string HistoryVoices;
  std::string PendingLine;
  std::string ThumbnailPictureName;
  std::string font_name;
  std::string default_font_name;
  std::string alternate_window_picture_name;
  std::array<std::string, 15> character_picture_cache_names;
  std::array<std::string, 15> character_part_cache_names;
  std::array<std::string, 5> background_part_cache_names;
  std::array<std::string, 32> sprite_names;
  std::array<std::string, 16> voice_name_patterns;
};

extern SystemState g_system;
extern EngineWords g_words;
extern GlobalStrings g_strings;

