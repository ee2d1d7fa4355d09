// Renames that must not replace a file, swaps, and whole-file copies and
// reads, beside write_file_atomically: the save files rotate and copy
// through these, so no crash leaves a slot half written or lost.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/game_files.h"

namespace platform {

namespace {

int rename_with_flags(const std::string& from, const std::string& to, unsigned flags) {
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
}

// Where the file system has no renameat2 flags, a hard link refuses an
// existing name just as well; the old name is then removed.
bool link_then_unlink(const std::string& from, const std::string& to) {
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

}  // namespace

bool rename_no_replace(const std::string& from, const std::string& to) {
  bool ok = rename_with_flags(from, to, RENAME_NOREPLACE) == 0;
  if (!ok && (errno == EINVAL || errno == ENOSYS)) ok = link_then_unlink(from, to);
  if (ok) sync_folder_of(to);
  return ok;
}

bool exchange_files(const std::string& a, const std::string& b) {
  if (rename_with_flags(a, b, RENAME_EXCHANGE) != 0) return false;
  sync_folder_of(a);
  sync_folder_of(b);
  return true;
}

int open_regular_file(const std::string& path, off_t* size) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  if (size != nullptr) *size = info.st_size;
  return fd;
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path) {
  return read_file_head(path, SIZE_MAX);
}

std::optional<std::vector<uint8_t>> read_file_head(const std::string& path, size_t limit, off_t* size) {
  off_t whole = 0;
  const int fd = open_regular_file(path, &whole);
  if (fd < 0) return std::nullopt;
  if (size) *size = whole;
  std::vector<uint8_t> bytes(std::min(static_cast<size_t>(whole), limit));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != bytes.size()) return std::nullopt;  // the file changed under us
  return bytes;
}

bool copy_file_atomically(const std::string& from, const std::string& to) {
  struct stat from_info;
  struct stat to_info;
  if (stat(from.c_str(), &from_info) != 0) return false;
  if (stat(to.c_str(), &to_info) == 0 && from_info.st_dev == to_info.st_dev && from_info.st_ino == to_info.st_ino)
    return false;
  const std::optional<std::vector<uint8_t>> bytes = read_whole_file(from);
  return bytes && write_file_atomically(to, bytes->data(), bytes->size());
}

}  // namespace platform
