// The single-instance guard: flock on a lock file named after the mutex under
// $XDG_RUNTIME_DIR (else the temporary folder). The kernel releases it if the
// process dies.
#pragma once

#include <string>

namespace platform {

// Returns a lock id >= 0, or -1 when another process holds the name.
int acquire_instance_lock(const std::string& name);
void release_instance_lock(int lock_id);

}  // namespace platform
