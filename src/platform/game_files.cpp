#include "platform/game_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/sjis.h"
#include "base/state_reset.h"

namespace platform {

namespace {

std::string root_folder;

void reset_game_root() { root_folder.clear(); }
const bool game_root_reset_registered = register_state_reset(reset_game_root);

bool has_non_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Splits a game name at '\' and '/' into its components, dropping empty
// and "." ones. The name is walked by Shift-JIS characters, since a trail
// byte may be 0x5C ('\', as in "表" or "ソ") without being a separator.
// Absolute names, drive prefixes, ".." and NUL bytes are refused: a name
// from game data may never reach outside the game folder.
std::optional<std::vector<std::string>> split_game_name(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  if (is_separator(name[0])) return std::nullopt;
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  auto end_part = [&] {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (size_t pos = 0; pos < name.size();) {
    const size_t length = sjis_char_length(name, pos);
    if (length == 1 && is_separator(name[pos])) {
      if (!end_part()) return std::nullopt;
    } else {
      part.append(name, pos, length);
    }
    pos += length;
  }
  if (!end_part() || parts.empty()) return std::nullopt;
  return parts;
}

std::string join(const std::string& folder, const std::string& entry) {
  if (folder.empty()) return entry;
  if (folder.back() == '/') return folder + entry;
  return folder + "/" + entry;
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool is_folder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Game names are Shift-JIS; names on disk are taken as UTF-8 when they hold
// more than ASCII, so "セーブ" in a script finds a folder written in UTF-8.
bool entry_matches(const std::string& disk_name, const std::string& component) {
  if (sjis_equal_nocase(disk_name, component)) return true;
  return has_non_ascii(disk_name) && sjis_equal_nocase(utf8_to_cp932(disk_name), component);
}

// The entry of folder that matches component without regard to case.
std::optional<std::string> find_entry(const std::string& folder, const std::string& component) {
  if (exists(join(folder, component))) return component;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir)) {
    std::string disk_name = entry->d_name;
    if (disk_name == "." || disk_name == "..") continue;
    if (entry_matches(disk_name, component)) {
      found = disk_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

// The path with every symbolic link, "." and ".." resolved; nullopt when it
// does not lead to an existing file or folder.
std::optional<std::string> real_path(const std::string& path) {
  char* real = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string result(real);
  std::free(real);
  return result;
}

// Whether the path still lies inside the game root once symbolic links are
// followed. Game data is untrusted: a link in the game folder must not lead
// the engine to read or write files elsewhere.
bool stays_inside_root(const std::string& path) {
  const std::optional<std::string> root = real_path(root_folder);
  const std::optional<std::string> real = real_path(path);
  if (!root || !real) return false;
  const std::string prefix = root->back() == '/' ? *root : *root + "/";
  return *real == *root || real->compare(0, prefix.size(), prefix) == 0;
}

// Resolves the first `count` components below the root; returns the real
// path they name.
std::optional<std::string> resolve_components(const std::vector<std::string>& parts, size_t count) {
  std::string path = root_folder;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && !is_folder(path)) return std::nullopt;
    std::optional<std::string> entry = find_entry(path, parts[i]);
    if (!entry) return std::nullopt;
    path = join(path, *entry);
  }
  return path;
}

}  // namespace

void set_game_root(const std::string& folder) { root_folder = folder; }

const std::string& game_root() { return root_folder; }

std::optional<std::string> resolve_game_path(const std::string& name) {
  std::optional<std::vector<std::string>> parts = split_game_name(name);
  if (!parts) return std::nullopt;
  std::optional<std::string> path = resolve_components(*parts, parts->size());
  if (!path || !stays_inside_root(*path)) return std::nullopt;
  return path;
}

bool game_path_leads_outside(const std::string& name) {
  std::optional<std::vector<std::string>> parts = split_game_name(name);
  if (!parts) return false;
  std::optional<std::string> path = resolve_components(*parts, parts->size());
  return path && !stays_inside_root(*path);
}

std::optional<std::string> resolve_game_path_for_writing(const std::string& name) {
  if (!name.empty() && (name.back() == '\\' || name.back() == '/')) return std::nullopt;  // names a folder
  std::optional<std::vector<std::string>> parts = split_game_name(name);
  if (!parts) return std::nullopt;
  std::optional<std::string> folder = resolve_components(*parts, parts->size() - 1);
  if (!folder || !is_folder(folder->empty() ? "." : *folder) || !stays_inside_root(*folder)) return std::nullopt;
  const std::string& last = parts->back();
  if (std::optional<std::string> existing = find_entry(*folder, last)) {
    // An existing entry may be a link; it must lead to a file inside too.
    std::string path = join(*folder, *existing);
    if (!stays_inside_root(path)) return std::nullopt;
    return path;
  }
  // A new file is named in UTF-8 on disk, as the lookup above expects.
  std::string disk_name = has_non_ascii(last) ? cp932_to_utf8(last) : last;
  return join(*folder, disk_name);
}

std::FILE* open_game_file(const std::string& name) {
  std::optional<std::string> path = resolve_game_path(name);
  if (!path) return nullptr;
  struct stat info;
  if (stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  return std::fopen(path->c_str(), "rb");
}

bool write_all_at(int fd, const void* data, size_t size, uint64_t offset) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace {

constexpr std::string_view ATOMIC_TEMPORARY_SUFFIX = ".tmp";
constexpr char ATOMIC_TEMPORARY_LETTERS[] = "XXXXXX";  // what mkstemp fills in

}  // namespace

bool is_atomic_write_temporary(std::string_view rest) {
  return rest.size() == ATOMIC_TEMPORARY_SUFFIX.size() + sizeof ATOMIC_TEMPORARY_LETTERS - 1 &&
         rest.starts_with(ATOMIC_TEMPORARY_SUFFIX);
}

bool write_file_atomically(const std::string& path, const void* data, size_t size) {
  return write_file_atomically(path, {FilePart{data, size}});
}

void sync_folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool write_file_atomically(const std::string& path, std::initializer_list<FilePart> parts) {
  return write_file_atomically(path, [parts](int fd) {
    uint64_t offset = 0;
    for (const FilePart& part : parts) {
      if (!write_all_at(fd, part.data, part.size, offset)) return false;
      offset += part.size;
    }
    return true;
  });
}

bool write_file_atomically(const std::string& path, const std::function<bool(int fd)>& write_content) {
  std::string temp_path = path + std::string(ATOMIC_TEMPORARY_SUFFIX) + ATOMIC_TEMPORARY_LETTERS;
  int fd = mkstemp(temp_path.data());
  if (fd < 0) return false;

  // Keep the old file's permissions; a new file gets the usual 0644.
  struct stat old_info;
  fchmod(fd, stat(path.c_str(), &old_info) == 0 ? (old_info.st_mode & 07777) : 0644);

  bool ok = write_content(fd) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temp_path.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp_path.c_str());
    return false;
  }
  sync_folder_of(path);  // the rename itself made durable
  return true;
}

}  // namespace platform
