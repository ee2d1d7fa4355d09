/*
 * Works out the player's folder paths from the environment, falling back on the password entry,
 * and makes arbitrary names usable as one path component.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::string xdg_folder(const char* variable, const char* fallback_in_home) {
  const char* xdg = std::getenv(variable);
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/" + fallback_in_home;
  // Reached only when neither variable holds an absolute path; the entry's folder is turned into a
  // string at once.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
    return std::string(entry->pw_dir) + "/" + fallback_in_home;
  }
  return "";
}

std::string safe_folder_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "_";
  std::string safe = name;
  for (char& c : safe) {
    if (c == '/' || c == '\0') c = '_';
  }
  return safe;
}

}  // namespace platform
