#include "shell/save_folder_lock.h"

#include "base/state_reset.h"
#include "platform/instance_lock.h"

namespace {

int g_save_folder_lock = -1;

// A test that stops mid-run must not leave the folder held for the next one.
const bool save_folder_lock_registered = register_state_reset(unlock_save_folder);

}  // namespace

bool lock_save_folder(const std::string& folder) {
  unlock_save_folder();
  g_save_folder_lock = platform::acquire_folder_lock(folder);
  return g_save_folder_lock >= 0;
}

void unlock_save_folder() {
  platform::release_lock(g_save_folder_lock);
  g_save_folder_lock = -1;
}
