// The kit's archive format: a scrambled file holding a tree of folders and
// files whose entries may be packed. Versions 0 to 4 are read. The archive
// writer of the authoring tool shares the key building and the constants.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kit {

constexpr int DXA_KEY_SIZE = 12;
using DxaKey = std::array<uint8_t, DXA_KEY_SIZE>;

constexpr int DXA_HEADER_SIZE = 24;     // versions 0 to 3
constexpr int DXA_HEADER_SIZE_V4 = 28;  // adds the code page
constexpr int DXA_FILE_RECORD_SIZE_V0 = 40;
constexpr int DXA_FILE_RECORD_SIZE_V2 = 44;
constexpr int DXA_DIRECTORY_RECORD_SIZE = 16;
constexpr int DXA_PACKED_HEADER_SIZE = 9;
constexpr int DXA_LAST_VERSION = 4;
constexpr uint32_t DXA_FOLDER_ATTRIBUTE = 0x10;
constexpr uint32_t DXA_NOT_PACKED = 0xFFFFFFFF;
constexpr uint32_t DXA_NO_PARENT = 0xFFFFFFFF;
// The most an entry may unpack to, as a multiple of its packed size: far
// above what real sounds pack to (Ogg data hardly packs at all; a WAV
// that is mostly silence packs to tens of times less), far below the
// thousands a few kilobytes of runs can claim. A packed entry claiming more
// is refused as damaged, and the writer stores such data unpacked.
constexpr uint64_t DXA_LARGEST_PACK_RATIO = 256;
// The most any entry may hold: voices and effects are Ogg files of a few
// megabytes, so an entry claiming more is damaged, and refusing it before
// anything is allocated keeps a few bytes from claiming gigabytes.
constexpr uint32_t DXA_LARGEST_ENTRY = 256u << 20;

// The key built from a key text (nullptr: none), or the second fixed key
// that the reader tries when the first does not give the magic.
DxaKey dxa_build_key(const char* key_text);
const DxaKey& dxa_second_key();
// Scrambling and unscrambling are one operation, by file offset.
void dxa_scramble(uint8_t* bytes, size_t size, uint64_t file_offset, const DxaKey& key);

// Whether a byte starts a two-byte character under the archive's code page
// (932 and the default: Shift-JIS; 936, 949, 950: any byte from 0x80).
bool dxa_is_lead_byte(uint8_t byte, uint32_t code_page);

// A name as the tables store it for searching: single-byte a-z upper-cased,
// zero-padded to whole 4-byte words with at least one zero byte.
struct DxaSearchName {
  std::vector<uint8_t> bytes;  // 4 x word count
  uint16_t parity = 0;
  uint16_t word_count() const { return static_cast<uint16_t>(bytes.size() / 4); }
};
DxaSearchName dxa_search_name(const std::string& name, uint32_t code_page);
// A path's components, split at '\' and '/' outside two-byte characters.
std::vector<std::string> dxa_split_path(const std::string& path, uint32_t code_page);
// The same upper-casing without the padding.
std::string dxa_upper_name(const std::string& name, uint32_t code_page);

// The file information a search gives.
struct FILEINFO {
  char Name[260];
  int DirFlag;
  int64_t Size;
  uint64_t CreationTime;   // Windows file times
  uint64_t LastWriteTime;
};

struct DxaFileRecord {
  uint32_t name_offset = 0;
  uint32_t attributes = 0;
  uint64_t creation_time = 0;
  uint64_t write_time = 0;
  uint32_t data_offset = 0;
  uint32_t data_size = 0;
  uint32_t packed_size = DXA_NOT_PACKED;
  bool is_folder() const { return (attributes & DXA_FOLDER_ATTRIBUTE) != 0; }
};

struct DxaArchive {
  std::string path;
  uint16_t version = 0;
  uint32_t data_offset = 0;
  uint32_t file_table = 0;       // inside the tables
  uint32_t directory_table = 0;  // inside the tables
  uint32_t code_page = 0;
  uint64_t file_size = 0;
  DxaKey key{};
  std::vector<uint8_t> tables;  // unscrambled
  uint32_t current_folder = 0;  // directory record offset
  std::FILE* file = nullptr;
  ~DxaArchive();
};

struct DxaEntry {
  std::FILE* file = nullptr;  // own handle on the archive (stored entries)
  const DxaArchive* archive = nullptr;
  uint64_t data_start = 0;  // file offset of a stored entry's data
  uint32_t size = 0;
  uint32_t position = 0;
  uint64_t file_position = UINT64_MAX;  // where the handle stands
  bool at_end = false;
  std::vector<uint8_t> unpacked;  // a packed entry, decoded at opening
  bool packed = false;
  ~DxaEntry();
};

// A search inside an archive folder.
struct DxaSearch {
  DxaArchive* archive = nullptr;
  uint32_t folder = 0;
  std::string pattern;  // upper-cased
  int next = 0;         // 0 ".", 1 "..", then records
};

// Opens an archive file by its real path; nullptr (and everything released)
// when it cannot be opened or is not a well-formed archive.
std::unique_ptr<DxaArchive> dxa_open_archive(const std::string& path, const char* key_text);
// The file record of a file (not a folder) at that path inside the archive,
// relative to its current folder, or false. The current folder is kept.
bool dxa_find_file(DxaArchive& archive, const std::string& path, DxaFileRecord& record);
// Enters a folder path from the current folder; on failure the current
// folder is restored when asked, else it stays where the walk stopped.
bool dxa_change_folder(DxaArchive& archive, const std::string& path, bool restore_on_failure);

// Opens an entry for reading (a packed one is unpacked whole); nullptr when
// the archive does not hold it or it cannot be read. Then problem (when
// given) is "" for an entry that is not there, else one line saying why.
std::unique_ptr<DxaEntry> dxa_open_entry(DxaArchive& archive, const std::string& path, std::string* problem = nullptr);
size_t dxa_read_entry(DxaEntry& entry, void* buffer, size_t length);
int dxa_seek_entry(DxaEntry& entry, int64_t offset, int origin);
int64_t dxa_tell_entry(const DxaEntry& entry);
int dxa_entry_eof(const DxaEntry& entry);

// Decodes a packed block; with no destination returns the unpacked size
// only. -1 for a damaged block, or one whose output would not fit capacity.
int64_t dxa_unpack(const uint8_t* packed, size_t packed_length, uint8_t* destination, size_t capacity);

// Searches: "?" one byte, "*" up to the first occurrence of the next
// pattern character. dxa_find_first takes the folder and the file pattern
// (split by the caller) and fills info with the first match.
bool dxa_name_matches(const std::string& upper_pattern, const std::string& search_name, uint32_t code_page);
bool dxa_find_first(DxaArchive& archive, const std::string& folder, const std::string& pattern, DxaSearch& search,
                    FILEINFO* info);
bool dxa_find_next(DxaSearch& search, FILEINFO* info);

}  // namespace kit
