#include "platform/temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/report.h"

namespace platform {

namespace {

std::string folder;

// Longest entry name kept; file systems allow 255 bytes.
constexpr size_t kMaxEntryName = 200;
// Longest ending from the last '.' that a cut name keeps.
constexpr size_t kMaxExtension = 16;

std::string temp_base() {
  const char* temp = std::getenv("TMPDIR");
  if (temp && temp[0] == '/') return temp;
  return "/tmp";
}

void remove_at_exit() { remove_temp_folder(); }

// The name cut to the longest kept, with its extension still at its end:
// the players know a file by it (a movie by ".mpg").
std::string fitted_name(const std::string& name) {
  if (name.size() <= kMaxEntryName) return name;
  const size_t dot = name.rfind('.');
  const std::string extension = dot != std::string::npos && name.size() - dot <= kMaxExtension ? name.substr(dot) : "";
  return name.substr(0, kMaxEntryName - extension.size()) + extension;
}

}  // namespace

const std::string& temp_folder() {
  if (!folder.empty()) return folder;
  std::string pattern = temp_base() + "/emaki-XXXXXX";
  if (!mkdtemp(pattern.data())) return folder;
  static const bool registered = std::atexit(remove_at_exit) == 0;
  (void)registered;
  folder = pattern + "/";
  return folder;
}

const std::string& existing_temp_folder() { return folder; }

std::string temp_file_path(const std::string& entry_name) {
  const std::string& base = temp_folder();
  if (base.empty()) {
    print_report("cannot create a temporary folder in %s", temp_base().c_str());
    return "";
  }
  std::string safe = fitted_name(entry_name);
  for (char& c : safe) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
  return base + safe;
}

void remove_temp_folder() {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  folder.clear();
}

}  // namespace platform
