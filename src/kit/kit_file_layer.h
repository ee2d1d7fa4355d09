// The kit's file layer: every file the kit opens by path (sounds, pictures,
// movies) goes through these twelve operations. Any folder on a path may
// equally be an archive file of the folder's name with the archive
// extension (SetDXArchiveExtension; "DXA" by default); the archive nearest
// the game folder wins and the rest of the path is looked up inside it.
//
// Paths are game-relative ('\' or '/'), resolved without regard to case and
// never leaving the game folder; an absolute path reaches only the private
// temporary folder, as plain files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/kit_archive.h"

namespace kit {

// A handle is the slot number with the top four bits set; 0 is failure.
using FileHandle = uint32_t;
constexpr FileHandle FILE_HANDLE_FLAG = 0xF0000000;
constexpr int FILE_LAYER_MAX_FILES = 32768;
constexpr int FILE_LAYER_MAX_ARCHIVES = 4096;

FileHandle file_open(const char* path);
// The layer's logged failures (an entry missing from its archive or damaged
// in it, too many open files, no memory for a file record) print a line on
// stderr, followed by the requested name, only while the log is on (`emaki
// --debug`); a game that looks for optional files would otherwise fill the
// terminal.
void set_file_log(bool on);
bool file_log_on();
int file_close(FileHandle handle);  // 0, or -1 for a handle that is not open
int64_t file_tell(FileHandle handle);
int file_seek(FileHandle handle, int64_t offset, int origin);  // origin 0 start, 1 current, 2 end
// Whole elements read; an element size of 0 reads nothing.
size_t file_read(void* buffer, size_t element_size, size_t count, FileHandle handle);
int file_eof(FileHandle handle);         // -1 once a read met the end
// What names an open file's bytes while they stay as they are, so that what
// was learnt of them may be kept: for an archive entry the archive's file
// (device, inode, size, modification time) and the entry's place in it; for
// a plain file its path, device, inode, size and modification time. "" when
// not open.
std::string file_identity(FileHandle handle);
int file_idle_check(FileHandle handle);  // 1: no read pending (reads never run in the background)
int file_set_current_dir(const char* path);
int file_get_current_dir(char* buffer, size_t buffer_size);
// Searches with "?" and "*"; find first returns a search id or -1.
int file_find_first(const char* pattern, FILEINFO* info);
int file_find_next(int search, FILEINFO* info);
int file_find_close(int search);

// Closes the archives no open file uses (the kit's end).
void file_layer_shutdown();

}  // namespace kit
