// emaki-make kit-archive OUT DIR [--version N]
//
// Packs every file under DIR, nested folders included, into a kit archive
// (the voice and sound-effect archives "kr_cv.kru", "kr_se.kru"). Names are
// converted from UTF-8 to Shift-JIS; entries are packed when that makes
// them smaller (versions 2 to 4; the default is 4).
#include "authoring/kit_archive_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "authoring/command_options.h"
#include "base/little_endian.h"
#include "formats/kit_archive.h"
#include "platform/game_files.h"
#include "platform/sjis.h"

namespace authoring {

namespace {

constexpr uint32_t kCodePage = 932;
// A match stores its length minus 4 as five low bits in the mode byte plus one more byte holding
// the rest shifted by 5, so 31 + 255 × 32 = 8191 is the longest extra that fits.
constexpr size_t kLongestMatch = 8191 + 4;
// put_match writes distance − 1 in at most three bytes, so the largest value it can store is
// 0xFFFFFF, which means a distance of at most 1 << 24.
constexpr size_t kFarthestMatch = 1u << 24;
// The table has 2^16 slots, and hash4 keeps the top 16 bits of its product.
constexpr int kHashBits = 16;

// Returns the value that occurs least in data, the lowest such value on a tie, and 0 for empty
// data. Used as the escape byte, it keeps the literal bytes that must be doubled as few as
// possible.
uint8_t rarest_byte(const std::vector<uint8_t>& data) {
  std::array<size_t, 256> counts{};
  for (uint8_t b : data) ++counts[b];
  return static_cast<uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());
}

// Writes the escape byte, then the mode byte: bits 3–7 hold the low five bits of extra, bit 2 is
// set when a high extra byte follows, and bits 0–1 hold the distance byte count minus one.
// Example: length 40, distance 300 and escape 10 give extra 36, d 299 and mode 1. That makes m = 4
// << 3 | 1 | 4 = 37, written as 38, then byte 1, then 299 in two bytes.
void put_match(std::vector<uint8_t>& out, uint8_t escape, size_t length, size_t distance) {
  const size_t extra = length - 4;
  const size_t d = distance - 1;
  const uint32_t distance_mode = d < 0x100 ? 0 : d < 0x10000 ? 1 : 2;
  uint32_t m = uint32_t(extra & 31) << 3 | distance_mode;
  if (extra >= 32) m |= 4;
  out.push_back(escape);
  // Shifting m up by one from the escape value upward keeps the mode byte from ever equalling the
  // escape, so a doubled escape can only mean a literal. The largest m is 254, so m + 1 still fits
  // in a byte.
  out.push_back(static_cast<uint8_t>(m < escape ? m : m + 1));
  if (m & 4) out.push_back(static_cast<uint8_t>(extra >> 5));
  append_le(out, d, static_cast<int>(distance_mode) + 1);
}

// Multiplies the four bytes, read little-endian, and keeps the top kHashBits bits as the slot
// index.
uint32_t hash4(const uint8_t* p) {
  return (read_le32(p) * 2654435761u) >> (32 - kHashBits);
}

// One folder of the tree. Its maps are keyed by upper-cased name, so names that differ only in
// case merge, and map order fixes the order of the folder's records. write_archive_to fills
// directory_offset and first_record.
struct Folder {
  std::string name;
  int parent = -1;
  std::map<std::string, int> folders;              // upper-cased name -> folder index
  std::map<std::string, const KitArchiveFile*> files;  // upper-cased name -> file
  std::map<std::string, std::string> written;      // upper-cased name -> name as written
  uint32_t directory_offset = 0;
  uint32_t first_record = 0;
};

// The folder tree of the files, folders in breadth-first order (root first).
std::vector<Folder> build_tree(const std::vector<KitArchiveFile>& files) {
  // Index 0 is the root, with an empty name and parent −1.
  std::vector<Folder> folders(1);
  for (const KitArchiveFile& file : files) {
    std::vector<std::string> parts = kit::dxa_split_path(file.path, kCodePage);
    // Dropping empty parts ignores leading, doubled and trailing separators. A path made only of
    // separators yields no entry at all.
    std::erase(parts, std::string());
    if (parts.empty()) continue;
    int at = 0;
    // Every part but the last is a folder, created the first time it is seen below the current
    // one.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      const std::string key = kit::dxa_upper_name(parts[i], kCodePage);
      auto found = folders[at].folders.find(key);
      if (found == folders[at].folders.end()) {
        Folder child;
        child.name = parts[i];
        child.parent = at;
        folders.push_back(std::move(child));
        found = folders[at].folders.emplace(key, int(folders.size()) - 1).first;
        // The spelling kept is the first one met for this upper-cased key.
        folders[at].written[key] = parts[i];
      }
      at = found->second;
    }
    const std::string key = kit::dxa_upper_name(parts.back(), kCodePage);
    // A later file with the same upper-cased path replaces the earlier pointer. The pointer points
    // into the caller's files vector, so that vector must outlive the tree.
    folders[at].files[key] = &file;
    folders[at].written[key] = parts.back();
  }
  // Breadth-first order: each folder's subfolders after all folders before it.
  std::vector<Folder> ordered;
  // The queue grows while it is walked; a folder's position in it becomes its new index.
  std::vector<int> queue = {0}, new_index(folders.size());
  for (size_t i = 0; i < queue.size(); ++i) {
    new_index[queue[i]] = static_cast<int>(i);
    for (const auto& [key, child] : folders[queue[i]].folders) queue.push_back(child);
  }
  for (int old : queue) {
    // Each folder is copied, and its parent and child indices are remapped into the breadth-first
    // numbering.
    Folder folder = folders[old];
    if (folder.parent >= 0) folder.parent = new_index[folder.parent];
    for (auto& [key, child] : folder.folders) child = new_index[child];
    ordered.push_back(std::move(folder));
  }
  return ordered;
}

// Appends a name entry and returns its byte offset in the names table. The entry holds a 16-bit
// word count, a 16-bit parity, the search bytes, the name as written with a closing NUL, and zero
// padding to a multiple of 4.
uint32_t add_name(std::vector<uint8_t>& names, const std::string& name) {
  const uint32_t offset = static_cast<uint32_t>(names.size());
  const kit::DxaSearchName search = kit::dxa_search_name(name, kCodePage);
  append_le16(names, search.word_count());
  append_le16(names, search.parity);
  names.insert(names.end(), search.bytes.begin(), search.bytes.end());
  names.insert(names.end(), name.begin(), name.end());
  names.push_back(0);
  while (names.size() % 4) names.push_back(0);
  return offset;
}

struct Tables {
  std::vector<uint8_t> names, records, directories;
};

// Versions 2 and up add the packed-size field, which is why record_size depends on the version.
// Folders take the folder attribute and files take 0x20.
void add_record(Tables& tables, int version, uint32_t name_offset, bool folder, uint32_t data_offset,
                uint32_t data_size, uint32_t packed_size) {
  append_le32(tables.records, name_offset);
  append_le32(tables.records, folder ? kit::DXA_FOLDER_ATTRIBUTE : 0x20);
  append_le64(tables.records, 0);  // creation time
  append_le64(tables.records, 0);  // access time
  append_le64(tables.records, 0);  // write time
  append_le32(tables.records, data_offset);
  append_le32(tables.records, data_size);
  if (version >= 2) append_le32(tables.records, packed_size);
}

}  // namespace

// Greedy LZ packing. Each hash slot remembers only the latest position with that hash, and that
// position is the single candidate tried. Bytes are compared directly, so a hash collision only
// costs a failed match.
std::vector<uint8_t> pack_kit_entry(const std::vector<uint8_t>& data) {
  const uint8_t escape = rarest_byte(data);
  // The header space is reserved first and filled in at the end, once the packed size is known.
  std::vector<uint8_t> out(kit::DXA_PACKED_HEADER_SIZE);
  std::vector<int64_t> last(size_t(1) << kHashBits, -1);
  size_t i = 0;
  while (i < data.size()) {
    size_t best_length = 0, best_distance = 0;
    if (i + 4 <= data.size()) {
      const uint32_t h = hash4(&data[i]);
      const int64_t candidate = last[h];
      // The slot is updated before the match is taken. Positions skipped inside a match are never
      // hashed.
      last[h] = static_cast<int64_t>(i);
      if (candidate >= 0 && i - candidate <= kFarthestMatch) {
        size_t length = 0;
        const size_t limit = std::min(kLongestMatch, data.size() - i);
        while (length < limit && data[candidate + length] == data[i + length]) ++length;
        if (length >= 4) best_length = length, best_distance = i - candidate;
      }
    }
    if (best_length) {
      put_match(out, escape, best_length, best_distance);
      i += best_length;
      continue;
    }
    out.push_back(data[i]);
    // A literal byte equal to the escape is written twice.
    if (data[i] == escape) out.push_back(escape);
    ++i;
  }
  std::vector<uint8_t> header;
  // The header holds the unpacked size, then the packed size counting the header itself, then the
  // escape byte.
  append_le32(header, static_cast<uint32_t>(data.size()));
  append_le32(header, static_cast<uint32_t>(out.size()));
  header.push_back(escape);
  std::copy(header.begin(), header.end(), out.begin());
  return out;
}

namespace {

// Where an archive's bytes go: each call places bytes at an offset; false
// when they cannot be written.
using ArchiveSink = std::function<bool(const std::vector<uint8_t>& bytes, uint64_t offset)>;

// Bytes written scrambled by their offset in the archive.
class ScrambledOutput {
 public:
  // It holds references, so the sink and key must outlive it.
  ScrambledOutput(const ArchiveSink& sink, const kit::DxaKey& key) : sink_(sink), key_(key) {}
  void put(std::vector<uint8_t> bytes, uint64_t offset) {
    // After the sink first refuses bytes, later puts are skipped, so written() reports that first
    // failure.
    if (!written_) return;
    // Scrambling depends on the offset, so the header placeholder and the final header at offset 0
    // are scrambled the same way.
    kit::dxa_scramble(bytes.data(), bytes.size(), offset, key_);
    written_ = sink_(bytes, offset);
  }
  bool written() const { return written_; }

 private:
  const ArchiveSink& sink_;
  const kit::DxaKey& key_;
  bool written_ = true;
};

// Writes the archive of the files to the sink. A file's bytes are its data,
// or, where sources names a file for it, that file's bytes, read when its
// turn comes: one entry and its packed copy are in memory at a time, never
// the whole archive. False when a source cannot be read (error names it)
// or the sink refuses bytes (error stays empty).
bool write_archive_to(const ArchiveSink& sink, const std::vector<KitArchiveFile>& files,
                      const std::vector<std::string>& sources, const KitArchiveOptions& options, std::string& error) {
  // Versions are clamped to 0 through the last one, and only the last version uses the longer
  // header, which ends with kCodePage.
  const int version = std::clamp(options.version, 0, kit::DXA_LAST_VERSION);
  const uint32_t header_size = version == kit::DXA_LAST_VERSION ? kit::DXA_HEADER_SIZE_V4 : kit::DXA_HEADER_SIZE;
  const uint32_t record_size = version >= 2 ? kit::DXA_FILE_RECORD_SIZE_V2 : kit::DXA_FILE_RECORD_SIZE_V0;
  const kit::DxaKey key = options.second_key ? kit::dxa_second_key() : kit::dxa_build_key(nullptr);
  ScrambledOutput output(sink, key);
  // This reserves the header space so data begins at header_size. The real header needs the table
  // sizes, so it can only be written at the end.
  output.put(std::vector<uint8_t>(header_size), 0);  // the header's place, written last
  std::vector<Folder> folders = build_tree(files);
  uint32_t records = 0;
  // Directory records are indexed by breadth-first position. first_record is the byte offset of a
  // folder's first record, and each folder's records are contiguous in the same folder order the
  // next loop emits them. Example: a root holding two folders and one file fills records 0 to 2,
  // so the first child's first_record is 3 × record_size.
  for (size_t i = 0; i < folders.size(); ++i) {
    folders[i].directory_offset = static_cast<uint32_t>(i * kit::DXA_DIRECTORY_RECORD_SIZE);
    folders[i].first_record = records * record_size;
    records += static_cast<uint32_t>(folders[i].folders.size() + folders[i].files.size());
  }
  Tables tables;
  uint64_t data_size = 0;
  for (const Folder& folder : folders) {
    append_le32(tables.directories, folder.directory_offset);
    // The root has no parent and gets DXA_NO_PARENT; every other folder points at its parent's
    // directory record.
    append_le32(tables.directories, folder.parent < 0 ? kit::DXA_NO_PARENT : folders[folder.parent].directory_offset);
    append_le32(tables.directories, static_cast<uint32_t>(folder.folders.size() + folder.files.size()));
    append_le32(tables.directories, folder.first_record);
    // Subfolder records come before file records, each group in upper-cased key order, which
    // matches the count added to records above.
    for (const auto& [key_name, child] : folder.folders)
      add_record(tables, version, add_name(tables.names, folder.written.at(key_name)), true,
                 folders[child].directory_offset, 0, kit::DXA_NOT_PACKED);
    for (const auto& [key_name, file] : folder.files) {
      // The file pointer points into files, so subtracting data() gives its index, and sources is
      // indexed the same way.
      const size_t index = static_cast<size_t>(file - files.data());
      std::vector<uint8_t> bytes = file->data;
      if (index < sources.size()) {
        std::optional<std::vector<uint8_t>> read = platform::read_whole_file(sources[index]);
        if (!read) {
          error = "cannot read " + sources[index];
          return false;
        }
        bytes = std::move(*read);
      }
      std::vector<uint8_t> packed;
      if (version >= 2) packed = pack_kit_entry(bytes);
      // The packed copy is kept only when it is smaller. It is also dropped when the unpacked size
      // would exceed the packed size times DXA_LARGEST_PACK_RATIO.
      const bool use_packed = version >= 2 && packed.size() < bytes.size() &&
                              bytes.size() <= packed.size() * kit::DXA_LARGEST_PACK_RATIO;
      const auto unpacked_size = static_cast<uint32_t>(bytes.size());
      std::vector<uint8_t> stored = use_packed ? std::move(packed) : std::move(bytes);
      add_record(tables, version, add_name(tables.names, folder.written.at(key_name)), false,
                 static_cast<uint32_t>(data_size), unpacked_size,
                 use_packed ? static_cast<uint32_t>(stored.size()) : kit::DXA_NOT_PACKED);
      // Record offsets are relative to the start of the data, while the file offset adds the
      // header in front of it.
      const uint64_t at = header_size + data_size;
      data_size += stored.size();
      output.put(std::move(stored), at);
    }
  }
  // The tables follow the data as names, then records, then directories, with offsets counted from
  // the start of the names. Example: 48 bytes of names and 120 of records give file_table 48 and
  // directory_table 168.
  const uint32_t file_table = static_cast<uint32_t>(tables.names.size());
  const uint32_t directory_table = file_table + static_cast<uint32_t>(tables.records.size());
  const uint32_t tables_size = directory_table + static_cast<uint32_t>(tables.directories.size());
  std::vector<uint8_t> tail = std::move(tables.names);
  tail.insert(tail.end(), tables.records.begin(), tables.records.end());
  tail.insert(tail.end(), tables.directories.begin(), tables.directories.end());
  output.put(std::move(tail), header_size + data_size);
  std::vector<uint8_t> header = {'D', 'X'};
  append_le16(header, static_cast<uint32_t>(version));
  append_le32(header, tables_size);
  append_le32(header, header_size);
  append_le32(header, static_cast<uint32_t>(header_size + data_size));
  append_le32(header, file_table);
  append_le32(header, directory_table);
  if (version == kit::DXA_LAST_VERSION) append_le32(header, kCodePage);
  // This overwrites the placeholder written first.
  output.put(std::move(header), 0);
  return output.written();
}

}  // namespace

// Each write grows the buffer to cover its range. The final header write at 0 replaces the zero
// placeholder in place.
std::vector<uint8_t> write_kit_archive(const std::vector<KitArchiveFile>& files, const KitArchiveOptions& options) {
  std::vector<uint8_t> archive;
  const ArchiveSink into_memory = [&archive](const std::vector<uint8_t>& bytes, uint64_t offset) {
    archive.resize(std::max<size_t>(archive.size(), offset + bytes.size()));
    std::copy(bytes.begin(), bytes.end(), archive.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  };
  std::string error;
  write_archive_to(into_memory, files, {}, options, error);  // nothing is read, and memory takes every write
  return archive;
}

const char KIT_ARCHIVE_USAGE[] = "kit-archive OUT DIR [--version N]";

const char KIT_ARCHIVE_HELP[] =
    "  packs every file under DIR, nested folders included, into a kit archive\n"
    "  (the voice archive kr_cv.kru, the sound-effect archive kr_se.kru); names are\n"
    "  kept as written, in Shift-JIS, and found without regard to case\n"
    "  --version N   the archive version, 0 to 4 (default 4; 2 and up pack entries)\n";

namespace {

// Returns false so callers can write `return fail(...)` or `ok = fail(...)`.
bool fail(const std::string& message) {
  report_failure("kit-archive", message);
  return false;
}

// The archive finds names without regard to case, so two files whose paths
// differ only in case (or a file and a folder of one name) would be one
// entry: the first such pair, naming both, or "" when none collide.
std::string colliding_paths(const std::vector<KitArchiveFile>& files, const std::vector<std::string>& shown) {
  // Both maps are keyed by the upper-cased path joined with '/'.
  std::map<std::string, size_t> file_at, folder_at;  // upper-cased path -> the file (for a folder: one inside)
  const auto collision = [&](size_t a, size_t b) { return shown[a] + " and " + shown[b] + " are one name in the archive"; };
  for (size_t i = 0; i < files.size(); ++i) {
    std::vector<std::string> parts = kit::dxa_split_path(files[i].path, kCodePage);
    std::erase(parts, std::string());
    std::string upper;
    for (size_t k = 0; k < parts.size(); ++k) {
      // Every prefix before the last part is recorded as a folder path. emplace keeps the first
      // file that made it.
      if (k > 0) folder_at.emplace(upper, i);
      upper += (k > 0 ? "/" : "") + kit::dxa_upper_name(parts[k], kCodePage);
    }
    // A second file with the same upper-cased full path is a file–file collision.
    const auto [at, added] = file_at.emplace(upper, i);
    if (!added) return collision(at->second, i);
  }
  // A file path equal to a folder path collides. Example: file "a/b" and file "A/B/c" share the
  // upper-cased key "A/B".
  for (const auto& [upper, file] : file_at)
    if (const auto folder = folder_at.find(upper); folder != folder_at.end()) return collision(file, folder->second);
  return "";
}

}  // namespace

bool write_kit_archive_folder(const std::string& out_path, const std::string& folder, int version) {
  namespace fs = std::filesystem;
  const fs::path root = folder;
  std::vector<fs::path> paths;
  std::error_code error;
  // The walk stops at the first error, which is then reported whole.
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file()) paths.push_back(it->path());
  if (error) return fail("cannot read " + folder + ": " + error.message());
  // Sorting fixes the order of the files array, and with it which of two colliding paths is named
  // first.
  std::sort(paths.begin(), paths.end());
  std::vector<KitArchiveFile> files;
  std::vector<std::string> shown;
  // Every file the archive cannot take is named, not only the first.
  bool all_taken = true;
  for (const fs::path& path : paths) {
    KitArchiveFile file;
    // The name is taken relative to root with '/' separators. file.data stays empty because the
    // bytes are read later from shown.
    if (!platform::file_name_to_cp932(fs::relative(path, root).generic_string(), file.path)) {
      all_taken = fail(path.string() + ": the name has a character with no Shift-JIS form");
      continue;
    }
    // The engine refuses a larger entry as damaged: refuse it here, unread.
    if (const auto size = fs::file_size(path, error); !error && size > kit::DXA_LARGEST_ENTRY) {
      all_taken = fail(path.string() + ": " + std::to_string(size) + " bytes, more than the " +
                       std::to_string(kit::DXA_LARGEST_ENTRY) + " an archive entry may hold");
      continue;
    }
    files.push_back(std::move(file));
    shown.push_back(path.string());
  }
  if (!all_taken) return false;
  if (const std::string collision = colliding_paths(files, shown); !collision.empty()) return fail(collision);
  KitArchiveOptions options;
  options.version = version;
  // Written beside the old archive, synced, and put in its place once whole.
  std::string problem;
  const bool written = platform::write_file_atomically(out_path, [&](int fd) {
    errno = 0;  // a write cut short sets none
    const ArchiveSink into_file = [fd](const std::vector<uint8_t>& bytes, uint64_t offset) {
      return platform::write_all_at(fd, bytes.data(), bytes.size(), offset);
    };
    // shown doubles as sources, so each file is read only when its entry is written.
    return write_archive_to(into_file, files, shown, options, problem);
  });
  // An empty problem means the sink refused bytes and not that a source was unreadable, so the
  // generic write message is given.
  return written || fail(problem.empty() ? cannot_be_written(out_path) : problem);
}

int run_kit_archive_command(int argc, char** argv) {
  // Exactly two positional arguments are taken, OUT and DIR.
  const auto arguments = parse_command_arguments(argc, argv, {{"--version", true}}, 2, 2, KIT_ARCHIVE_USAGE);
  if (!arguments) return 2;
  const std::string version_text = arguments->value("--version").value_or("4");
  const auto version = parse_whole_number(version_text);
  // A version above the last is refused here, while write_archive_to would only clamp it.
  if (!version || *version > kit::DXA_LAST_VERSION)
    return usage_error("kit-archive", "--version takes 0 to 4, not '" + version_text + "'", KIT_ARCHIVE_USAGE);
  return write_kit_archive_folder(arguments->positional[0], arguments->positional[1], static_cast<int>(*version)) ? 0
                                                                                                                : 1;
}

}  // namespace authoring
