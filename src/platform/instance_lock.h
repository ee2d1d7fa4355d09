// The guards that keep copies of the engine apart, all on flock, which the
// kernel releases when the process dies:
// - the single-instance lock: a lock file named after the mutex under
//   $XDG_RUNTIME_DIR (else the temporary folder), taken by windowed runs;
// - the folder lock: a folder's own directory descriptor, so no file is
//   added to it; every run holds its save folder's, and every build of a
//   game (emaki-make) its work and game folders;
// - a lock on a lock file waited for a short while, for a short
//   read-change-write of a file that every copy shares (the settings file).
#pragma once

#include <string>

namespace platform {

// Returns a lock id >= 0, or -1 when another process holds the name.
int acquire_instance_lock(const std::string& name);
// Returns a lock id >= 0, or -1 when another process (or another open of the
// folder in this one) holds the folder. A folder that cannot be opened cannot
// be guarded: that is said on stderr and the id returned is still >= 0.
int acquire_folder_lock(const std::string& folder);
// Releases an instance or folder lock; releasing twice is harmless.
void release_lock(int lock_id);

// An exclusive flock on the file at path (made when missing) for the life of
// the object, waiting at most wait_ms while another process holds it; a
// signal that reaches the process ends the wait. When the file cannot be made
// or opened (a folder), or the wait ends without the lock, the object holds
// nothing and held() is false; opened() tells the two apart.
class WaitingFileLock {
 public:
  WaitingFileLock(const std::string& path, int wait_ms);
  ~WaitingFileLock();
  WaitingFileLock(const WaitingFileLock&) = delete;
  WaitingFileLock& operator=(const WaitingFileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  bool opened() const { return opened_; }

 private:
  int fd_ = -1;
  bool opened_ = false;
};

}  // namespace platform
