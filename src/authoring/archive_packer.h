// Writes the engine's resource archives: a 16-byte header, the directory of
// fixed-size entries, then the entries' data in directory order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/file_ptr.h"

namespace authoring {

enum class PackKind {
  Script,       // "KRE0": compiled records, scrambled
  PlainScript,  // "KRN0": compiled records stored plain
  Patch,        // "KRN2": entries with a type (script, picture, voice)
  Graphic,      // "KRN1": compressed pictures
  Jpeg,         // "KRN8": JPEG files
  Media,        // stream music, Ogg music, movies: data as it is
};

struct PackEntry {
  std::string name;           // Shift-JIS; stored as given, NUL-terminated
  std::vector<uint8_t> data;  // the entry's bytes, unless source_file is set
  std::string source_file;    // a file copied in pieces (large media)
  uint8_t type = 0;           // patch archives: 0 script, 1 picture, 2 voice
  int32_t line_base = 0;      // set by write_archive for scripts
};

// The most bytes one archive holds: its offsets and sizes are 32-bit.
constexpr uint64_t ARCHIVE_LIMIT = 0xFFFFFFFF;

// Room in a directory entry for a name of this many bytes, its NUL and
// every field any family reads, the type byte included.
size_t directory_entry_size(size_t longest_name);

// Writes the entries of one family into its archives as they come, each
// archive's data after room left for its directory, which is written when
// the archive is done. The next archive is begun before an entry would
// take one past the limit; past the last archive the family is full.
// Script entries (every entry of a script archive, type-0 entries of a
// patch archive) get line bases as the running sum of their records'
// source line counts, starting at first_line_base and running on across
// the archives. The archives are written to temporary files, renamed into
// place together when the family is done; a family left unfinished (a
// failure) leaves the archives as they were.
class ArchiveWriter {
 public:
  // paths: the family's archives in order; family: how messages name them.
  // entry_count and longest_name: of every entry to come.
  ArchiveWriter(PackKind kind, std::vector<std::string> paths, std::string family, size_t entry_count,
                size_t longest_name, int32_t first_line_base, uint64_t limit = ARCHIVE_LIMIT);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Writes the entry's data now; false with a message in error.
  bool add(PackEntry& entry, std::string& error);
  // Writes the last archive's directory; false with a message in error.
  bool finish(std::string& error);
  // The archives written, in order.
  const std::vector<std::string>& written() const { return written_; }

 private:
  struct Placed {
    std::string name;
    uint32_t offset;
    uint32_t size;
    int32_t line_base;
    uint8_t type;
  };
  bool begin_archive(std::string& error);
  bool make_room(const std::string& name, uint64_t size, std::string& error);
  bool end_archive(std::string& error);
  bool fits(uint64_t size) const;
  std::string what_passes_the_limit() const;

  PackKind kind_;
  std::vector<std::string> paths_;
  std::string family_;
  size_t entry_count_;
  size_t entries_left_;
  size_t entry_size_;
  int64_t line_base_;
  uint64_t limit_;
  uint64_t family_bytes_ = 0;  // data of the entries written so far
  std::FILE* file_ = nullptr;  // the archive in progress
  uint64_t end_ = 0;  // where the next entry's data go
  std::vector<Placed> placed_;
  std::vector<std::string> written_;
  std::vector<int> part_slots_;  // of the temporary archives, for a signal to remove
  bool finished_ = false;
};

// Puts new data into entries of finished archives without writing them
// again: the data go at the end of the entry's archive, made durable
// before its directory entry is pointed at them, so the archive is whole
// at every step (a crash between leaves the old entry). The data an entry
// held before stay behind unused.
class ArchiveUpdater {
 public:
  // paths: the archives in order, their entries counted on across them.
  ArchiveUpdater(std::vector<std::string> paths, uint64_t limit);
  // Reads the archives' directories: the names of all their entries, in
  // order; false when one cannot be read, or has another name (a hard
  // link: a copy of the game made with cp -al must keep its archives as
  // they are).
  bool open(std::vector<std::string>& names);
  // Points entry (counted across the archives) at the data; false when
  // the archive would pass its limit, or a quarter of it would be unused,
  // or it cannot be written.
  bool replace(size_t entry, const std::vector<uint8_t>& data);
  // Puts every archive back as it was opened: the entries replaced point
  // at their old data again and the data added are cut off. The updater
  // is not used after.
  void restore();

 private:
  struct Archive {
    FilePtr file;
    size_t first_entry = 0;  // counted across the archives
    size_t entry_size = 0;
    uint64_t end = 0;     // the file's size
    uint64_t opened_end = 0;
    uint64_t unused = 0;  // bytes after the directory no entry points at
    std::vector<uint32_t> sizes;
    std::vector<uint32_t> opened_sizes, offsets;  // as the archive was opened
    std::set<size_t> replaced;                     // entries of this archive written to, counted in it
  };
  bool open_archive(const std::string& path, std::vector<std::string>& names);
  Archive* archive_of(size_t entry);
  static uint64_t fields_at(const Archive& archive, size_t index);
  static bool point_entry(Archive& archive, size_t index, uint32_t offset, uint32_t size);

  std::vector<std::string> paths_;
  uint64_t limit_;
  std::vector<Archive> archives_;
};

// Writes the archive to path (through a temporary file renamed into place).
// Script entries (every entry of a script archive, type-0 entries of a patch
// archive) get line bases as the running sum of their records' source line
// counts, starting at first_line_base. False with a message in error.
bool write_archive(const std::string& path, PackKind kind, std::vector<PackEntry>& entries, int32_t first_line_base,
                   std::string& error);

// The first line base beyond every script of an existing script or patch
// archive: the largest line base plus that script's source line count.
bool line_base_after_archive(const std::string& path, int32_t& end, std::string& error);

// The source line count in a compiled record's header; 0 when too short.
int32_t record_source_line_count(const std::vector<uint8_t>& record);

// The archives a family of entries fills, in order.
struct PackArchives {
  std::vector<std::string> paths;
  std::string family;  // how messages name them
  uint64_t limit = ARCHIVE_LIMIT;
};

// What packing a family wrote: its archives, the keys of the cached
// entries it used, and the key of each entry in directory order across
// the archives (empty for entries not made from a cached key).
struct PackedFamily {
  std::vector<std::string> archives;
  std::set<std::string> keys;
  std::vector<std::string> entry_keys;
};

class EntryCache;

// Packs the files (a folder standing for its files that fit the kind) into
// the family's archives, making the entries on every core and writing each
// as it is made; with a cache, pictures and JPEG checks are taken from it
// when the same bytes were packed before. False, with the reason naming
// the file on stderr, when it cannot; files stored as they are that cannot
// fit are refused before any is read.
bool pack_family(PackKind kind, const PackArchives& archives, const std::vector<std::filesystem::path>& files,
                 int32_t first_line_base, const EntryCache* cache, PackedFamily* packed);

// Updates the archives a family's last packing wrote (earlier: as it
// recorded them; limit: of one archive) with the entries of the files whose bytes changed, in place
// (see ArchiveUpdater). Only for pictures and JPEG files (kinds without
// line bases), with a cache. False, having reported nothing, when the
// entry names are not those of the archives, an archive cannot take its
// new entry, or an entry cannot be made: the family is then packed anew,
// which reports what is wrong. Archives left partly updated stay whole.
bool update_family_in_place(PackKind kind, uint64_t limit, const std::vector<std::filesystem::path>& files,
                            const EntryCache& cache, PackedFamily& earlier);

// Packs the files into one archive.
bool pack_files(PackKind kind, const std::string& out_path, const std::vector<std::filesystem::path>& files,
                int32_t first_line_base);

// emaki-make pack KIND OUT.kru [--after ARCHIVE.kru]... FILE|FOLDER...
int run_pack_command(int argc, char** argv);
extern const char PACK_USAGE[];
extern const char PACK_HELP[];

}  // namespace authoring
