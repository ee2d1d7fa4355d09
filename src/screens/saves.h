// The player's progress on disk: the save slot files "saveNN.sav" (slots 1 to
// 100, each a whole game) and the system data file "save00.sav" (read-text
// flags, seen pictures, persistent flags, settings and the global bytes of
// bank B), with quick save, auto save and quick load. Every file is written
// through a temporary file, flushed and renamed, so a crash keeps the old one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/config_layout.h"

constexpr size_t SAVE_RECORD_SIZE = 32768;
// Everything of a slot file after its record and its thumbnail.
constexpr size_t SAVE_BANKS_SIZE = 67250;

// What the save screen shares with the saves: the slot titles and used marks
// (indexed by slot - 1), the slot written last by an ordinary save, and the
// page the save screen shows.
struct SaveSlotBook {
  std::array<std::string, SAVE_SLOT_COUNT> titles;
  std::array<int32_t, SAVE_SLOT_COUNT> used{};
  int32_t latest_save = 0;
  int32_t current_page = 0;
};
extern SaveSlotBook g_save_slots;

// n = 0 writes the system data file; n in 1-100 writes it and then slot n,
// only while S1 = 1. True only when slot n (or, for 0, the system data
// file) was written.
[[nodiscard]] bool write_save(int slot);
// n = 0 reads the system data file (start-up); n in 1-100 loads slot n and
// resumes the game from it. True when a slot was loaded.
[[nodiscard]] bool load_save(int slot);
// The newest save into the first slot of the quick-save or auto-save page,
// the older ones moved down. True when the save was written.
// Every way to a quick save or load checks the save lock as it acts, not
// when its button or menu item was drawn: the script may have set S0 since.
[[nodiscard]] bool quick_save();
[[nodiscard]] bool auto_save();
// Loads the first slot of the quick-save page.
void quick_load();
// S0 below 1 and a game in play.
bool quick_save_allowed();
// S0 below 2.
bool quick_load_allowed();
// A save the player asked for did not reach the disk: one line on stderr
// for whoever runs the game from a shell, and the failed-save notice
// ("セーブできませんでした") for the player. Always false.
bool save_failed(const std::string& why);

// Slot bookkeeping.
int save_page_size();                // slot_columns x slot_rows, 1 to SAVE_SLOT_COUNT
int first_slot_of_page(int page);    // page from 1
// The folder that holds the slot files and the system data file.
std::string save_folder_path();
std::string slot_file_path(int slot);  // 0: the system data file
bool is_save_slot(int slot);           // 1 to SAVE_SLOT_COUNT
// A slot whose name is not a regular file (a FIFO, a folder) counts as empty.
bool slot_file_exists(int slot);
// A slot on the quick-save or the auto-save page.
bool is_quick_or_auto_slot(int slot);
// The first slot of the quick-save or the auto-save page.
bool is_rotating_first_slot(int slot);
// Where a quick or auto save into first waits until the older saves moved.
std::string new_save_path(int first);
// The end of a quick or auto save, also run at start-up for one a kill cut
// short: the saves from first on move down by one to make room (the oldest
// of the rotating slots goes when all are used), then the new save waiting
// under new_save_path(first) takes first. Stops at the first step that
// fails, every save still whole under some name.
[[nodiscard]] bool rotate_in_new_save(int first);
// A thumbnail's size in pixels; 0 x 0 when the configured size cannot be one.
struct ThumbnailSize {
  int width = 0;
  int height = 0;
  size_t bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
};
// The thumbnail a save writes: thumb_width x thumb_height, each side at most
// the game screen's, since a thumbnail never needs more pixels than the
// screen shows.
ThumbnailSize saved_thumbnail_size();
// The thumbnail as the configuration asks for it, which files written before
// the bound keep.
ThumbnailSize asked_thumbnail_size();
// Bytes of the thumbnail a save writes.
size_t thumbnail_bytes();
// Where the banks of a slot file of that size start (after its record and its
// thumbnail), or nothing when no slot file has that size. In a game whose
// thumbnail is larger than its picture, files with the thumbnail as asked
// and files without one (as earlier builds wrote them there) are read too.
std::optional<size_t> slot_file_banks_at(size_t file_size);
