/*
 * Fills g_config, g_strings, g_system and the configuration item table from "_CONFIG.KRU", then
 * reads the player's values from the text store and copies the file's defaults into the settings
 * block. load_settings runs the steps in a fixed order. It reads the bytes, checks the length,
 * decodes texts and numbers through the field tables, and sets and checks the game size. It then
 * fixes coded and zero entries, bounds the save layout and reads the item rectangles. Percentages
 * are scaled by the game size, so the size comes first. Item presence needs the voice patterns and
 * option variables read before it.
 */
#include "shell/config.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "base/report.h"
#include "formats/config_layout.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "platform/text_store.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "script/state_words.h"
#include "shell/config_words.h"
#include "shell/state.h"

GameConfig g_config;
LayoutTable g_layout;
ConfigItemTable g_config_items;

namespace {

void reset_config_words() {
  g_config = GameConfig{};
  g_layout = LayoutTable{};
  g_config_items = ConfigItemTable{};
}

// Registering at static initialisation adds reset_config_words to the state resets; the bool
// exists only so the call runs.
const bool config_words_registered = register_state_reset(reset_config_words);

const char* const kDeveloperKey = "Software\\Tessavorne";
const char* const kDeveloperSection = "KARU";
const char* const kConfigFileName = "_CONFIG.KRU";

using ConfigBytes = std::array<uint8_t, CONFIG_FILE_SIZE>;

// The stored game folder wins only when the command line named none.
void enter_stored_game_folder() {
  if (g_config.game_folder_given) return;
  // An empty result means no stored folder. A chdir failure is only reported, and loading goes on
  // in the current folder.
  const std::string folder = platform::read_store_string(kDeveloperKey, kDeveloperSection, "GAME_SET_DIR", "");
  if (folder.empty()) return;
  if (chdir(folder.c_str()) != 0) {
    print_report("the stored game folder %s cannot be entered; staying here", folder.c_str());
  }
}

// The number of bytes read (at most 2048), or -1 when the file cannot be
// opened. Bytes past a shorter file's end read as zero.
int read_config_file(ConfigBytes& bytes) {
  std::FILE* file = platform::open_game_file(kConfigFileName);
  if (file == nullptr) return -1;
  bytes.fill(0);
  const size_t length = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return static_cast<int>(length);
}

// A file must reach past the game size to describe a game; a shorter one
// still reads, its missing bytes as zero, and says so.
bool config_length_usable(int length) {
  // A 600-byte file passes with a report of its missing bytes, while a 400-byte file is refused.
  constexpr int GAME_SIZE_END = 516;
  if (length == 0) {
    print_report("%s is empty", kConfigFileName);
    return false;
  }
  if (length < GAME_SIZE_END) {
    print_report("%s is %d bytes long and ends before the game size; it needs at least %d", kConfigFileName, length,
                 GAME_SIZE_END);
    return false;
  }
  if (length < CONFIG_FILE_SIZE) {
    print_report("%s is %d bytes long, not %d; the missing bytes read as 0", kConfigFileName, length, CONFIG_FILE_SIZE);
  }
  return true;
}

// A text runs to its first NUL and never past its field.
std::string read_text(const ConfigBytes& bytes, int offset, int width) {
  const char* start = reinterpret_cast<const char*>(bytes.data() + offset);
  // strnlen keeps a field with no NUL to exactly width bytes. A 32-byte field with no zero byte
  // yields 32 characters.
  return std::string(start, strnlen(start, width));
}

void read_texts(const ConfigBytes& bytes) {
  // Field f's copy i sits at offset + i * stride, and text_field_word(f, i) gives the string that
  // receives it.
  for (size_t f = 0; f < text_fields().size(); ++f) {
    const TextField& field = text_fields()[f];
    for (int i = 0; i < field.count; ++i)
      text_field_word(f, i) = read_text(bytes, field.offset + i * field.stride, field.width);
  }
  // The names start as their defaults here; read_player_values later replaces names[0] with the
  // stored name.
  for (int i = 0; i < 4; ++i) g_strings.names[i] = g_strings.default_names[i];
}

void read_numbers(const ConfigBytes& bytes) {
  for (size_t f = 0; f < numeric_fields().size(); ++f) {
    const NumericField& field = numeric_fields()[f];
    for (int i = 0; i < field.count; ++i)
      numeric_field_word(f, i) = read_field(bytes.data(), field.offset + i * field.stride, field.width);
  }
}

// The game's width and height come only from this code; no other file field sets them.
void apply_screen_size_code() { coded_game_size(g_config.screen_size_code, g_system.game_width, g_system.game_height); }

bool game_size_usable() {
  auto usable = [](int side) { return side > 0 && side <= MAX_GAME_SIDE; };
  if (usable(g_system.game_width) && usable(g_system.game_height)) return true;
  print_report("%s gives a game size of %dx%d; width and height must be 1 to %d pixels", kConfigFileName,
               g_system.game_width, g_system.game_height, MAX_GAME_SIDE);
  return false;
}

// Entries the file stores in a coded form, and zeros that stand for a default.
void derive_numeric_entries() {
  g_config.character_anchor_line = g_config.character_anchor_line * g_system.game_height / 100;
  if (g_config.character_x_explicit == 1) {
    // The x positions are percentages only when the flag is 1. For example, 50 at a width of 800
    // becomes 400.
    for (int32_t& x : g_config.character_x) x = x * g_system.game_width / 100;
  }
  if (g_config.slot_columns == 0) g_config.slot_columns = 2;
  if (g_config.slot_rows == 0) g_config.slot_rows = 5;
  if (g_config.save_pages == 0) g_config.save_pages = 10;
  g_config.slot_time_size = g_config.slot_date_size;
  // No file field holds this word, so it is always 0 after loading.
  g_config.string_sharing_off = 0;
  for (int32_t& scale : g_config.voice_volume_scale) {
    // A file zero means the scale is left as is (256), not silenced.
    if (scale == 0) scale = 256;
  }
}

// The save screen makes no more plates than slots exist, none larger than
// the game screen, and the saves no thumbnail larger than it (the thumbnail
// entries stay as asked, for the files written before that bound); a layout
// that asks for more is told so.
void limit_save_layout() {
  GameConfig& c = g_config;
  const SaveLayoutAsked asked{c.slot_columns, c.slot_rows,  c.slot_width,         c.slot_height,
                              c.thumb_width,  c.thumb_height, g_system.game_width, g_system.game_height};
  // The notes are built from the values as asked, before the clamping below changes them.
  for (const std::string& note : save_layout_notes(asked)) print_report("%s: %s", kConfigFileName, note.c_str());
  c.slot_width = std::min(c.slot_width, g_system.game_width);
  c.slot_height = std::min(c.slot_height, g_system.game_height);
}

// Each corner must be above zero, so a rectangle touching the left or top edge counts as absent.
bool coordinates_positive(const ConfigItem& item) { return item.x1 > 0 && item.y1 > 0 && item.x2 > 0 && item.y2 > 0; }

constexpr int kFirstVoiceItem = 32;
constexpr int kFirstOptionItem = 48;
constexpr int kOptionItemsEach = 4;

// Whether an item of the file is shown: voice switches need their pattern,
// option items their variable, and items 71 and 72 are always there.
bool item_present(int item) {
  const ConfigItem& entry = g_config_items[item];
  // Items 71 and 72 count as present even with zero coordinates.
  if (item == 71 || item == 72) return true;
  if (!coordinates_positive(entry)) return false;
  // Items 32 to 47 pair with voice patterns 0 to 15. Item 35, for example, needs pattern 3.
  if (item >= kFirstVoiceItem && item < kFirstOptionItem) {
    return !g_strings.voice_name_patterns[item - kFirstVoiceItem].empty();
  }
  if (item >= kFirstOptionItem && item < kFirstOptionItem + 16) {
    // Items 48 to 63 come in groups of four per option. Item 53 gives (53 - 48) / 4 = 1, so it
    // checks option_variable[1].
    return g_config.option_variable[(item - kFirstOptionItem) / kOptionItemsEach] != 0;
  }
  return true;
}

void read_config_items(const ConfigBytes& bytes) {
  // Items no run covers keep zero rectangles and type 0.
  g_config_items = ConfigItemTable{};
  for (const ConfigItemRun& run : config_item_runs()) {
    for (int i = 0; i < run.count; ++i) {
      const int offset = run.offset + i * run.stride;
      ConfigItem& item = g_config_items[run.first + i];
      // Each item is four consecutive 16-bit values: x1, y1, x2, y2.
      item.x1 = read_field(bytes.data(), offset, FieldWidth::I16);
      item.y1 = read_field(bytes.data(), offset + 2, FieldWidth::I16);
      item.x2 = read_field(bytes.data(), offset + 4, FieldWidth::I16);
      item.y2 = read_field(bytes.data(), offset + 6, FieldWidth::I16);
    }
  }
  // Types are set only after every rectangle is read, since item_present checks them. This loop
  // sets only types 0 and 1.
  for (int item = 0; item <= LAST_CONFIG_ITEM_IN_FILE; ++item) g_config_items[item].type = item_present(item) ? 1 : 0;
  // A voice switch that is not shown never matches a voice.
  for (int i = 0; i < 16; ++i) {
    std::string& pattern = g_strings.voice_name_patterns[i];
    pattern = g_config_items[kFirstVoiceItem + i].type == 1 ? platform::sjis_upper(pattern) : std::string();
  }
}

std::string default_debug_editor_command() {
  // The literal is converted from UTF-8 because debug_editor_command is kept in CP932.
  return platform::utf8_to_cp932("c:\\Program Files\\Hidemaru\\hidemaru.exe /j行数 ファイルパス");
}

// Screen modes are 0 to 3; anything else in the store or the file is window mode.
int usable_screen_mode(int mode) { return mode >= 0 && mode <= 3 ? mode : 0; }

// FONT_ADJ: 0 none, 1 two pixels larger, 2 two smaller; other values read as 0.
int usable_font_adjust(int adjust) {
  return adjust >= GLYPH_SIZE_NORMAL && adjust <= GLYPH_SIZE_SMALL ? adjust : GLYPH_SIZE_NORMAL;
}

int text_font_size_for(int font_size, int adjust) {
  // A font size of 20 gives 22 with the large choice and 18 with the small one. The result is then
  // kept within 8 to 64.
  return clamp_text_font_size(font_size + (adjust == GLYPH_SIZE_LARGE ? 2 : adjust == GLYPH_SIZE_SMALL ? -2 : 0));
}

void read_player_values() {
  // player_values_key builds on registry_key, so both fallbacks must be settled before it is
  // called.
  if (g_strings.registry_key.empty()) g_strings.registry_key = g_strings.config_name;
  if (g_strings.registry_section.empty()) g_strings.registry_section = g_strings.window_title;
  const std::string key = player_values_key();
  const std::string& section = g_strings.registry_section;
  auto read_integer = [&](const char* name, int fallback) {
    return platform::read_store_integer(key, section, name, fallback);
  };
  auto& settings = SettingsBlock();

  // The file's default is filtered before it serves as the fallback, and the stored value is
  // filtered again. A stored 7 becomes 0.
  g_words.ScreenMode = usable_screen_mode(read_integer("CFG_SCR", usable_screen_mode(g_config.default_screen_mode)));
  settings[KEEP_SOUND_INACTIVE] = read_integer("SOUND_GLOBAL", g_config.default_sound_global);
  g_config.fixed_fullscreen_width = read_integer("FS_X", 0);
  g_config.fixed_fullscreen_height = read_integer("FS_Y", 0);
  // These settings come from the file's defaults only; the store holds no value for them.
  settings[RIGHT_BUTTON_ACTION] = g_config.default_right_button;
  settings[KEEP_VOICE] = g_config.default_keep_voice;
  settings[READ_COLOUR_ON] = g_config.default_read_colour;
  settings[SKIP_AFTER_CHOICE] = g_config.default_skip_after_choice;
  settings[WHEEL_UP_ACTION] = g_config.default_wheel_up;
  g_config.font_primitive = read_integer("FONT_PRIMITIVE", 0);
  g_strings.names[0] = platform::read_store_string(key, section, "NAME1", g_strings.default_names[0]);
  // The flag is 1 only when the stored name differs from the default, and the game state gets the
  // same value.
  g_words.NameChangedFlag = g_strings.names[0] != g_strings.default_names[0] ? 1 : 0;
  GameState()[NAME_CHANGED] = g_words.NameChangedFlag;
  g_strings.font_name = platform::read_store_string(key, section, "FONT_NAME", "");
  // copy_setting_defaults reads this choice to size the text font, so this function must run
  // first.
  settings[GLYPH_SIZE_CHOICE] = usable_font_adjust(read_integer("FONT_ADJ", 0));
}

void copy_setting_defaults() {
  auto& settings = SettingsBlock();
  g_config.text_font_size = text_font_size_for(g_config.font_size, settings[GLYPH_SIZE_CHOICE]);
  settings[WINDOW_ALPHA] = g_config.default_window_alpha;
  settings[TINT_RED] = g_config.default_tint_red;
  settings[TINT_GREEN] = g_config.default_tint_green;
  settings[TINT_BLUE] = g_config.default_tint_blue;
  // A zero default is replaced in g_config itself, so later readers of the defaults also see 127
  // and 100.
  if (g_config.default_auto_speed == 0) g_config.default_auto_speed = 127;
  if (g_config.default_typing_speed == 0) g_config.default_typing_speed = 100;
  settings[AUTO_SPEED] = g_config.default_auto_speed;
  settings[TYPING_SPEED] = g_config.default_typing_speed;
  settings[SKIP_MODE] = g_config.default_skip_mode;
}

}  // namespace

int clamp_text_font_size(int size) {
  constexpr int MIN_TEXT_FONT_SIZE = 8;
  constexpr int MAX_TEXT_FONT_SIZE = 64;
  // A size above 64 is reported and lowered, while a size below 8 is raised without a report. For
  // example, 70 becomes 64 and 6 becomes 8.
  if (size > MAX_TEXT_FONT_SIZE) {
    print_report("a text font size of %d is drawn at %d", size, MAX_TEXT_FONT_SIZE);
    return MAX_TEXT_FONT_SIZE;
  }
  return size < MIN_TEXT_FONT_SIZE ? MIN_TEXT_FONT_SIZE : size;
}

// registry_key falls back to config_name in read_player_values when the file leaves it empty.
std::string player_values_key() { return "Software\\" + g_strings.registry_key; }

int load_settings() {
  enter_stored_game_folder();
  ConfigBytes bytes{};
  const int length = read_config_file(bytes);
  if (length < 0) return SETTINGS_NO_FILE;
  if (!config_length_usable(length)) return SETTINGS_UNUSABLE;
  read_texts(bytes);
  read_numbers(bytes);
  apply_screen_size_code();
  // The texts and numbers read so far stay in the globals after this return.
  if (!game_size_usable()) return SETTINGS_UNUSABLE;
  derive_numeric_entries();
  limit_save_layout();
  read_config_items(bytes);
  // The editor command is stored under the developer key rather than the player's key, with the
  // built-in command as the fallback.
  g_config.debug_editor_command =
      platform::read_store_string(kDeveloperKey, kDeveloperSection, "dbg_editor", default_debug_editor_command());
  read_player_values();
  copy_setting_defaults();
  return SETTINGS_LOADED;
}
