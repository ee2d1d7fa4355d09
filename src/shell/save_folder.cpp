#include "shell/save_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/report.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "platform/user_folders.h"
#include "shell/startup.h"
#include "shell/state.h"

namespace {

namespace fs = std::filesystem;

// Whether a file can be made in the folder: a probe file is created and
// removed at once. Permission bits alone do not tell (a read-only mount,
// access lists), so the folder is really written.
bool folder_takes_files(const std::string& folder) {
  std::string probe = folder + "/.emaki-write-test-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

// GAME/save, made when missing; nullopt when it cannot be made or written.
// A folder already there under another letter case ("Save") is the save
// folder.
std::optional<std::string> game_save_folder() {
  const std::optional<std::string> existing = platform::resolve_game_path("save");
  if (!existing) mkdir("save", 0755);
  const std::string name = existing ? fs::path(*existing).filename().string() : "save";
  const std::string folder = current_folder() + "/" + name;
  if (!folder_takes_files(folder)) return std::nullopt;
  return folder;
}

bool folder_is_empty(const std::string& folder) {
  std::error_code error;
  return fs::is_empty(folder, error) && !error;
}

// The saves of a read-only GAME/save, copied into the new save folder on
// the first start, so a game that shipped or kept saves there goes on from
// them. Only regular files are copied; a file that cannot be is reported.
void copy_shipped_saves(const std::string& to) {
  const std::optional<std::string> from = platform::resolve_game_path("save");
  std::error_code error;
  if (!from || !fs::is_directory(*from, error)) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(*from, error)) {
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
    const std::string target = to + "/" + entry.path().filename().string();
    if (!platform::copy_file_atomically(entry.path().string(), target)) {
      print_report("cannot copy the save %s into %s", entry.path().c_str(), to.c_str());
    }
  }
}

}  // namespace

std::string player_data_folder_name(const std::string& registry_key) {
  return platform::safe_folder_name(platform::cp932_to_utf8(registry_key));
}

void settle_save_folder() {
  g_strings.PlayerDataFolder.clear();
  if (const std::optional<std::string> folder = game_save_folder()) {
    g_strings.SaveFolder = *folder;
    return;
  }
  const std::string data_home = platform::xdg_folder("XDG_DATA_HOME", ".local/share");
  const std::string folder = data_home + "/emaki/" + player_data_folder_name(g_strings.registry_key);
  std::error_code ignored;  // a folder that cannot be made fails the probe below
  if (!data_home.empty()) fs::create_directories(folder, ignored);
  if (data_home.empty() || !folder_takes_files(folder)) {
    // Nowhere to write: the engine still plays, and each save reports its
    // own failure.
    print_report("neither the game folder's \"save\" nor %s can be written; nothing will be saved", folder.c_str());
    g_strings.SaveFolder = current_folder() + "/save";
    return;
  }
  if (folder_is_empty(folder)) copy_shipped_saves(folder);
  g_strings.SaveFolder = folder;
  g_strings.PlayerDataFolder = folder;
}
