#include "screens/save_recovery.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "platform/game_files.h"
#include "screens/save_slot_files.h"
#include "screens/saves.h"

namespace {

constexpr std::string_view SLOT_PREFIX = "save";
constexpr std::string_view SLOT_EXTENSION = ".sav";
constexpr std::string_view NEW_SUFFIX = ".new";

std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

// A name that starts with a slot file's own name ("save05.sav", "save00.sav"
// for the system data file): the slot and what follows that name.
struct SlotName {
  int slot = -1;
  std::string_view rest;
};

SlotName split_slot_name(std::string_view name) {
  if (!name.starts_with(SLOT_PREFIX)) return {};
  const size_t extension = name.find(SLOT_EXTENSION, SLOT_PREFIX.size());
  if (extension == std::string_view::npos) return {};
  const std::string_view digits = name.substr(SLOT_PREFIX.size(), extension - SLOT_PREFIX.size());
  int slot = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), slot);
  if (error != std::errc() || end != digits.data() + digits.size() || slot < 0 || slot > SAVE_SLOT_COUNT) return {};
  const size_t rest_at = extension + SLOT_EXTENSION.size();
  const std::string path = slot_file_path(slot);
  if (name.substr(0, rest_at) != std::string_view(path).substr(path.rfind('/') + 1)) return {};  // "save5.sav"
  return {slot, name.substr(rest_at)};
}

// What a write through a temporary file leaves when it is cut short:
// ".tmpXXXXXX", also after ".new".
bool is_temporary_rest(std::string_view rest) {
  if (rest.starts_with(NEW_SUFFIX)) rest.remove_prefix(NEW_SUFFIX.size());
  return platform::is_atomic_write_temporary(rest);
}

// A regular file (not a link to one) of a slot file's size.
bool whole_slot_file(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         slot_file_banks_at(static_cast<size_t>(info.st_size)).has_value();
}

// Both names for one file: a rename by link and unlink cut off between the two.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return lstat(a.c_str(), &first) == 0 && lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A quick or auto save is written whole under "saveNN.sav.new" and then
// rotated in: the older saves move down and the new one takes the first
// slot. A run that ended anywhere in between has its rotation finished now,
// whether or not it had begun, so the newest save is never lost. Only a
// ".new" that is no whole save goes.
void settle_new_save(int slot) {
  const std::string path = slot_file_path(slot);
  const std::string fresh = new_save_path(slot);
  if (!whole_slot_file(fresh) || same_file(fresh, path)) {
    unlink(fresh.c_str());
    return;
  }
  if (is_rotating_first_slot(slot)) {
    if (!rotate_in_new_save(slot)) {
      print_report("the newest save could not be moved into slot %d; it stays as %s", slot, fresh.c_str());
    }
    return;
  }
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 && platform::rename_no_replace(fresh, path)) return;
  print_report("%s stays: slot %d, no longer a quick- or auto-save slot, is taken", fresh.c_str(), slot);
}

// Something under the swap name that is no save (a short file, a folder, a
// link, a FIFO) never goes into a slot; it is kept aside for a look, and the
// name is free for the next swap.
void set_aside(const std::string& path) {
  const std::string aside = path + ".bad";
  if (platform::rename_no_replace(path, aside)) {
    print_report("%s is no save; it was set aside as %s", path.c_str(), aside.c_str());
  } else {
    print_report("%s is no save and could not be set aside; moves that swap saves may fail", path.c_str());
  }
}

// A swap that could not exchange the two files in one step parks one of them
// under the swap name; after a run that ended there it may be the only copy
// of that save, so it is never deleted: it moves into the first empty slot
// outside the quick- and auto-save pages, and stays when there is none.
void place_parked_save(const std::string& folder) {
  const std::string parked = folder + "/" + SWAP_FILE_NAME;
  struct stat info;
  if (lstat(parked.c_str(), &info) != 0) return;
  if (!whole_slot_file(parked)) return set_aside(parked);
  for (int slot = 1; slot <= SAVE_SLOT_COUNT; ++slot) {
    if (is_quick_or_auto_slot(slot) || slot_file_exists(slot)) continue;
    if (!platform::rename_no_replace(parked, slot_file_path(slot))) continue;
    print_report("a save left by an unfinished move is now in slot %d", slot);
    return;
  }
}

}  // namespace

void recover_interrupted_saves() {
  const std::string folder = save_folder_path();
  for (const std::string& name : folder_entries(folder)) {
    const SlotName slot_name = split_slot_name(name);
    if (slot_name.slot < 0) continue;
    if (slot_name.rest == NEW_SUFFIX && is_save_slot(slot_name.slot)) {
      settle_new_save(slot_name.slot);
    } else if (is_temporary_rest(slot_name.rest)) {
      unlink((folder + "/" + name).c_str());
    }
  }
  place_parked_save(folder);
}
