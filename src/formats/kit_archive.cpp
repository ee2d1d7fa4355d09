// Reading the kit's archives: header and tables read once and searched in
// memory, entries read stored or unpacked whole at opening. Every offset,
// count and size from the file is checked against the tables and the file.
#include "formats/kit_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/little_endian.h"

namespace kit {

namespace {

// The byte that every key position starts from when there is no key text.
constexpr uint8_t kKeyFillByte = 0xAA;
// Upper bound on the tables read into memory at opening (256 MiB), checked before they are
// allocated.
constexpr uint64_t kLargestTables = 256u << 20;

// Callers pass 1 to 7 bits, so both shifts move every bit; the cast drops what the left shift
// pushes past the eighth bit.
uint8_t rotate_left(uint8_t value, int bits) {
  return static_cast<uint8_t>((value << bits) | (value >> (8 - bits)));
}
// Rotating a byte by four swaps its halves: 0x3A becomes 0xA3.
uint8_t swap_nibbles(uint8_t value) { return rotate_left(value, 4); }

// The twelve position operations of the key.
uint8_t key_operation(int position, uint8_t x) {
  // Positions above 10 all take the default branch, so the positions 0 to 11 that dxa_build_key
  // passes reach each case once.
  switch (position) {
    case 0: return static_cast<uint8_t>(~x);
    case 1: return swap_nibbles(x);
    case 2: return rotate_left(x, 3);
    case 3: return x ^ 0x5C;
    case 4: return static_cast<uint8_t>(~rotate_left(x, 1));
    case 5: return swap_nibbles(x) ^ 0x3A;
    case 6: return rotate_left(x, 5);
    case 7: return static_cast<uint8_t>(~(x ^ 0x91));
    case 8: return rotate_left(x, 2) ^ 0x27;
    case 9: return static_cast<uint8_t>(~swap_nibbles(x));
    case 10: return x ^ 0xC6;
    default: return rotate_left(x, 7);
  }
}

// Every read from the archive comes through here and returns unscrambled bytes. The key index
// follows the absolute file offset, so the offset is passed on to dxa_scramble. A short read
// counts as a failure.
bool read_at(std::FILE* file, uint64_t offset, uint8_t* bytes, size_t size, const DxaKey& key) {
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
  if (std::fread(bytes, 1, size, file) != size) return false;
  dxa_scramble(bytes, size, offset, key);
  return true;
}

bool is_separator(uint8_t c) { return c == '\\' || c == '/'; }

// From version 2, each file record ends with a 32-bit packed size, making it 44 bytes instead of
// 40.
int record_size(const DxaArchive& archive) {
  return archive.version >= 2 ? DXA_FILE_RECORD_SIZE_V2 : DXA_FILE_RECORD_SIZE_V0;
}

// A folder's directory record holds the parent's directory record offset (DXA_NO_PARENT at the
// root), the number of file records, and where they start in the file table. Bytes 0 to 3 are not
// read.
struct DirectoryRecord {
  uint32_t parent = 0;
  uint32_t count = 0;
  uint32_t first = 0;
};

// Whether [start, start + size) lies inside the tables. The subtraction keeps a large size from
// overflowing a sum. With 100-byte tables, start 96 and size 4 fits, but start 97 and size 4 does
// not.
bool fits(const DxaArchive& archive, uint64_t start, uint64_t size) {
  return start <= archive.tables.size() && size <= archive.tables.size() - start;
}

// Besides the record itself, this checks that all of the folder's file records lie inside the
// tables, so file_record can read them later without checks of its own.
bool directory_at(const DxaArchive& archive, uint32_t offset, DirectoryRecord& record) {
  const uint64_t start = uint64_t(archive.directory_table) + offset;
  if (!fits(archive, start, DXA_DIRECTORY_RECORD_SIZE)) return false;
  const uint8_t* p = archive.tables.data() + start;
  record = DirectoryRecord{read_le32(p + 4), read_le32(p + 8), read_le32(p + 12)};
  return fits(archive, uint64_t(archive.file_table) + record.first, uint64_t(record.count) * record_size(archive));
}

// Precondition: folder came from directory_at and index < folder.count, which keeps p inside the
// tables. Bytes 16 to 23 of the record are not read.
DxaFileRecord file_record(const DxaArchive& archive, const DirectoryRecord& folder, uint32_t index) {
  const uint8_t* p = archive.tables.data() + archive.file_table + folder.first + uint64_t(index) * record_size(archive);
  DxaFileRecord record;
  record.name_offset = read_le32(p);
  record.attributes = read_le32(p + 4);
  record.creation_time = read_le64(p + 8);
  record.write_time = read_le64(p + 24);
  record.data_offset = read_le32(p + 32);
  record.data_size = read_le32(p + 36);
  if (archive.version >= 2) record.packed_size = read_le32(p + 40);
  return record;
}

// The search name bytes of a record, and its name as written; false when the
// name record does not lie inside the tables.
bool record_names(const DxaArchive& archive, const DxaFileRecord& record, std::string* search, std::string* written) {
  // A name record is a 16-bit word count, a 16-bit parity, the search name in that many 4-byte
  // words, and then the name as written, ending in NUL.
  if (!fits(archive, record.name_offset, 4)) return false;
  const uint8_t* p = archive.tables.data() + record.name_offset;
  const uint64_t words = read_le16(p);
  const uint64_t text_start = uint64_t(record.name_offset) + 4 + words * 4;
  if (!fits(archive, record.name_offset + 4ull, words * 4)) return false;
  if (search) {
    search->assign(reinterpret_cast<const char*>(p + 4), words * 4);
    // Cuts the zero padding off, keeping the bytes before the first NUL.
    search->resize(std::strlen(search->c_str()));
  }
  if (written) {
    const uint8_t* text = archive.tables.data() + text_start;
    const uint8_t* end = archive.tables.data() + archive.tables.size();
    // The written name has no stored length, so its NUL is looked for up to the end of the tables;
    // if none is found, the record is refused.
    const uint8_t* nul = std::find(text, end, uint8_t{0});
    if (nul == end) return false;
    written->assign(reinterpret_cast<const char*>(text), nul - text);
  }
  return true;
}

bool same_name(const DxaArchive& archive, const DxaFileRecord& record, const DxaSearchName& name) {
  if (!fits(archive, record.name_offset, 4)) return false;
  const uint8_t* p = archive.tables.data() + record.name_offset;
  // Word count and parity are compared first, so most records are rejected without reading their
  // name bytes.
  if (read_le16(p) != name.word_count() || read_le16(p + 2) != name.parity) return false;
  if (!fits(archive, record.name_offset + 4ull, name.bytes.size())) return false;
  return std::memcmp(p + 4, name.bytes.data(), name.bytes.size()) == 0;
}

// The record of that name and kind in a folder.
bool find_in_folder(const DxaArchive& archive, uint32_t folder_offset, const std::string& name, bool folder,
                    DxaFileRecord& found) {
  DirectoryRecord folder_record;
  if (!directory_at(archive, folder_offset, folder_record)) return false;
  // The name is converted once here, not once per record.
  const DxaSearchName search = dxa_search_name(name, archive.code_page);
  for (uint32_t i = 0; i < folder_record.count; ++i) {
    const DxaFileRecord record = file_record(archive, folder_record, i);
    // A file and a folder of the same name are told apart by the folder attribute, and the first
    // record of the asked kind wins.
    if (record.is_folder() == folder && same_name(archive, record, search)) {
      found = record;
      return true;
    }
  }
  return false;
}

// Fails at the root, or when the parent offset does not lead to a valid directory record. The
// current folder changes only on success.
bool go_to_parent(DxaArchive& archive) {
  DirectoryRecord current;
  if (!directory_at(archive, archive.current_folder, current) || current.parent == DXA_NO_PARENT) return false;
  DirectoryRecord parent;
  if (!directory_at(archive, current.parent, parent)) return false;
  archive.current_folder = current.parent;
  return true;
}

bool enter_component(DxaArchive& archive, const std::string& component) {
  // Empty components come from doubled, leading or trailing separators, and they are skipped like
  // ".".
  if (component.empty() || component == ".") return true;
  if (component == "..") return go_to_parent(archive);
  DxaFileRecord record;
  DirectoryRecord target;
  if (!find_in_folder(archive, archive.current_folder, component, true, record) ||
      !directory_at(archive, record.data_offset, target))
    return false;
  // A folder's file record keeps its directory record offset in data_offset. That offset was
  // checked above before it becomes the current folder.
  archive.current_folder = record.data_offset;
  return true;
}

// The steps run in order: the file size (the header must fit), then the magic under each key, then
// the version, which picks the header size, and last the tables.
bool read_header(DxaArchive& archive) {
  uint8_t header[DXA_HEADER_SIZE_V4] = {};
  std::FILE* file = archive.file;
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < DXA_HEADER_SIZE) return false;
  archive.file_size = static_cast<uint64_t>(size);
  // The magic 'D','X' in the first two bytes shows the key is right. On a miss the second fixed
  // key is tried once, and it stays in archive.key for every later read.
  if (!read_at(file, 0, header, 8, archive.key) || header[0] != 'D' || header[1] != 'X') {
    archive.key = dxa_second_key();
    if (!read_at(file, 0, header, 8, archive.key) || header[0] != 'D' || header[1] != 'X') return false;
  }
  archive.version = read_le16(header + 2);
  if (archive.version > DXA_LAST_VERSION) return false;
  // Only version 4 has the 28-byte header with a code page at byte 24. Earlier versions keep
  // code_page at 0, which dxa_is_lead_byte treats as Shift-JIS.
  const int header_size = archive.version == DXA_LAST_VERSION ? DXA_HEADER_SIZE_V4 : DXA_HEADER_SIZE;
  if (!read_at(file, 8, header + 8, header_size - 8, archive.key)) return false;
  const uint64_t tables_size = read_le32(header + 4);
  archive.data_offset = read_le32(header + 8);
  const uint64_t tables_offset = read_le32(header + 12);
  archive.file_table = read_le32(header + 16);
  archive.directory_table = read_le32(header + 20);
  if (archive.version == DXA_LAST_VERSION) archive.code_page = read_le32(header + 24);
  // The offsets and the size are 32-bit values held in 64 bits, so the sum cannot overflow.
  if (tables_size > kLargestTables || tables_offset + tables_size > archive.file_size ||
      archive.data_offset > archive.file_size)
    return false;
  archive.tables.resize(tables_size);
  if (!read_at(file, tables_offset, archive.tables.data(), tables_size, archive.key)) return false;
  // The root's directory record must sit at offset 0 of the directory table, and its file records
  // must fit; otherwise the archive is refused.
  DirectoryRecord root;
  return directory_at(archive, 0, root);
}

}  // namespace

// Key byte i is key_operation(i, c), where c is key text byte i modulo the text's length; a null
// or zero-length text gives kKeyFillByte at every position. For example, text "ab" feeds a, b, a,
// b and so on to positions 0 to 11.
DxaKey dxa_build_key(const char* key_text) {
  DxaKey key;
  const size_t length = key_text ? std::strlen(key_text) : 0;
  for (int i = 0; i < DXA_KEY_SIZE; ++i) {
    const uint8_t base = length ? static_cast<uint8_t>(key_text[i % length]) : kKeyFillByte;
    key[i] = key_operation(i, base);
  }
  return key;
}

const DxaKey& dxa_second_key() {
  static const DxaKey key = {0x3E, 0x91, 0x0C, 0xD7, 0x65, 0xA2, 0x1F, 0x88, 0x4B, 0xF0, 0x29, 0x76};
  return key;
}

// Each byte is XORed with the key byte at file offset modulo 12, so applying this twice restores
// the bytes, and a read starting anywhere lines up with the writer. Offset 14 starts at key[2],
// and after key[11] the index wraps to key[0].
void dxa_scramble(uint8_t* bytes, size_t size, uint64_t file_offset, const DxaKey& key) {
  size_t k = file_offset % DXA_KEY_SIZE;
  for (size_t i = 0; i < size; ++i) {
    bytes[i] ^= key[k];
    if (++k == DXA_KEY_SIZE) k = 0;
  }
}

bool dxa_is_lead_byte(uint8_t byte, uint32_t code_page) {
  if (code_page == 936 || code_page == 949 || code_page == 950) return byte >= 0x80;
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Starts with one empty component, so every path gives at least one, and each separator opens a
// new one: "A\B" gives {"A","B"}, "\A" gives {"","A"}. The lead-byte test keeps a second byte
// equal to '\' inside its character; a lead byte in last place stays a single byte.
std::vector<std::string> dxa_split_path(const std::string& path, uint32_t code_page) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<uint8_t>(path[i]);
    if (dxa_is_lead_byte(c, code_page) && i + 1 < path.size()) {
      parts.back() += path.substr(i, 2);
      ++i;
    } else if (is_separator(c)) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(c);
    }
  }
  return parts;
}

// Only single-byte a to z change. Both bytes of a two-byte character are copied as they are, even
// a second byte in the a to z range.
std::string dxa_upper_name(const std::string& name, uint32_t code_page) {
  std::string upper;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<uint8_t>(name[i]);
    if (dxa_is_lead_byte(c, code_page) && i + 1 < name.size()) {
      upper += name.substr(i, 2);
      ++i;
    } else {
      upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
  return upper;
}

// Pads to (length + 4) / 4 * 4 bytes, which always leaves a zero byte: a 4-byte name takes 8
// bytes, a 3-byte name takes 4. The parity is the sum of all bytes, wrapping at 16 bits.
DxaSearchName dxa_search_name(const std::string& name, uint32_t code_page) {
  DxaSearchName search;
  const std::string upper = dxa_upper_name(name, code_page);
  search.bytes.assign((upper.size() + 4) / 4 * 4, 0);
  std::memcpy(search.bytes.data(), upper.data(), upper.size());
  for (uint8_t b : search.bytes) search.parity = static_cast<uint16_t>(search.parity + b);
  return search;
}

// The archive owns its handle, so dropping a failed archive in dxa_open_archive also closes the
// file.
DxaArchive::~DxaArchive() {
  if (file) std::fclose(file);
}

DxaEntry::~DxaEntry() {
  if (file) std::fclose(file);
}

// Every early return drops the unique_ptr, whose destructor closes any file that was opened.
std::unique_ptr<DxaArchive> dxa_open_archive(const std::string& path, const char* key_text) {
  auto archive = std::make_unique<DxaArchive>();
  archive->path = path;
  archive->key = dxa_build_key(key_text);
  archive->file = std::fopen(path.c_str(), "rb");
  if (!archive->file) return nullptr;
  // The tables' allocation, sized by the file up to kLargestTables, may throw; that is caught and
  // treated as a failure.
  try {
    if (!read_header(*archive)) return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return archive;
}

bool dxa_change_folder(DxaArchive& archive, const std::string& path, bool restore_on_failure) {
  const uint32_t saved = archive.current_folder;
  // An empty path or "." does nothing and succeeds.
  if (path.empty() || path == ".") return true;
  const std::vector<std::string> parts = dxa_split_path(path, archive.code_page);
  // A leading separator gives an empty first component, so the walk starts from the root. A path
  // of one component is always relative.
  if (parts.size() > 1 && parts[0].empty()) archive.current_folder = 0;  // from the root
  for (const std::string& part : parts) {
    if (!enter_component(archive, part)) {
      // Without a restore, current_folder stays at the last folder entered before the failing
      // component.
      if (restore_on_failure) archive.current_folder = saved;
      return false;
    }
  }
  return true;
}

// The last component is the file name, and any components before it are walked as a folder path.
// "SE\HIT.OGG" gives folder "SE" and name "HIT.OGG"; the substr drops the name and one separator.
bool dxa_find_file(DxaArchive& archive, const std::string& path, DxaFileRecord& record) {
  std::vector<std::string> parts = dxa_split_path(path, archive.code_page);
  const std::string name = parts.back();
  parts.pop_back();
  const uint32_t saved = archive.current_folder;
  bool found = false;
  // A path through a missing folder is not found at once.
  if (parts.empty() || dxa_change_folder(archive, path.substr(0, path.size() - name.size() - 1), true))
    found = find_in_folder(archive, archive.current_folder, name, false, record);
  // The current folder is put back whether or not the file was found.
  archive.current_folder = saved;
  return found;
}

namespace {

// Packed bytes held in memory.
class MemoryBytes {
 public:
  MemoryBytes(const uint8_t* begin, const uint8_t* end) : at_(begin), end_(end) {}
  bool next(uint8_t& byte) {
    if (at_ == end_) return false;
    byte = *at_++;
    return true;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};

// Packed bytes read from the archive a block at a time, so that unpacking
// an entry costs its unpacked size in memory and no more.
class ArchiveBytes {
 public:
  // key_ is a reference, so the key must outlive this reader; callers pass the archive's own key.
  ArchiveBytes(std::FILE* file, uint64_t offset, uint64_t size, const DxaKey& key)
      : file_(file), offset_(offset), left_(size), key_(key) {}
  bool next(uint8_t& byte) {
    if (at_ == filled_ && !refill()) return false;
    byte = block_[at_++];
    return true;
  }

 private:
  // Reads the next block of at most 64 KiB, unscrambled by its file offset. Returns false once the
  // packed size is used up or a read fails.
  bool refill() {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(left_, block_.size()));
    if (size == 0 || !read_at(file_, offset_, block_.data(), size, key_)) return false;
    offset_ += size;
    left_ -= size;
    at_ = 0;
    filled_ = size;
    return true;
  }

  std::FILE* file_;
  uint64_t offset_, left_;
  const DxaKey& key_;
  std::vector<uint8_t> block_ = std::vector<uint8_t>(64 * 1024);
  size_t at_ = 0, filled_ = 0;
};

// Decodes the packed bytes after the block's header; the unpacked size, or
// -1 for damaged data or output that would not fit capacity.
template <typename Bytes>
int64_t unpack_from(Bytes& in, uint8_t escape, uint8_t* destination, size_t capacity) {
  // Any byte but the escape is a literal. The escape followed by the escape is one literal escape
  // byte. The escape followed by any other code copies bytes from earlier output.
  size_t out = 0;
  for (uint8_t byte; in.next(byte);) {
    if (byte != escape) {
      if (out >= capacity) return -1;
      destination[out++] = byte;
      continue;
    }
    uint8_t code;
    if (!in.next(code)) return -1;
    if (code == escape) {
      if (out >= capacity) return -1;
      destination[out++] = escape;
      continue;
    }
    // Codes above the escape are shifted down by one, because the escape value itself means a
    // literal. Bits 3 to 7 of m give the low five length bits, bit 2 says a high length byte
    // follows, and bits 0 and 1 give the distance byte count minus one.
    const uint32_t m = code > escape ? code - 1u : code;
    size_t length = m >> 3;
    if (m & 4) {
      uint8_t high;
      if (!in.next(high)) return -1;
      length |= size_t(high) << 5;
    }
    // Example: escape 0x10 and code 0x12 give m = 0x11. The length is 0x11 >> 3 = 2, plus 4, which
    // is 6. Bit 2 is clear, so no high byte follows. m & 3 = 1, so two distance bytes follow, low
    // byte first, and the distance is their value plus one.
    length += 4;
    const int distance_bytes = static_cast<int>(m & 3) + 1;
    if (distance_bytes == 4) return -1;  // m & 3 = 3 has no distance
    size_t distance = 0;
    for (int i = 0; i < distance_bytes; ++i) {
      uint8_t part;
      if (!in.next(part)) return -1;
      distance |= size_t(part) << (8 * i);
    }
    distance += 1;
    // The copy must start inside what is already written and end inside capacity. The byte-by-byte
    // copy lets source and destination overlap, so distance 1 with length 6 repeats the last byte
    // six times.
    if (distance > out || length > capacity - out) return -1;
    for (size_t i = 0; i < length; ++i, ++out) destination[out] = destination[out - distance];
  }
  return static_cast<int64_t>(out);
}

}  // namespace

// The block header is a 32-bit unpacked size, then a 32-bit block size that counts the header,
// then the escape byte at offset 8. The block size is clamped to the bytes given.
int64_t dxa_unpack(const uint8_t* packed, size_t packed_length, uint8_t* destination, size_t capacity) {
  if (packed_length < DXA_PACKED_HEADER_SIZE) return -1;
  const uint32_t unpacked_size = read_le32(packed);
  // With a null destination, only the header's unpacked size is returned, and it is not checked.
  if (!destination) return unpacked_size;
  const uint64_t block_size = std::min<uint64_t>(read_le32(packed + 4), packed_length);
  MemoryBytes in(packed + DXA_PACKED_HEADER_SIZE, packed + block_size);
  return unpack_from(in, packed[8], destination, capacity);
}

// Every size the record claims is capped before anything is allocated for it.
std::unique_ptr<DxaEntry> dxa_open_entry(DxaArchive& archive, const std::string& path, std::string* problem) {
  const auto refuse = [problem](std::string why) -> std::unique_ptr<DxaEntry> {
    if (problem) *problem = std::move(why);
    return nullptr;
  };
  DxaFileRecord record;
  // An empty problem marks an entry that is not there, as against a damaged or unreadable one.
  if (!dxa_find_file(archive, path, record)) return refuse("");
  const auto damaged = [&refuse](const std::string& why) { return refuse("damaged archive entry (" + why + ")"); };
  if (record.data_size > DXA_LARGEST_ENTRY)
    return damaged("it claims " + std::to_string(record.data_size) + " bytes, more than the " +
                   std::to_string(DXA_LARGEST_ENTRY) + " an entry may hold");
  auto entry = std::make_unique<DxaEntry>();
  entry->archive = &archive;
  entry->size = record.data_size;
  entry->data_start = uint64_t(archive.data_offset) + record.data_offset;
  entry->packed = archive.version >= 2 && record.packed_size != DXA_NOT_PACKED;
  const uint64_t stored_size = entry->packed ? record.packed_size : record.data_size;
  if (entry->data_start + stored_size > archive.file_size) return damaged("its data runs past the archive's end");
  // Each entry opens the archive file again, so reading it moves no handle used by the archive or
  // by other entries.
  entry->file = std::fopen(archive.path.c_str(), "rb");
  if (!entry->file) return refuse("archive entry cannot be read (the archive does not open again)");
  // A stored entry is read from the file on demand, so nothing more is needed here.
  if (!entry->packed) return entry;
  if (record.packed_size < DXA_PACKED_HEADER_SIZE) return damaged("its packed data is shorter than its header");
  // For example, a packed size of 1000 allows at most 256000 unpacked bytes.
  if (record.data_size > uint64_t(record.packed_size) * DXA_LARGEST_PACK_RATIO)
    return damaged("it unpacks to " + std::to_string(record.data_size) + " bytes from " +
                   std::to_string(record.packed_size) + ", more than " + std::to_string(DXA_LARGEST_PACK_RATIO) +
                   " times");
  try {
    uint8_t header[DXA_PACKED_HEADER_SIZE];
    if (!read_at(entry->file, entry->data_start, header, sizeof header, archive.key))
      return damaged("its data cannot be read");
    // The packed header must repeat the record's sizes, so the buffer is sized and the decoding is
    // bounded by the same numbers.
    if (read_le32(header) != record.data_size || read_le32(header + 4) != record.packed_size)
      return damaged("its packed header does not match its record");
    entry->unpacked.resize(record.data_size);
    ArchiveBytes in(entry->file, entry->data_start + sizeof header, record.packed_size - sizeof header, archive.key);
    // The output must fill the buffer exactly; a shorter result or -1 is refused.
    if (unpack_from(in, header[8], entry->unpacked.data(), entry->unpacked.size()) != record.data_size)
      return damaged("its packed data does not unpack to its size");
  } catch (const std::bad_alloc&) {
    return refuse("archive entry cannot be read (out of memory)");
  }
  return entry;
}

size_t dxa_read_entry(DxaEntry& entry, void* buffer, size_t length) {
  // Reads at most what is left after position; count is 0 at the end or for a zero length.
  const size_t count = std::min<size_t>(length, entry.size - entry.position);
  if (count == 0) {
    // The end flag is set only when a read of at least one byte is attempted at the end.
    if (length) entry.at_end = true;
    return 0;
  }
  if (entry.packed) {
    std::memcpy(buffer, entry.unpacked.data() + entry.position, count);
  } else {
    const uint64_t offset = entry.data_start + entry.position;
    // file_position starts at UINT64_MAX, so the first read always seeks, and reads that follow in
    // sequence skip the seek. A failed seek returns 0 and leaves position unchanged.
    if (entry.file_position != offset && std::fseek(entry.file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    const size_t got = std::fread(buffer, 1, count, entry.file);
    // Only the bytes actually read are unscrambled, keyed by the offset they came from. A short
    // read advances position by what came back.
    dxa_scramble(static_cast<uint8_t*>(buffer), got, offset, entry.archive->key);
    entry.file_position = offset + got;
    entry.position += static_cast<uint32_t>(got);
    return got;
  }
  entry.position += static_cast<uint32_t>(count);
  return count;
}

// Origin 0 counts from the start, 1 from position and 2 from the end. The result is clamped to 0
// through size, and the end flag is cleared. With size 100, origin 2 and offset 10 give 100, and
// origin 1 at position 5 with offset -20 gives 0. The return value is always 0.
int dxa_seek_entry(DxaEntry& entry, int64_t offset, int origin) {
  int64_t base = 0;
  if (origin == 1) base = entry.position;
  if (origin == 2) base = entry.size;
  entry.position = static_cast<uint32_t>(std::clamp<int64_t>(base + offset, 0, entry.size));
  entry.at_end = false;
  return 0;
}

int64_t dxa_tell_entry(const DxaEntry& entry) { return entry.position; }

int dxa_entry_eof(const DxaEntry& entry) { return entry.at_end ? -1 : 0; }

// There is no backtracking: '*' stops at the first name byte equal to the next pattern byte, and
// matching goes on from there. "*.OGG" matches "A.OGG", but against "A.B.OGG" the star stops at
// the first '.' and ".OGG" then fails.
bool dxa_name_matches(const std::string& pattern, const std::string& name, uint32_t code_page) {
  size_t p = 0, n = 0;
  while (p < pattern.size()) {
    const auto c = static_cast<uint8_t>(pattern[p]);
    if (c == '*') {
      while (p < pattern.size() && pattern[p] == '*') ++p;
      // Trailing stars match whatever remains of the name.
      if (p == pattern.size()) return true;
      // Skips whole two-byte characters, so the stop byte is never a second byte.
      while (n < name.size() && name[n] != pattern[p])
        n += dxa_is_lead_byte(static_cast<uint8_t>(name[n]), code_page) ? 2 : 1;
      if (n >= name.size()) return false;
    } else if (c == '?') {
      // '?' takes exactly one byte, even half of a two-byte character.
      if (n >= name.size()) return false;
      ++p, ++n;
    } else {
      const size_t width = dxa_is_lead_byte(c, code_page) ? 2 : 1;
      // A pattern lead byte needs both bytes of the character to match.
      if (name.compare(n, width, pattern, p, width) != 0 || n + width > name.size()) return false;
      p += width, n += width;
    }
  }
  // The whole name must be used up; leftover name bytes mean no match.
  return n == name.size();
}

namespace {

// A null info is allowed. The structure is zeroed first, so a name of 259 bytes or more is cut
// short and still ends in NUL.
void fill_info(FILEINFO* info, const std::string& name, bool folder, int64_t size, uint64_t created,
               uint64_t written) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  std::strncpy(info->Name, name.c_str(), sizeof info->Name - 1);
  info->DirFlag = folder ? 1 : 0;
  info->Size = size;
  info->CreationTime = created;
  info->LastWriteTime = written;
}

}  // namespace

// search.next moves past each slot it tries, so each call goes on where the last one stopped: ".",
// then "..", then each record in order. The folder's record is read again on every call.
bool dxa_find_next(DxaSearch& search, FILEINFO* info) {
  const DxaArchive& archive = *search.archive;
  DirectoryRecord folder;
  if (!directory_at(archive, search.folder, folder)) return false;
  while (true) {
    const int index = search.next++;
    if (index < 2) {
      // ".." is not given in the root folder.
      if (index == 1 && folder.parent == DXA_NO_PARENT) continue;
      const std::string dots = index == 0 ? "." : "..";
      if (!dxa_name_matches(search.pattern, dots, archive.code_page)) continue;
      fill_info(info, dots, true, 0, 0, 0);
      return true;
    }
    // The cast makes the comparison unsigned; the search ends past the last record.
    if (uint32_t(index - 2) >= folder.count) return false;
    const DxaFileRecord record = file_record(archive, folder, index - 2);
    // The pattern is matched against the upper-cased search name, but info gets the name as
    // written. Records with a name record outside the tables are skipped.
    std::string search_name, written;
    if (!record_names(archive, record, &search_name, &written) ||
        !dxa_name_matches(search.pattern, search_name, archive.code_page))
      continue;
    fill_info(info, written, record.is_folder(), record.data_size, record.creation_time, record.write_time);
    return true;
  }
}

// The folder path is resolved from the current folder, which is restored afterwards. The search
// keeps the folder's record offset, so later calls do not depend on the current folder.
bool dxa_find_first(DxaArchive& archive, const std::string& folder, const std::string& pattern, DxaSearch& search,
                    FILEINFO* info) {
  const uint32_t saved = archive.current_folder;
  const bool entered = dxa_change_folder(archive, folder, true);
  // The pattern is upper-cased once here. If the folder is not found, the search still points at
  // the current folder, but false is returned without looking for a match.
  search = DxaSearch{&archive, archive.current_folder, dxa_upper_name(pattern, archive.code_page), 0};
  archive.current_folder = saved;
  return entered && dxa_find_next(search, info);
}

}  // namespace kit
