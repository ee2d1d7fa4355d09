// Names inside the game folder. Names from game data use '\' or '/' and are
// found without regard to letter case: a name is resolved component by
// component, case ignored, and nothing may leave the game folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder names are resolved against (the current folder unless set).
void set_game_root(const std::string& folder);
const std::string& game_root();

// The real path of an existing file or folder named relative to the game
// root; nullopt for absolute names, ".." components, symbolic links that
// lead out of the game folder, or no match.
std::optional<std::string> resolve_game_path(const std::string& name);
// As resolve_game_path, but the last component may not exist yet (for
// files about to be written); the folders above it must exist.
std::optional<std::string> resolve_game_path_for_writing(const std::string& name);

// Whether the name resolves to a file or folder that a symbolic link puts
// outside the game folder (which resolve_game_path refuses).
bool game_path_leads_outside(const std::string& name);

// Opens a game file read-only ("rb"); nullptr when it does not resolve.
std::FILE* open_game_file(const std::string& name);

// Writes bytes to path through a temporary file in the same folder, flushed
// and renamed over the old file, so a crash never loses the previous file.
bool write_file_atomically(const std::string& path, const void* data, size_t size);
// The same with the file's bytes given in parts, written one after another.
struct FilePart {
  const void* data;
  size_t size;
};
bool write_file_atomically(const std::string& path, std::initializer_list<FilePart> parts);
// The same with the file's bytes written by write_content to the temporary
// file's descriptor (with write_all_at, in any order); false from it leaves
// the old file as it was.
bool write_file_atomically(const std::string& path, const std::function<bool(int fd)>& write_content);
// Writes all size bytes at offset in the file, going on after a signal;
// false when the system refuses them (errno says why).
bool write_all_at(int fd, const void* data, size_t size, uint64_t offset);
// Whether rest, what follows a file's name, is the ending of the temporary
// file write_file_atomically writes beside it (".tmp" and six letters), so
// one a stopped process left behind is known.
bool is_atomic_write_temporary(std::string_view rest);

// Makes the renames and removals in the folder holding path durable.
void sync_folder_of(const std::string& path);

// Renames from onto to only when no file is named to; false (and nothing
// moved) when one is, or when the rename fails.
bool rename_no_replace(const std::string& from, const std::string& to);
// Swaps the two files in one step; both must exist.
bool exchange_files(const std::string& a, const std::string& b);
// Copies from onto to as write_file_atomically writes: to is either its old
// self or a whole copy. Copying a file onto itself is refused.
bool copy_file_atomically(const std::string& from, const std::string& to);
// Opens a file for reading only when it is a regular file, never waiting on
// the way: a FIFO or a device under a save's name would block the engine.
// The descriptor, or -1 when the file is missing, unreadable or not regular;
// size, when given, receives the file's size.
int open_regular_file(const std::string& path, off_t* size = nullptr);
// True when path names a regular file.
bool is_regular_file(const std::string& path);
// Reads a whole regular file; nullopt when it cannot be read.
std::optional<std::vector<uint8_t>> read_whole_file(const std::string& path);
// Reads the first limit bytes of a regular file (the whole of a shorter one);
// size, when given, receives the size of the whole file.
std::optional<std::vector<uint8_t>> read_file_head(const std::string& path, size_t limit, off_t* size = nullptr);

}  // namespace platform
