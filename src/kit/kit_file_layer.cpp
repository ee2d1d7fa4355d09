// The kit's file layer over plain files and kit archives. Open and close run
// under one lock, as the kit may open files from threads of its own.
#include "kit/kit_file_layer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/state_reset.h"
#include "kit/frame.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "platform/temp_folder.h"

namespace kit {

namespace {

// The low 28 bits of a handle hold the slot, and the top four must equal FILE_HANDLE_FLAG.
constexpr uint32_t kSlotMask = 0x0FFFFFFF;

// references counts the open files and searches that use the archive. A slot at zero keeps its
// archive open for reuse until the table fills or the layer shuts down.
struct ArchiveSlot {
  int references = 0;
  std::unique_ptr<DxaArchive> archive;
  std::string path;  // the real path
};

// Holds either a plain FILE (plain set) or an archive entry whose archive_slot holds one
// reference. The destructor closes the plain file, and file_close drops the archive reference.
struct OpenFile {
  std::FILE* plain = nullptr;
  std::string plain_path;
  int archive_slot = -1;
  std::unique_ptr<DxaEntry> entry;
  ~OpenFile() {
    if (plain) std::fclose(plain);
  }
};

// The last archive a walk found: its folder as a normalised path, and slot.
struct WalkCache {
  // The folder is stored as upper-cased components joined with '\'.
  std::string folder;
  std::string archive_path;
  int slot = -1;
};

// Holds either an archive search (archive_slot >= 0, its state in inner) or a plain listing handed
// out from next.
struct Search {
  int archive_slot = -1;
  DxaSearch inner;
  std::vector<FILEINFO> plain;  // a plain search lists its folder at once
  size_t next = 0;
};

// files and archives are fixed-size slot vectors, so a slot number stays valid for a handle's
// whole life. open_files counts the non-null entries of files. next_search only grows, so search
// ids are never reused.
struct FileLayer {
  std::vector<ArchiveSlot> archives;
  std::vector<std::unique_ptr<OpenFile>> files;
  int open_files = 0;
  WalkCache cache;
  std::map<int, Search> searches;
  int next_search = 0;
  std::mutex lock;
};

// Never destroyed: sounds and movies close their files through the layer,
// and the exit may destroy the statics that hold them after this one.
FileLayer& layer() {
  static FileLayer& instance = *new FileLayer;
  // The tables are sized on first use and never shrink afterwards, so this branch runs once.
  if (instance.files.empty()) {
    instance.archives.resize(FILE_LAYER_MAX_ARCHIVES);
    instance.files.resize(FILE_LAYER_MAX_FILES);
  }
  return instance;
}

// The extension is kept without its dot and falls back to "DXA" when none, or an empty one, is
// set.
std::string archive_extension() {
  const char* extension = dx_archive_extension();
  return extension && *extension ? extension : "DXA";
}

// A game-relative path split into upper-cased components, with "." dropped
// and ".." applied; nullopt when it would leave the game folder.
std::optional<std::vector<std::string>> normalise(const std::string& path) {
  // For example, "data/./Img/../snd/a.wav" gives {"DATA", "SND", "A.WAV"}, and "../x" gives
  // nullopt because ".." has nothing to pop. An empty path also gives nullopt.
  std::vector<std::string> parts;
  for (const std::string& part : dxa_split_path(path, 0)) {
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(dxa_upper_name(part, 0));
    }
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

std::string join(const std::vector<std::string>& parts, size_t begin, size_t end) {
  std::string joined;
  for (size_t i = begin; i < end; ++i) {
    // Components are joined with '\', the form used by the walk cache and by archive inner paths.
    if (i > begin) joined += '\\';
    joined += parts[i];
  }
  return joined;
}

bool is_absolute(const std::string& path) {
  // A leading '/' or '\', or a colon in second place as after a drive letter, counts as absolute.
  return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// Only a folder that was made can hold a file, so asking never makes one.
bool in_temp_folder(const std::string& path) {
  const std::string& temp = platform::existing_temp_folder();
  // A prefix test on the existing temp folder that refuses any path containing "/../", so the
  // prefix cannot be climbed out of. For example, with the temp folder "/tmp/x", the path
  // "/tmp/x/../etc" is refused.
  return !temp.empty() && path.compare(0, temp.size(), temp) == 0 && path.find("/../") == std::string::npos;
}

// Opens an archive through the table; the slot, or -1.
int open_archive_slot(FileLayer& files, const std::string& real_path, int hint) {
  auto& slots = files.archives;
  // The hint (the walk cache's slot) is checked first to skip the scan; a match adds one
  // reference.
  if (hint >= 0 && slots[hint].archive && slots[hint].path == real_path) {
    ++slots[hint].references;
    return hint;
  }
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].archive && slots[i].path == real_path) {
      ++slots[i].references;
      return static_cast<int>(i);
    }
  }
  auto free_slot = std::find_if(slots.begin(), slots.end(), [](const ArchiveSlot& s) { return !s.archive; });
  // When every slot holds an archive, the archives that no file or search uses are closed to make
  // room. The result is -1 only when every slot is in use.
  if (free_slot == slots.end()) {
    for (ArchiveSlot& slot : slots)
      if (slot.references < 1) slot = ArchiveSlot{};
    free_slot = std::find_if(slots.begin(), slots.end(), [](const ArchiveSlot& s) { return !s.archive; });
    if (free_slot == slots.end()) return -1;
  }
  // A newly opened slot starts at one reference, which the caller holds.
  std::unique_ptr<DxaArchive> archive = dxa_open_archive(real_path, nullptr);
  if (!archive) return -1;
  *free_slot = ArchiveSlot{1, std::move(archive), real_path};
  return static_cast<int>(free_slot - slots.begin());
}

struct WalkResult {
  int slot = -1;
  std::string inner_path;
};

// The archive nearest the game folder on the path, and the path inside it.
WalkResult walk(FileLayer& files, const std::vector<std::string>& parts) {
  const std::string full = join(parts, 0, parts.size());
  WalkCache& cache = files.cache;
  // The fast path: a path under the cached folder, with '\' right after the prefix, reuses that
  // archive without probing the disk. With the cache "DATA", "DATA\IMG\A.PNG" gives the inner path
  // "IMG\A.PNG", while "DATABASE\X" misses.
  if (!cache.folder.empty() && full.size() > cache.folder.size() && full.compare(0, cache.folder.size(), cache.folder) == 0 &&
      full[cache.folder.size()] == '\\') {
    const int slot = open_archive_slot(files, cache.archive_path, cache.slot);
    if (slot >= 0) {
      cache.slot = slot;
      return {slot, full.substr(cache.folder.size() + 1)};
    }
  }
  const std::string extension = "." + archive_extension();
  // Tries the proper prefixes from the shortest, so the archive nearest the game folder wins, and
  // the last component is never taken as a folder. For {DATA, IMG, A.PNG} this probes DATA.DXA,
  // then DATA\IMG.DXA.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string folder = join(parts, 0, i + 1);
    const std::optional<std::string> real = platform::resolve_game_path(folder + extension);
    // A folder with no archive file, or one that fails to open, is passed over.
    if (!real) continue;
    const int slot = open_archive_slot(files, *real, -1);
    if (slot < 0) continue;
    cache = WalkCache{folder, *real, slot};
    // A found slot carries one new reference, which the caller must release.
    return {slot, join(parts, i + 1, parts.size())};
  }
  // Slot -1 means there is no archive on the path, so the lookup falls to a plain file.
  return {};
}

void release_archive(FileLayer& files, int slot) {
  // Only decrements: an archive at zero stays open in its slot until open_archive_slot evicts it
  // or the layer shuts down.
  if (slot >= 0) --files.archives[slot].references;
}

OpenFile* file_of(FileHandle handle) {
  // Rejects 0 and any value without the flag; an empty slot also gives nullptr.
  if ((handle & ~kSlotMask) != FILE_HANDLE_FLAG) return nullptr;
  FileLayer& files = layer();
  const uint32_t slot = handle & kSlotMask;
  return slot < files.files.size() ? files.files[slot].get() : nullptr;
}

// Read by whichever thread opens a file; the engine's thread turns it off
// and on again around lookups whose misses are no fault.
std::atomic<bool> g_file_log = false;

// One line of the layer's log: the message (UTF-8) and the name asked for.
void log_failure(const char* message, const std::string& path) {
  if (g_file_log) std::fprintf(stderr, "%s: %s\n", message, platform::cp932_to_utf8(path).c_str());
}

// Fills a new record for path; false when nothing opens.
bool open_record(FileLayer& files, const std::string& path, OpenFile& record) {
  // Absolute paths skip normalising and the archive walk.
  if (is_absolute(path)) {
    if (!in_temp_folder(path)) return false;
    record.plain = std::fopen(path.c_str(), "rb");
    record.plain_path = path;
    return record.plain != nullptr;
  }
  const std::optional<std::vector<std::string>> parts = normalise(path);
  if (!parts) return false;
  const WalkResult found = walk(files, *parts);
  if (found.slot < 0) {
    // plain_path keeps the normalised, upper-cased, '\'-joined form, which file_identity reports.
    record.plain_path = join(*parts, 0, parts->size());
    record.plain = platform::open_game_file(record.plain_path);
    return record.plain != nullptr;
  }
  std::string problem;
  record.entry = dxa_open_entry(*files.archives[found.slot].archive, found.inner_path, &problem);
  if (!record.entry) {
    // Only a failed archive lookup is logged here; a missing plain file fails without a line.
    log_failure(problem.empty() ? "ＤＸＡファイルの中に指定のファイルは見つかりませんでした" : problem.c_str(), path);
    release_archive(files, found.slot);
    return false;
  }
  // The walk's reference passes to the record and is released by file_close.
  record.archive_slot = found.slot;
  return true;
}

// Registered as a state reset. It closes every file and archive, drops every search and turns the
// log off. next_search is kept, so search ids keep growing.
void reset_file_layer() {
  FileLayer& files = layer();
  for (auto& file : files.files) file.reset();
  for (ArchiveSlot& slot : files.archives) slot = ArchiveSlot{};
  files.open_files = 0;
  files.cache = WalkCache{};
  files.searches.clear();
  g_file_log = false;
}

const bool file_layer_reset_registered = register_state_reset(reset_file_layer);

}  // namespace

void set_file_log(bool on) { g_file_log = on; }
bool file_log_on() { return g_file_log; }

FileHandle file_open(const char* path) {
  if (!path) return 0;
  FileLayer& files = layer();
  std::lock_guard<std::mutex> guard(files.lock);
  // When the table is full, no slot is searched for.
  if (files.open_files >= FILE_LAYER_MAX_FILES) {
    log_failure("同時に開けるファイルの数が限界を超えました", path);
    return 0;
  }
  // The count check above ensures a null entry exists, so free_slot is never end().
  const auto free_slot = std::find(files.files.begin(), files.files.end(), nullptr);
  std::unique_ptr<OpenFile> record(new (std::nothrow) OpenFile);
  if (!record) {
    log_failure("ファイルの情報を格納するメモリの確保に失敗しました", path);
    return 0;
  }
  // On failure the record is destroyed here, which closes any plain file it opened.
  if (!open_record(files, path, *record)) return 0;
  *free_slot = std::move(record);
  ++files.open_files;
  // For example, slot 3 gives 0xF0000003; slot 0 gives 0xF0000000, so a handle is never 0.
  return static_cast<FileHandle>(free_slot - files.files.begin()) | FILE_HANDLE_FLAG;
}

int file_close(FileHandle handle) {
  FileLayer& files = layer();
  std::lock_guard<std::mutex> guard(files.lock);
  OpenFile* file = file_of(handle);
  if (!file) return -1;
  release_archive(files, file->archive_slot);
  // Freeing the record closes its plain file and frees the slot for the next open.
  files.files[handle & kSlotMask].reset();
  --files.open_files;
  return 0;
}

int64_t file_tell(FileHandle handle) {
  OpenFile* file = file_of(handle);
  if (!file) return -1;
  return file->entry ? dxa_tell_entry(*file->entry) : std::ftell(file->plain);
}

int file_seek(FileHandle handle, int64_t offset, int origin) {
  OpenFile* file = file_of(handle);
  if (!file || origin < 0 || origin > 2) return -1;
  if (file->entry) return dxa_seek_entry(*file->entry, offset, origin);
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // Maps origin 0/1/2 to SEEK_SET/SEEK_CUR/SEEK_END; the offset is narrowed to long.
  return std::fseek(file->plain, static_cast<long>(offset), kWhence[origin]) == 0 ? 0 : -1;
}

size_t file_read(void* buffer, size_t element_size, size_t count, FileHandle handle) {
  OpenFile* file = file_of(handle);
  if (!file || element_size == 0 || !buffer) return 0;
  if (!file->entry) return std::fread(buffer, element_size, count, file->plain);
  // Clamps count so that element_size * count cannot overflow: with an element size of 4 and a
  // count of SIZE_MAX, the count becomes SIZE_MAX / 4. The division drops a partly read element.
  if (count > SIZE_MAX / element_size) count = SIZE_MAX / element_size;
  return dxa_read_entry(*file->entry, buffer, element_size * count) / element_size;
}

int file_eof(FileHandle handle) {
  OpenFile* file = file_of(handle);
  if (!file) return -1;
  if (file->entry) return dxa_entry_eof(*file->entry);
  // A plain file at its end gives -1, matching the archive side's convention.
  return std::feof(file->plain) ? -1 : 0;
}

namespace {

// The device, inode, size and modification time of an open file.
std::string stat_identity(std::FILE* file) {
  struct stat status {};
  if (::fstat(::fileno(file), &status) != 0) return "";
  // A replaced file (new inode), or any change of size or modification time, gives a different
  // string.
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" + std::to_string(status.st_size) +
         ":" + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

}  // namespace

std::string file_identity(FileHandle handle) {
  OpenFile* file = file_of(handle);
  if (!file) return "";
  if (!file->entry) {
    const std::string stat = stat_identity(file->plain);
    return stat.empty() ? "" : "file " + file->plain_path + " " + stat;
  }
  const DxaEntry& entry = *file->entry;
  const std::string stat = stat_identity(entry.file);
  // For an entry, the identity is the archive file's stat plus the entry's start and size.
  return stat.empty() ? "" : "entry " + stat + " " + std::to_string(entry.data_start) + ":" + std::to_string(entry.size);
}

// Reports only whether the handle is open.
int file_idle_check(FileHandle handle) { return file_of(handle) ? 1 : -1; }

int file_set_current_dir(const char* path) { return path && ::chdir(path) == 0 ? 0 : -1; }

int file_get_current_dir(char* buffer, size_t buffer_size) {
  return buffer && ::getcwd(buffer, buffer_size) ? 0 : -1;
}

namespace {

// A plain folder's entries matching the pattern, in name order, with the
// sizes of the files as an archive search gives them.
std::vector<FILEINFO> list_plain_folder(const std::string& real_folder, const std::string& pattern) {
  std::vector<FILEINFO> found;
  DIR* dir = ::opendir(real_folder.c_str());
  if (!dir) return found;
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    // Each name is matched in upper case but stored as listed.
    if (!dxa_name_matches(pattern, dxa_upper_name(name, 0), 0)) continue;
    FILEINFO info{};
    // Names are cut to fit, and the zeroed last byte of info.Name stays as the terminator.
    std::strncpy(info.Name, name.c_str(), sizeof info.Name - 1);
    struct stat status {};
    // An entry that cannot be stat'ed is skipped.
    if (::stat((real_folder + "/" + name).c_str(), &status) != 0) continue;
    info.DirFlag = S_ISDIR(status.st_mode) ? 1 : 0;
    info.Size = info.DirFlag ? 0 : static_cast<int64_t>(status.st_size);
    found.push_back(info);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(),
            [](const FILEINFO& a, const FILEINFO& b) { return std::strcmp(a.Name, b.Name) < 0; });
  return found;
}

// Splits a path at its last separator outside two-byte characters.
std::pair<std::string, std::string> split_last(const std::string& path) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<uint8_t>(path[i]);
    // A lead byte makes the loop skip its trail byte, so a trail byte with a separator's value is
    // not taken as a cut.
    if (dxa_is_lead_byte(c, 0)) ++i;
    else if (c == '\\' || c == '/' || c == ':') cut = i;
  }
  // With no separator, the whole path is the pattern, searched in the archive's root. "IMG\*.PNG"
  // gives {"IMG", "*.PNG"}.
  if (cut == std::string::npos) return {"", path};
  return {path.substr(0, cut), path.substr(cut + 1)};
}

bool start_search(FileLayer& files, const std::string& pattern_path, Search& search, FILEINFO* info) {
  const std::optional<std::vector<std::string>> parts = normalise(pattern_path);
  if (!parts) return false;
  const WalkResult found = walk(files, *parts);
  if (found.slot >= 0) {
    search.archive_slot = found.slot;
    const auto [folder, pattern] = split_last(found.inner_path);
    return dxa_find_first(*files.archives[found.slot].archive, folder, pattern, search.inner, info);
  }
  // The last component is the pattern, and the rest names the folder, which is empty for a pattern
  // in the game root.
  const std::string folder = join(*parts, 0, parts->size() - 1);
  const std::optional<std::string> real = folder.empty() ? platform::game_root() : platform::resolve_game_path(folder);
  if (!real) return false;
  // An empty root path lists the current directory.
  search.plain = list_plain_folder(real->empty() ? "." : *real, parts->back());
  // A listing with no match fails the search, as an archive search without a first entry does.
  if (search.plain.empty()) return false;
  if (info) *info = search.plain[0];
  search.next = 1;
  return true;
}

}  // namespace

int file_find_first(const char* pattern, FILEINFO* info) {
  if (!pattern) return -1;
  FileLayer& files = layer();
  Search search;
  if (!start_search(files, pattern, search, info)) {
    release_archive(files, search.archive_slot);
    return -1;
  }
  // A search is kept only when it found a first entry, and it holds its archive reference until
  // file_find_close.
  const int id = files.next_search++;
  files.searches.emplace(id, std::move(search));
  return id;
}

int file_find_next(int search_id, FILEINFO* info) {
  const auto it = layer().searches.find(search_id);
  if (it == layer().searches.end()) return -1;
  Search& search = it->second;
  // Archive searches go on in the archive layer; plain ones step through the listing made at the
  // start.
  if (search.archive_slot >= 0) return dxa_find_next(search.inner, info) ? 0 : -1;
  if (search.next >= search.plain.size()) return -1;
  if (info) *info = search.plain[search.next];
  ++search.next;
  return 0;
}

int file_find_close(int search_id) {
  FileLayer& files = layer();
  const auto it = files.searches.find(search_id);
  if (it == files.searches.end()) return -1;
  release_archive(files, it->second.archive_slot);
  files.searches.erase(it);
  return 0;
}

void file_layer_shutdown() {
  FileLayer& files = layer();
  std::lock_guard<std::mutex> guard(files.lock);
  // As with the full-table eviction in open_archive_slot, archives still used by open files or
  // searches stay open.
  for (ArchiveSlot& slot : files.archives)
    if (slot.references < 1) slot = ArchiveSlot{};
}

}  // namespace kit
