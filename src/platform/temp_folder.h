// The engine's private temporary folder, made with mkdtemp on first use and
// removed with everything in it at exit.
#pragma once

#include <string>

namespace platform {

// The folder's path, ending in '/'; created on first call. Empty when it
// cannot be made (each call tries again).
const std::string& temp_folder();
// The folder's path when it was made, else empty; never tries to make it.
const std::string& existing_temp_folder();
// A path inside the temporary folder for an entry name from game data; the
// name is sanitised so it can never leave the folder, and a long one is cut
// with its extension kept. Empty when the folder cannot be made, which is
// printed on stderr, once for each request.
std::string temp_file_path(const std::string& entry_name);
// Removes the folder and its files (also registered to run at exit).
void remove_temp_folder();

}  // namespace platform
