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

std::string temp_base() {
  const char* temp = std::getenv("TMPDIR");
  if (temp && temp[0] == '/') return temp;
  return "/tmp";
}

void remove_at_exit() { remove_temp_folder(); }

}  // namespace

const std::string& temp_folder() {
  if (!folder.empty()) return folder;
  std::string pattern = temp_base() + "/emaki-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    print_report("cannot create a temporary folder in %s", temp_base().c_str());
    return folder;
  }
  static const bool registered = std::atexit(remove_at_exit) == 0;
  (void)registered;
  folder = pattern + "/";
  return folder;
}

std::string temp_file_path(const std::string& entry_name) {
  const std::string& base = temp_folder();
  if (base.empty()) return "";
  std::string safe = entry_name.substr(0, kMaxEntryName);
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
