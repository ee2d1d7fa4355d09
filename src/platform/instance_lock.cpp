#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/report.h"

namespace platform {

namespace {

// Open lock descriptors by lock id; -1 marks a released id or a lock that
// could not be taken because its file or folder could not be opened.
std::vector<int> lock_files;

std::string lock_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return runtime;
  const char* temp = std::getenv("TMPDIR");
  if (temp && temp[0] == '/') return temp;
  return "/tmp";
}

// The lock file's name: the mutex name with only safe characters, and the
// user id so that users sharing /tmp do not stop each other.
std::string lock_path(const std::string& name) {
  std::string safe;
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    safe += plain ? c : '_';
  }
  return lock_folder() + "/emaki-" + std::to_string(geteuid()) + "-" + safe + ".lock";
}

int remember(int fd) {
  lock_files.push_back(fd);
  return static_cast<int>(lock_files.size()) - 1;
}

// In a folder shared with other users (/tmp), someone else could make the
// lock file first and hold it to keep the game from ever starting: only a
// file of our own counts.
bool owned_by_us(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && info.st_uid == geteuid();
}

bool flock_retrying(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Tries the exclusive lock every few milliseconds for wait_ms. The sleep in
// between is never restarted after a signal's handler has run, so a signal
// (the stop signals above all) ends the wait at once.
bool flock_waiting(int fd, int wait_ms) {
  constexpr int kTryEveryMs = 5;
  for (int waited = 0;; waited += kTryEveryMs) {
    if (flock_retrying(fd, LOCK_EX | LOCK_NB)) return true;
    if (errno != EWOULDBLOCK || waited >= wait_ms) return false;
    const timespec pause = {0, kTryEveryMs * 1000000L};
    if (nanosleep(&pause, nullptr) != 0) return false;
  }
}

// Takes the lock on fd without waiting, or closes fd and returns -1.
int lock_or_close(int fd) {
  if (flock_retrying(fd, LOCK_EX | LOCK_NB)) return remember(fd);
  close(fd);
  return -1;
}

}  // namespace

int acquire_instance_lock(const std::string& name) {
  std::string path = lock_path(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0 && !owned_by_us(fd)) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    // Without a lock file the guard cannot work; the game still runs.
    print_report("cannot use the lock file %s; not guarding against a second copy", path.c_str());
    return remember(-1);
  }
  return lock_or_close(fd);
}

int acquire_folder_lock(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // A folder that cannot be opened cannot be written either: whoever
    // writes into it reports that itself.
    print_report("cannot open the folder %s; not guarding it against another copy", folder.c_str());
    return remember(-1);
  }
  return lock_or_close(fd);
}

void release_lock(int lock_id) {
  if (lock_id < 0 || lock_id >= static_cast<int>(lock_files.size())) return;
  int& fd = lock_files[static_cast<size_t>(lock_id)];
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
  fd = -1;
}

WaitingFileLock::WaitingFileLock(const std::string& path, int wait_ms) {
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  opened_ = fd_ >= 0;
  if (fd_ >= 0 && !flock_waiting(fd_, wait_ms)) {
    close(fd_);
    fd_ = -1;
  }
}

WaitingFileLock::~WaitingFileLock() {
  if (fd_ >= 0) close(fd_);  // closing the last descriptor releases the flock
}

}  // namespace platform
