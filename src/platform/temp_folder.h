// The engine's private temporary folder, made with mkdtemp on first use and
// removed with everything in it at exit.
#pragma once

#include <string>

namespace platform {

// The folder's path, ending in '/'; created on first call.
const std::string& temp_folder();
// A path inside the temporary folder for an entry name from game data; the
// name is sanitised so it can never leave the folder.
std::string temp_file_path(const std::string& entry_name);
// Removes the folder and its files (also registered to run at exit).
void remove_temp_folder();

}  // namespace platform
