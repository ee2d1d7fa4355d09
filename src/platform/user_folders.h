// The player's own folders under the XDG base directories.
#pragma once

#include <string>

namespace platform {

// The folder that the environment variable names when it holds an absolute
// path, else fallback under the home folder ($HOME, else the password
// entry's); empty when no home folder is known.
std::string xdg_folder(const char* variable, const char* fallback_in_home);

// A name made safe as one component of a path: '/' and NUL become '_', and
// a name that is empty, "." or ".." becomes "_".
std::string safe_folder_name(const std::string& name);

}  // namespace platform
