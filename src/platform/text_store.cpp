#include "platform/text_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "base/report.h"
#include "platform/user_folders.h"
#include "base/state_reset.h"
#include "platform/game_files.h"
#include "platform/instance_lock.h"

// The file holds lines of two kinds, every byte outside printable ASCII and
// the bytes \ [ ] = # escaped (\\ and \xHH), so any byte string round-trips
// and the file stays plain ASCII:
//   [KEY][SECTION]
//   NAME=VALUE
// A line that does not read this way is ignored, as are the entries under a
// header that does not read.

namespace platform {

namespace {

using Section = std::map<std::string, std::string>;
using SectionId = std::pair<std::string, std::string>;  // key, section

struct TextStore {
  bool loaded = false;
  // The file held lines that did not read: they are kept aside before the
  // next write replaces the file.
  bool damaged = false;
  std::map<SectionId, Section> sections;
};

// A store of a few settings is a few kilobytes; a larger file is damaged
// and is not read.
constexpr off_t kLargestStoreFile = 1 << 20;

TextStore store;

// Values whose write failed: they hold for the run, go into the file with
// the next write that succeeds, and a setting that keeps failing (a full
// disk, another copy holding the lock) is reported once.
std::map<SectionId, Section> unsaved;
std::set<std::pair<SectionId, std::string>> reported_unsaved;

// How long a write waits for another copy's lock: a copy stopped mid-write
// (Ctrl+Z) must not freeze this one. Once a wait has failed, later writes
// only try the lock, until one gets it: a copy that keeps holding it must
// not cost every write the whole wait.
constexpr int kLockWaitMs = 500;
bool lock_wait_failed = false;

const bool text_store_reset_registered = register_state_reset(reset_text_store);

std::string store_folder() {
  std::string home = xdg_folder("XDG_CONFIG_HOME", ".config");
  return home.empty() ? "" : home + "/emaki";
}

std::string store_file(const std::string& folder) { return folder + "/registry.ini"; }

// Beside the file, not the file itself: the file is replaced by a rename on
// every write, and a lock on the replaced file would guard nothing.
std::string store_lock_file(const std::string& folder) { return folder + "/registry.ini.lock"; }

bool needs_escape(unsigned char byte) {
  return byte < 0x20 || byte >= 0x7F || byte == '\\' || byte == '[' || byte == ']' || byte == '=' || byte == '#';
}

std::string escape(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (needs_escape(byte)) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      i += 1;
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && hex_value(text[i + 2]) >= 0 && hex_value(text[i + 3]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 2]) * 16 + hex_value(text[i + 3]));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// "[KEY][SECTION]"; brackets inside the names are always escaped.
std::optional<SectionId> parse_header(std::string_view line) {
  if (line.size() < 4 || line.front() != '[' || line.back() != ']') return std::nullopt;
  size_t key_end = line.find(']');
  if (key_end + 1 >= line.size() || line[key_end + 1] != '[') return std::nullopt;
  std::string_view section = line.substr(key_end + 2, line.size() - key_end - 3);
  if (section.find_first_of("[]") != std::string_view::npos) return std::nullopt;
  std::optional<std::string> key_text = unescape(line.substr(1, key_end - 1));
  std::optional<std::string> section_text = unescape(section);
  if (!key_text || !section_text) return std::nullopt;
  return SectionId{*key_text, *section_text};
}

// Reads one line into the store; false when it does not read.
bool read_store_line(const std::string& line, Section*& current) {
  if (line.empty() || line[0] == '#') return true;
  if (line[0] == '[') {
    std::optional<SectionId> id = parse_header(line);
    current = id ? &store.sections[*id] : nullptr;
    return id.has_value();
  }
  size_t equals = line.find('=');
  if (!current || equals == std::string::npos) return false;
  std::optional<std::string> name = unescape(std::string_view(line).substr(0, equals));
  std::optional<std::string> value = unescape(std::string_view(line).substr(equals + 1));
  if (!name || !value) return false;
  (*current)[*name] = *value;
  return true;
}

void load_store() {
  store.loaded = true;
  std::string folder = store_folder();
  if (folder.empty()) return;
  const std::string path = store_file(folder);
  // Only a regular file is read: anything else (a pipe that never ends, a
  // folder) would hang or fail the read.
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  if (info.st_size > kLargestStoreFile) {
    print_report("%s is too large to be a settings file; not read", path.c_str());
    store.damaged = true;
    return;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    // Unreadable now is not empty: it is not replaced without a copy.
    store.damaged = true;
    return;
  }
  Section* current = nullptr;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!read_store_line(line, current)) store.damaged = true;
  }
}

// Copies a damaged file to the same name with ".bad" added before it is
// replaced, so what did not read is not lost.
bool keep_damaged_file_aside(const std::string& path) {
  std::error_code error;
  std::filesystem::copy_file(path, path + ".bad", std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    print_report("%s is damaged and cannot be kept aside (%s); settings not saved", path.c_str(),
                 error.message().c_str());
    return false;
  }
  print_report("%s was damaged; kept as %s.bad", path.c_str(), path.c_str());
  return true;
}

TextStore& loaded_store() {
  if (!store.loaded) load_store();
  return store;
}

bool make_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return false;
  return make_folder(path.substr(0, slash)) && mkdir(path.c_str(), 0700) == 0;
}

bool save_store(const std::string& folder) {
  std::ostringstream text;
  text << "# Emaki settings. Bytes outside plain ASCII and \\ [ ] = # are written as \\xHH.\n";
  for (const auto& [id, entries] : store.sections) {
    text << '[' << escape(id.first) << "][" << escape(id.second) << "]\n";
    for (const auto& [name, value] : entries) text << escape(name) << '=' << escape(value) << '\n';
  }
  std::string bytes = text.str();
  const std::string path = store_file(folder);
  if (store.damaged && !keep_damaged_file_aside(path)) return false;
  if (!write_file_atomically(path, bytes.data(), bytes.size())) return false;
  store.damaged = false;
  return true;
}

// A setting that cannot be written still holds for this run; the player is
// told, as a failed save is reported, that unless a later write takes it
// along it will not be there next time.
bool hold_unsaved_setting(const SectionId& id, const std::string& name, const std::string& value,
                          const std::string& where) {
  loaded_store().sections[id][name] = value;
  unsaved[id][name] = value;
  if (reported_unsaved.insert({id, name}).second)
    print_report("could not write the setting %s to %s; it holds until the game ends", name.c_str(), where.c_str());
  return false;
}

std::optional<int> parse_int(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  std::string digits = text.substr(start, end - start + 1);
  errno = 0;
  char* stop = nullptr;
  long long value = std::strtoll(digits.c_str(), &stop, 10);
  if (errno != 0 || *stop != '\0' || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::string read_store_string(const std::string& key, const std::string& section, const std::string& name,
                              const std::string& fallback) {
  const auto& sections = loaded_store().sections;
  auto found_section = sections.find({key, section});
  if (found_section == sections.end()) return fallback;
  auto found = found_section->second.find(name);
  return found == found_section->second.end() ? fallback : found->second;
}

int read_store_integer(const std::string& key, const std::string& section, const std::string& name,
                       int fallback) {
  std::string text = read_store_string(key, section, name, "");
  return parse_int(text).value_or(fallback);
}

// Every copy of the engine shares the file: under the lock, the write
// starts from the file as it is now, so a value another copy wrote since this
// one read it is kept, and only this value changes.
bool write_store_string(const std::string& key, const std::string& section, const std::string& name,
                        const std::string& value) {
  const std::string folder = store_folder();
  const SectionId id{key, section};
  if (folder.empty() || !make_folder(folder))
    return hold_unsaved_setting(id, name, value, folder.empty() ? "no settings folder" : folder);
  const WaitingFileLock lock(store_lock_file(folder), lock_wait_failed ? 0 : kLockWaitMs);
  if (!lock.opened())
    return hold_unsaved_setting(id, name, value,
                                store_file(folder) + " (its lock file " + store_lock_file(folder) + " cannot be opened)");
  lock_wait_failed = !lock.held();
  if (lock_wait_failed) return hold_unsaved_setting(id, name, value, store_file(folder) + " (it is locked)");
  store = TextStore{};
  load_store();
  for (const auto& [held_id, values] : unsaved)
    for (const auto& [held_name, held_value] : values) store.sections[held_id][held_name] = held_value;
  store.sections[id][name] = value;
  if (!save_store(folder)) return hold_unsaved_setting(id, name, value, store_file(folder));
  // Every held value went in: a later failure is a new one, told again.
  unsaved.clear();
  reported_unsaved.clear();
  return true;
}

bool write_store_integer(const std::string& key, const std::string& section, const std::string& name,
                         int value) {
  return write_store_string(key, section, name, std::to_string(value));
}

void reset_text_store() {
  store = TextStore{};
  lock_wait_failed = false;
  unsaved.clear();
  reported_unsaved.clear();
}

}  // namespace platform
