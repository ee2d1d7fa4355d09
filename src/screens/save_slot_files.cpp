/*
 * Reads slot titles from the save files, keeps the newest-save mark both in g_save_slots and in
 * the text store, and deletes, copies, moves or swaps whole slot files. Moves go through the two
 * function pointers in g_slot_file_renames, which every state reset puts back to the platform's
 * exchange and no-replace rename. A swap tries the exchange first and falls back to three renames
 * through a parking name beside slot 1's file. Delete also clears that slot's used mark and title,
 * while a move carries the newest-save mark along with its save.
 */
#include "screens/save_slot_files.h"

#include <unistd.h>

#include <cstdio>

#include "base/report.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "platform/text_store.h"
#include "screens/saves.h"
#include "shell/config.h"
#include "shell/state.h"

SlotFileRenames g_slot_file_renames;

namespace {

void reset_slot_file_renames() {
  // Puts the platform functions back, so a replacement of either pointer lasts only until the next
  // state reset.
  g_slot_file_renames = SlotFileRenames{platform::exchange_files, platform::rename_no_replace};
}
const bool slot_file_renames_registered = register_state_reset(reset_slot_file_renames);

// The title starts at byte 2 of the file's first 256 bytes, so it holds at most 254 bytes.
constexpr size_t TITLE_AT = 2;
constexpr size_t TITLE_AREA = 256;

// The title bytes up to their NUL; without one, as many whole characters as
// the area holds.
std::string title_of(const std::vector<uint8_t>& head) {
  // A head shorter than 2 bytes clamps the start to its end and yields an empty text.
  std::string text(head.begin() + static_cast<long>(std::min(TITLE_AT, head.size())), head.end());
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) return text.substr(0, nul);
  size_t whole = 0;
  while (whole < text.size()) {
    // Walks whole Shift JIS characters; a character longer than what is left stops the walk before
    // it. With 254 bytes and a two-byte character at 253, next is 255, so 253 bytes are kept.
    const size_t next = whole + platform::sjis_char_length(text, whole);
    if (next > text.size()) break;
    whole = next;
  }
  return text.substr(0, whole);
}

std::string swap_file_path() {
  const std::string path = slot_file_path(1);
  // The parking file sits in the same folder as slot 1's file, which is the folder of every slot
  // file.
  return path.substr(0, path.rfind('/') + 1) + SWAP_FILE_NAME;
}

// The three renames through the parking name, each undone when a later one
// fails, so both saves always exist under some name.
bool swap_through_parking(const std::string& source, const std::string& target) {
  const std::string parked = swap_file_path();
  const auto rename = g_slot_file_renames.rename_no_replace;
  if (!rename(target, parked)) return false;
  if (!rename(source, target)) {
    // Undoes the first step: target's save comes back from the parking name.
    rename(parked, target);
    return false;
  }
  if (!rename(parked, source)) {
    // Source's old save now sits at target: it goes back to source first, and only then the parked
    // save returns to target, undoing the steps in reverse order.
    if (rename(target, source)) rename(parked, target);
    return false;
  }
  return true;
}

bool swap_files(const std::string& source, const std::string& target) {
  // The three-rename path is tried only when the one-step exchange returns false.
  return g_slot_file_renames.exchange(source, target) || swap_through_parking(source, target);
}

}  // namespace

std::string read_slot_title(int slot) {
  const int fd = platform::open_regular_file(slot_file_path(slot));
  if (fd < 0) return "";
  std::vector<uint8_t> head(TITLE_AREA);
  const ssize_t read_bytes = pread(fd, head.data(), head.size(), 0);
  close(fd);
  // A failed or empty read shrinks head to zero, so the title is empty; a file shorter than 256
  // bytes keeps only what was read.
  head.resize(read_bytes > 0 ? static_cast<size_t>(read_bytes) : 0);
  return title_of(head);
}

void read_all_slot_titles() {
  for (int slot = 1; slot <= SAVE_SLOT_COUNT; ++slot) {
    const bool used = slot_file_exists(slot);
    g_save_slots.used[slot - 1] = used ? 1 : 0;
    g_save_slots.titles[slot - 1] = used ? read_slot_title(slot) : "";
  }
}

int stored_latest_save() {
  const int slot = platform::read_store_integer(player_values_key(), g_strings.registry_section, "LATEST_SAVE", 0);
  // A stored number outside 0 to SAVE_SLOT_COUNT reads as 0, no newest save.
  return slot >= 0 && slot <= SAVE_SLOT_COUNT ? slot : 0;
}

int stored_latest_save_page() {
  return platform::read_store_integer(player_values_key(), g_strings.registry_section, "LATEST_SAVE_PAGE", 0);
}

void store_latest_save(int slot, int page) {
  g_save_slots.latest_save = slot;
  const std::string key = player_values_key();
  platform::write_store_integer(key, g_strings.registry_section, "LATEST_SAVE", slot);
  platform::write_store_integer(key, g_strings.registry_section, "LATEST_SAVE_PAGE", page);
}

// The page is zero-based: with 12 slots a page, slot 13 gives (13 - 1) / 12 = 1, and slot 0 stays
// on page 0.
void store_latest_save(int slot) { store_latest_save(slot, slot == 0 ? 0 : (slot - 1) / save_page_size()); }

bool delete_slot_file(int slot) {
  if (!is_save_slot(slot)) return false;
  const bool deleted = unlink(slot_file_path(slot).c_str()) == 0;
  // The used mark and title are cleared even when unlink fails; the result reports only the
  // unlink.
  g_save_slots.used[slot - 1] = 0;
  g_save_slots.titles[slot - 1].clear();
  if (slot == g_save_slots.latest_save) {
    g_save_slots.latest_save = 0;
    // Only LATEST_SAVE is rewritten; the stored page keeps its old value.
    platform::write_store_integer(player_values_key(), g_strings.registry_section, "LATEST_SAVE", 0);
  }
  return deleted;
}

bool copy_slot_file(int source, int target) {
  if (!is_save_slot(source) || !is_save_slot(target) || source == target) return false;
  if (platform::copy_file_atomically(slot_file_path(source), slot_file_path(target))) return true;
  // save_failed reports the failure and returns false.
  return save_failed("could not copy save slot " + std::to_string(source) + " to slot " + std::to_string(target));
}

bool move_slot_file(int source, int target) {
  if (!is_save_slot(source) || !is_save_slot(target) || source == target) return false;
  const std::string from = slot_file_path(source);
  const std::string to = slot_file_path(target);
  const bool swap = slot_file_exists(target);
  const bool moved = swap ? swap_files(from, to) : g_slot_file_renames.rename_no_replace(from, to);
  if (!moved) {
    print_report("could not move save slot %d to slot %d; both are as they were", source, target);
    return false;
  }
  // The mark is read once before either update, so moving it to target cannot make the second test
  // match. Only a swap carries a mark that sat on target back to source.
  const int latest = g_save_slots.latest_save;
  if (latest == source) store_latest_save(target);
  if (swap && latest == target) store_latest_save(source);
  return true;
}
