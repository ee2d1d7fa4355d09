#include "screens/saves.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/report.h"
#include "kit/picture.h"
#include "platform/game_files.h"
#include "present/background.h"
#include "present/quick_buttons.h"
#include "present/small_text.h"
#include "present/characters.h"
#include "present/graph_restore.h"
#include "present/message_window.h"
#include "present/overlay_face.h"
#include "present/sound.h"
#include "present/sprites.h"
#include "present/transitions.h"
#include "platform/sjis.h"
#include "screens/confirm_panel.h"
#include "screens/cs_screen.h"
#include "screens/credit_roll.h"
#include "screens/gallery.h"
#include "screens/save_record.h"
#include "screens/save_slot_files.h"
#include "screens/save_thumbnail.h"
#include "screens/system_data.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "script/instruction_decoder.h"
#include "script/interpreter.h"
#include "script/operation_log.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "present/text_engine.h"
#include "present/glyph_atlas.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/game_frame.h"
#include "shell/graphic_loader.h"
#include "shell/return_to_play.h"
#include "shell/state.h"
#include "screens/system_menus.h"

static_assert(std::endian::native == std::endian::little, "the save files are little-endian, as memory here");

SaveSlotBook g_save_slots;

namespace {

bool g_system_data_read = false;

void reset_saves() {
  g_save_slots = SaveSlotBook{};
  g_system_data_read = false;
}
const bool saves_registered = register_state_reset(reset_saves);

// The banks after the thumbnail, at these offsets from its end.
constexpr size_t V_AT = 0;
constexpr size_t B_AT = 20000;
constexpr size_t F_AT = 50000;
constexpr size_t D_AT = 51250;
constexpr size_t R_AT = 55250;
constexpr size_t L_AT = 59250;
constexpr size_t S_HALF_AT = 61250;  // S0 to S499 after bank L, read back and then replaced
constexpr size_t S_AT = 63250;
// Slot 3 is unused by the game; a load tries the saved script there first.
constexpr int TRIAL_SCRIPT_SLOT = 3;

template <typename Bank>
void copy_out(std::vector<uint8_t>& file, size_t at, const Bank& bank, size_t size = sizeof(Bank)) {
  std::memcpy(file.data() + at, bank.data(), size);
}

template <typename Bank>
void copy_in(Bank& bank, const uint8_t* at, size_t size = sizeof(Bank)) {
  std::memcpy(bank.data(), at, size);
}

void put_banks(std::vector<uint8_t>& file, size_t at) {
  copy_out(file, at + V_AT, g_banks.V);
  copy_out(file, at + B_AT, g_banks.B);
  copy_out(file, at + F_AT, g_banks.F);
  copy_out(file, at + D_AT, g_banks.D);
  copy_out(file, at + R_AT, g_banks.R);
  copy_out(file, at + L_AT, g_banks.L);
  copy_out(file, at + S_HALF_AT, g_banks.S, 2000);
  copy_out(file, at + S_AT, g_banks.S);
}

// Reads the banks back; the global bytes of bank B and S6 stay as they are.
void take_banks(const uint8_t* banks) {
  std::vector<uint8_t> global_b(g_banks.B.begin() + GLOBAL_B_FIRST, g_banks.B.end());
  const int32_t name_changed = GameState()[NAME_CHANGED];
  copy_in(g_banks.V, banks + V_AT);
  copy_in(g_banks.B, banks + B_AT);
  copy_in(g_banks.F, banks + F_AT);
  copy_in(g_banks.D, banks + D_AT);
  copy_in(g_banks.R, banks + R_AT);
  copy_in(g_banks.L, banks + L_AT);
  copy_in(g_banks.S, banks + S_AT);
  GameState()[NAME_CHANGED] = name_changed;
  std::copy(global_b.begin(), global_b.end(), g_banks.B.begin() + GLOBAL_B_FIRST);
}

// The interpreter's position in the words a slot file keeps.
void fill_interpreter_words() {
  auto& s = GameState();
  const CallStack& stack = g_script.call_stack;
  const bool choice_open = g_words.GameMode == GAME_TEXT_CHOICE || g_words.GameMode == GAME_MAP_CHOICE;
  s[CALL_DEPTH] = stack.depth;
  s[BLOCK_DEPTH] = g_interpreter.BlockDepth - (choice_open ? 1 : 0);
  s[SAVED_SPEAKER_STATE] = g_text.SpeakerState;
  s[SAVED_CHARACTER_COUNT] = g_characters.count;
  for (int i = 0; i < CALL_STACK_LEVELS; ++i) {
    s[SAVED_RETURN_PCS + i] = stack.return_pcs[i];
    s[SAVED_BLOCK_DEPTHS + i] = stack.block_depths[i];
    s[SAVED_CHOICE_BLOCK_ENDS + i] = g_choices.ChoiceBlockEnds[i];
  }
  s[SAVED_SOURCE_LINE] = g_script.slots[0].current_line;
  s[SAVED_TEXT_COLUMN] = g_text.TextColumn;
  s[SAVED_TEXT_ROW] = g_text.TextRow;
}

struct SlotFile {
  std::vector<uint8_t> bytes;
  std::string title;
};

}  // namespace

bool save_failed(const std::string& why) {
  print_report("%s", why.c_str());
  RUN_OPERATION(open_confirm_panel, platform::utf8_to_cp932("セーブできませんでした"), CONFIRM_KIND_CANNOT_SAVE);
  return false;
}

namespace {

// What a failed write left at the slot file's name.
std::string left_at(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "nothing was saved";
  if (S_ISREG(info.st_mode)) return "the previous save is kept";
  return std::string(S_ISDIR(info.st_mode) ? "a folder" : "something that is no file") +
         " stands at that name; nothing was saved";
}

std::optional<SlotFile> build_slot_file() {
  SlotFile slot{.bytes = {}, .title = save_title_line()};
  const std::optional<std::vector<uint8_t>> record = build_save_record(slot.title);
  if (!record) {
    save_failed("the scene's names are too long for a save; nothing was saved");
    return std::nullopt;
  }
  fill_interpreter_words();
  const std::vector<uint8_t> thumbnail = make_save_thumbnail();
  slot.bytes = *record;
  slot.bytes.insert(slot.bytes.end(), thumbnail.begin(), thumbnail.end());
  const size_t banks_at = slot.bytes.size();
  slot.bytes.resize(banks_at + SAVE_BANKS_SIZE);
  put_banks(slot.bytes, banks_at);
  return slot;
}

void note_slot_written(int slot, const std::string& title) {
  g_save_slots.titles[slot - 1] = title;
  g_save_slots.used[slot - 1] = 1;
}

// --- Loading ------------------------------------------------------------------

struct LoadedSlot {
  SavedRecord record;
  std::vector<uint8_t> file;
  size_t banks_at = 0;
};

int32_t saved_word(const LoadedSlot& slot, int word) {
  int32_t value = 0;
  std::memcpy(&value, slot.file.data() + slot.banks_at + S_AT + 4 * word, sizeof value);
  return value;
}

bool words_in_range(const LoadedSlot& slot, int first, int last, int32_t low, int32_t high) {
  for (int word = first; word <= last; ++word) {
    const int32_t value = saved_word(slot, word);
    if (value < low || value > high) return false;
  }
  return true;
}

// The words the load hands to the interpreter and the layers, each within
// what they can hold; the saved line has a next line to seek to.
bool interpreter_words_usable(const LoadedSlot& slot) {
  return words_in_range(slot, 800, 800, 0, CALL_STACK_LEVELS) && words_in_range(slot, 801, 801, 0, 9) &&
         words_in_range(slot, 830, 839, 0, 9) && words_in_range(slot, 820, 829, 0, SCRIPT_CODE_CAPACITY) &&
         words_in_range(slot, 840, 849, 0, SCRIPT_CODE_CAPACITY) && words_in_range(slot, 807, 807, -1, 5) &&
         words_in_range(slot, 850, 850, INT32_MIN, INT32_MAX - 1);
}

// Why a slot file cannot be loaded, or nothing when it can.
std::optional<std::string> check_slot_file(LoadedSlot& slot) {
  const std::optional<size_t> banks_at = slot_file_banks_at(slot.file.size());
  if (!banks_at) return "its size is wrong";
  std::optional<SavedRecord> record =
      parse_save_record(std::vector<uint8_t>(slot.file.begin(), slot.file.begin() + SAVE_RECORD_SIZE));
  if (!record) return "its record is damaged";
  slot.record = std::move(*record);
  slot.banks_at = *banks_at;
  if (!interpreter_words_usable(slot)) return "its interpreter words are out of range";
  if (!load_script(slot.record.strings[RECORD_SCRIPT_NAME], TRIAL_SCRIPT_SLOT)) return "its script is missing";
  return std::nullopt;
}

void refuse_slot_file(const std::string& path, const std::string& reason) {
  print_report("the save %s is not loaded: %s", path.c_str(), reason.c_str());
  report_script_error(ERROR_SCRIPT, "save not loaded: " + reason);
}

void rebuild_scene() {
  auto& s = GameState();
  RUN_OPERATION(load_background, g_strings.background_name, -1);
  RUN_OPERATION(load_overlay_picture, g_strings.overlay_picture_name, -1);
  g_characters.count = s[SAVED_CHARACTER_COUNT];
  if (g_characters.count == -1) {
    RUN_OPERATION(reload_characters);
  } else {
    RUN_OPERATION(set_characters_keeping_moves, -1);
  }
  RUN_OPERATION(reload_sprites);
  const int style = s[WINDOW_STYLE];
  s[WINDOW_STYLE] = WINDOW_STYLE_NONE;
  RUN_OPERATION(set_window_style, style);
  if (!g_strings.face_picture_name.empty()) {
    RUN_OPERATION(load_face, g_strings.face_picture_name, 0);
  } else if (g_layout.face_shifts_text != 0 && g_config.text_pitch_x != 0) {
    s[TEXT_COLUMNS] = g_config.text_area_width / g_config.text_pitch_x - 1;
  }
  if (g_transition.mask_image != -1) kit::DeleteSoftImage(g_transition.mask_image);
  g_transition.mask_image = g_strings.rule_picture_name.empty() ? -1 : load_graphic(g_strings.rule_picture_name);
}

// Slot 0 at the saved place; a place that is no longer the saved line (the
// script changed) resumes after that line.
void resume_interpreter(const std::string& script) {
  auto& s = GameState();
  CallStack& stack = g_script.call_stack;
  stack.depth = s[CALL_DEPTH];
  // The slot file was accepted only after this script loaded in a trial slot.
  (void)load_script(script, 0);
  stack.depth = s[CALL_DEPTH];
  g_interpreter.BlockDepth = s[BLOCK_DEPTH];
  ScriptSlot& slot0 = g_script.slots[0];
  slot0.pc = s[RUNNING_PC];
  DecodedInstruction ins;
  const bool at_record = starts_record(slot0.pc) && decode_instruction(slot0, slot0.pc, ins) == DecodeResult::ok;
  if (!at_record || (s[SAVED_SOURCE_LINE] != 0 && ins.line != s[SAVED_SOURCE_LINE])) seek_to_line(s[SAVED_SOURCE_LINE] + 1);
  // A save made before the script runs on records this line beside the
  // program counter, as the loaded save did.
  slot0.current_line = s[SAVED_SOURCE_LINE];
  g_words.TextState = 0;
  g_words.GameMode = GAME_PLAY;
  g_characters.count = s[SAVED_CHARACTER_COUNT];
  g_text.TypingState = 0;
  set_auto_speed(0);
  for (int i = 0; i < CALL_STACK_LEVELS; ++i) {
    stack.return_pcs[i] = s[SAVED_RETURN_PCS + i];
    stack.block_depths[i] = s[SAVED_BLOCK_DEPTHS + i];
    g_choices.ChoiceBlockEnds[i] = s[SAVED_CHOICE_BLOCK_ENDS + i];
  }
  // The open blocks lie above the caller's, so the saved call stack first.
  rebuild_open_blocks(slot0.pc);
}

void resume_sound_and_text() {
  auto& s = GameState();
  const int music = s[BGM_NUMBER];
  RUN_OPERATION(play_bgm, 0);
  RUN_OPERATION(play_bgm, music);
  const bool read_colour = s[LINE_READ] != 0 && SettingsBlock()[READ_COLOUR_ON] != 0;
  RUN_OPERATION(restore_page_lines, read_colour ? s[READ_TEXT_COLOUR] : s[TEXT_COLOUR], g_text.PageLines,
                s[SAVED_TEXT_COLUMN], s[SAVED_TEXT_ROW]);
  if (!g_strings.SpeakerName.empty()) RUN_OPERATION(draw_speaker_name, g_strings.SpeakerName, s[TEXT_COLOUR]);
  // Drawing a name shows its plate; whether the page showed it, and for
  // how long, is the saved state's to say.
  g_text.SpeakerState = s[SAVED_SPEAKER_STATE];
  if (!g_strings.LoopSeName.empty()) {
    RUN_OPERATION(play_loop_se, g_strings.LoopSeName, 0);
  } else {
    RUN_OPERATION(stop_loop_se, 0);
  }
  g_text.TextColumn = s[SAVED_TEXT_COLUMN];
  g_text.TextRow = s[SAVED_TEXT_ROW];
}

// The first step of every load, also of a slot that proves missing.
void clear_scene_for_load() {
  RUN_OPERATION(hide_sprite, -1);
  RUN_OPERATION(hide_character, -1);
  if (g_words.GameMode == GAME_GALLERY) RUN_OPERATION(close_gallery);
}

bool load_slot(int slot) {
  const std::string path = slot_file_path(slot);
  if (!slot_file_exists(slot)) {
    clear_scene_for_load();
    // Hiding the characters captured the screen for a transition that no
    // load follows: its request to run the next instruction at once goes.
    g_words.ScriptRerunFlag = 0;
    return false;
  }
  std::optional<std::vector<uint8_t>> file = platform::read_whole_file(path);
  if (!file) {
    refuse_slot_file(path, "it cannot be read");
    return false;
  }
  LoadedSlot loaded{.record = {}, .file = std::move(*file), .banks_at = 0};
  if (const std::optional<std::string> reason = check_slot_file(loaded)) {
    refuse_slot_file(path, *reason);
    return false;
  }
  note_scene_replaced();
  release_credit_roll();
  clear_scene_for_load();
  RUN_OPERATION(reset_scene_resources, 0);
  RUN_OPERATION(restore_graphics, 0);
  RUN_OPERATION(return_to_script_mode);
  take_banks(loaded.file.data() + loaded.banks_at);
  restore_save_record(loaded.record);
  rebuild_scene();
  resume_interpreter(loaded.record.strings[RECORD_SCRIPT_NAME]);
  debug_show_script();
  resume_sound_and_text();
  RUN_OPERATION(update_window_menu_enable, MENU_REQUEST_NONE);
  // The load's own fade-in is no transition of the saved game: whether a
  // click ended the game's last one stays as saved.
  const int32_t transition_clicked = GameState()[TRANSITION_CLICKED];
  RUN_OPERATION(start_transition, 15);
  GameState()[TRANSITION_CLICKED] = transition_clicked;
  RUN_OPERATION(restore_title_module_state);
  return true;
}

// --- Quick and auto saves -------------------------------------------------------

// Moves slots first to i - 1 down by one, where i is the first free slot up
// to last (or last itself, deleted, when none is free). Stops at the first
// rename that fails.
bool make_room_at(int first, int last) {
  int free_slot = first;
  while (free_slot <= last && slot_file_exists(free_slot)) ++free_slot;
  if (free_slot > last) {
    free_slot = last;
    if (unlink(slot_file_path(last).c_str()) != 0) return false;
  }
  for (int k = free_slot; k > first; --k) {
    if (!g_slot_file_renames.rename_no_replace(slot_file_path(k - 1), slot_file_path(k))) return false;
    g_save_slots.titles[k - 1] = g_save_slots.titles[k - 2];
    g_save_slots.used[k - 1] = g_save_slots.used[k - 2];
  }
  return true;
}

// Quick and auto saves rotate through ten slots, but never past their own
// page: a smaller page would run into the next pages and push the player's
// own saves out.
int rotating_slots() { return std::min(10, save_page_size()); }

bool save_rotating(int page) {
  if (page <= 0 || GameState()[PLAY_STATE] != PLAY_GAME) return false;
  const int first = first_slot_of_page(page);
  if (!is_save_slot(first)) {
    return save_failed("save page " + std::to_string(page) + " lies past slot " + std::to_string(SAVE_SLOT_COUNT) +
                       "; nothing was saved");
  }
  (void)write_system_data();  // a failure is reported; the slot is written all the same
  const std::optional<SlotFile> slot = build_slot_file();
  if (!slot) return false;
  // The new save is on disk before any older one moves.
  const std::string fresh = new_save_path(first);
  if (!platform::write_file_atomically(fresh, slot->bytes.data(), slot->bytes.size()))
    return save_failed("could not write " + fresh + "; " + left_at(fresh));
  if (!rotate_in_new_save(first)) {
    return save_failed("could not move the saves of page " + std::to_string(page) + "; the new save waits as " +
                       fresh + " for the next start");
  }
  note_slot_written(first, slot->title);
  return true;
}

}  // namespace

// A page never holds more slots than exist, whatever the layout asks.
int save_page_size() { return std::clamp(g_config.slot_columns * g_config.slot_rows, 1, SAVE_SLOT_COUNT); }

int first_slot_of_page(int page) { return (page - 1) * save_page_size() + 1; }

std::string save_folder_path() { return g_strings.SaveFolder.empty() ? std::string("save") : g_strings.SaveFolder; }

std::string slot_file_path(int slot) {
  char name[16];
  std::snprintf(name, sizeof name, "save%02d.sav", slot);
  return save_folder_path() + "/" + name;
}

bool is_save_slot(int slot) { return slot >= 1 && slot <= SAVE_SLOT_COUNT; }

bool slot_file_exists(int slot) { return platform::is_regular_file(slot_file_path(slot)); }

bool is_rotating_first_slot(int slot) {
  for (const int page : {g_config.quick_save_page, g_config.auto_save_page}) {
    if (page > 0 && first_slot_of_page(page) == slot) return true;
  }
  return false;
}

std::string new_save_path(int first) { return slot_file_path(first) + ".new"; }

bool rotate_in_new_save(int first) {
  const int last = std::min(first + rotating_slots() - 1, SAVE_SLOT_COUNT);
  return make_room_at(first, last) &&
         g_slot_file_renames.rename_no_replace(new_save_path(first), slot_file_path(first));
}

bool is_quick_or_auto_slot(int slot) {
  const int page = (slot - 1) / save_page_size() + 1;
  return page == g_config.quick_save_page || page == g_config.auto_save_page;
}

bool write_save(int slot) {
  if (slot == 0) return write_system_data();
  if (!is_save_slot(slot)) {
    print_report("there is no save slot %d", slot);
    return false;
  }
  if (GameState()[PLAY_STATE] != PLAY_GAME) return false;
  (void)write_system_data();  // a failure is reported; the slot is written all the same
  const std::optional<SlotFile> file = build_slot_file();
  if (!file) return false;
  const std::string path = slot_file_path(slot);
  if (!platform::write_file_atomically(path, file->bytes.data(), file->bytes.size()))
    return save_failed("could not write " + path + "; " + left_at(path));
  note_slot_written(slot, file->title);
  if (!is_quick_or_auto_slot(slot)) store_latest_save(slot, g_save_slots.current_page);
  return true;
}

bool load_save(int slot) {
  if (slot == 0) {
    if (!std::exchange(g_system_data_read, true)) load_system_data();
    return false;
  }
  if (!is_save_slot(slot)) {
    print_report("there is no save slot %d", slot);
    return false;
  }
  return load_slot(slot);
}

bool quick_save_allowed() {
  return GameState()[SAVE_LOCK] < SAVE_LOCK_NO_SAVING && GameState()[PLAY_STATE] == PLAY_GAME;
}

bool quick_load_allowed() { return GameState()[SAVE_LOCK] < SAVE_LOCK_NO_SAVING_OR_LOADING; }

bool quick_save() { return quick_save_allowed() && save_rotating(g_config.quick_save_page); }

bool auto_save() { return GameState()[SAVE_LOCK] <= SAVE_LOCK_NONE && save_rotating(g_config.auto_save_page); }

void quick_load() {
  // A slot that cannot be loaded is reported; there is nothing more to do.
  if (quick_load_allowed() && g_config.quick_save_page != 0)
    (void)load_save(first_slot_of_page(g_config.quick_save_page));
}
