// Every run holds an flock on its save folder from the moment the folder is
// known to the exit, so two copies of the engine never write one save folder
// (the system data file, the slots) at once.
#pragma once

#include <string>

// Takes the lock on folder, first letting go of one this run already holds.
// False when another copy holds it.
[[nodiscard]] bool lock_save_folder(const std::string& folder);
void unlock_save_folder();
