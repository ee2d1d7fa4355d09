/*
 * Reads an archive's header and its directory of fixed-size entries into an ArchiveDirectory,
 * following the rule of the archive's family. read_archive_file reads and tests the header, then
 * read_directory checks the directory size against the file, reads the whole directory in one
 * fread, reserves room and passes each entry to add_entry. Entries with no name terminator or with
 * data past the file's end are reported and skipped, and the count reflects only the entries kept.
 */
#include "formats/resource_archive.h"

#include <cstring>

#include "base/error_sink.h"
#include "base/little_endian.h"
#include "platform/sjis.h"

namespace {

// What a family asks of an archive's header and which entry fields it keeps.
struct FamilyRule {
  // When false, as in PLAIN_RULE, any header is accepted.
  bool test_header = true;
  // Compared with header byte 3.
  char kind_digit = 0;
  bool script_letter = false;  // the letter must be 'E' (scrambled) or 'N' (plain)
  bool keeps_line_base = false;
  bool keeps_type = false;

  // Bytes at the entry's end that hold the fields this family reads.
  int field_bytes() const {
    if (keeps_type) return ENTRY_TYPE_FROM_END;
    if (keeps_line_base) return ENTRY_LINE_BASE_FROM_END;
    return ENTRY_SIZE_FROM_END;
  }
};

constexpr FamilyRule PATCH_RULE{true, '2', false, true, true};
constexpr FamilyRule SCRIPT_RULE{true, '0', true, true, false};
constexpr FamilyRule GRAPHIC_RULE{true, '1', false, false, false};
constexpr FamilyRule JPEG_RULE{true, '8', false, false, false};
constexpr FamilyRule PLAIN_RULE{false, 0, false, false, false};

long file_size(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  long size = std::ftell(file);
  // Seeks back to just past the header, so the next fread in read_directory starts at the
  // directory; returns -1 when seeking to the end fails.
  std::fseek(file, ARCHIVE_HEADER_SIZE, SEEK_SET);
  return size;
}

// Whether the header passes the family's test; sets the scrambled flag of
// script archives ('N' archives are stored plain).
bool header_passes(const uint8_t* header, const FamilyRule& rule, ArchiveDirectory& archive) {
  if (!rule.test_header) return true;
  if (header[0] != 'K' || header[1] != 'R' || header[3] != uint8_t(rule.kind_digit)) return false;
  if (!rule.script_letter) return true;
  if (header[2] != 'E' && header[2] != 'N') return false;
  archive.scrambled = header[2] == 'E';
  return true;
}

void add_entry(ArchiveDirectory& archive, const uint8_t* entry, int entry_size, const FamilyRule& rule,
               long archive_size) {
  // The name must end with a NUL among the bytes before the field area; for example, a 32-byte
  // entry with 12 field bytes gives a 20-byte search.
  const int name_room = entry_size - rule.field_bytes();
  const void* nul = std::memchr(entry, 0, size_t(name_room));
  if (nul == nullptr) {
    report_archive_error(archive.path, "an entry name has no terminator; entry skipped");
    return;
  }
  const std::string_view name(reinterpret_cast<const char*>(entry), static_cast<const uint8_t*>(nul) - entry);
  const uint8_t* end = entry + entry_size;
  const uint32_t offset = read_le32(end - ENTRY_OFFSET_FROM_END);
  const uint32_t size = read_le32(end - ENTRY_SIZE_FROM_END);
  // Widened to 64 bits so offset plus size cannot wrap: offset 0xFFFFFFF0 with size 0x20 would
  // wrap to 0x10 in 32 bits.
  if (uint64_t(offset) + size > uint64_t(archive_size)) {
    report_archive_error(archive.path,
                         "entry " + platform::sjis_upper(name) + " lies past the end of the file; entry skipped");
    return;
  }
  // All arrays grow together, so index i names one entry across them; a skipped entry adds to
  // none.
  archive.names.add_upper_cased(name);
  archive.offsets.push_back(offset);
  archive.sizes.push_back(size);
  if (rule.keeps_line_base) archive.line_bases.push_back(int32_t(read_le32(end - ENTRY_LINE_BASE_FROM_END)));
  if (rule.keeps_type) archive.types.push_back(*(end - ENTRY_TYPE_FROM_END));
}

// Room for every entry of the directory, so adding them allocates nothing.
void reserve_entries(ArchiveDirectory& archive, int entry_count, size_t directory_size, const FamilyRule& rule) {
  const size_t count = size_t(entry_count);
  archive.names.reserve(count, directory_size);
  archive.offsets.reserve(count);
  archive.sizes.reserve(count);
  if (rule.keeps_line_base) archive.line_bases.reserve(count);
  if (rule.keeps_type) archive.types.reserve(count);
}

// Reads the directory of an open archive whose header passed.
void read_directory(std::FILE* file, const uint8_t* header, const FamilyRule& rule, ArchiveDirectory& archive) {
  const int entry_size = read_le16(header + 4);
  const int entry_count = read_le16(header + 6);
  // An empty directory reads nothing, leaves count untouched and still counts as success.
  if (entry_count == 0) return;
  // At least one byte must be left for the name, so the NUL search in add_entry never covers an
  // empty range.
  if (entry_size < rule.field_bytes() + 1) {
    report_archive_error(archive.path, "directory entries too small for their fields; archive ignored");
    return;
  }
  const long archive_size = file_size(file);
  const size_t directory_size = size_t(entry_size) * size_t(entry_count);
  // The size is checked against the file first, so a damaged count never
  // makes a large allocation.
  if (archive_size < 0 || directory_size > size_t(archive_size) - ARCHIVE_HEADER_SIZE) {
    report_archive_error(archive.path, "the directory is cut short; archive ignored");
    return;
  }
  std::vector<uint8_t> directory(directory_size);
  if (std::fread(directory.data(), 1, directory.size(), file) != directory.size()) {
    report_archive_error(archive.path, "the directory is cut short; archive ignored");
    return;
  }
  reserve_entries(archive, entry_count, directory_size, rule);
  for (int i = 0; i < entry_count; ++i)
    add_entry(archive, &directory[size_t(i) * entry_size], entry_size, rule, archive_size);
  // Taken from the names kept rather than entry_count, so skipped entries are not counted.
  archive.count = int32_t(archive.names.size());
}

const FamilyRule& rule_of(ArchiveFamily family) {
  switch (family) {
    case ArchiveFamily::Patch: return PATCH_RULE;
    case ArchiveFamily::Script: return SCRIPT_RULE;
    case ArchiveFamily::Graphic: return GRAPHIC_RULE;
    case ArchiveFamily::Jpeg: return JPEG_RULE;
    case ArchiveFamily::Unchecked: break;
  }
  // Unchecked archives take PLAIN_RULE: no header test, and only offsets and sizes are kept.
  return PLAIN_RULE;
}

}  // namespace

void report_archive_error(const std::string& path, const std::string& what) {
  report_script_error(ERROR_SCRIPT, "archive " + path + ": " + what);
}

bool read_archive_file(std::FILE* file, ArchiveFamily family, ArchiveDirectory& archive) {
  const FamilyRule& rule = rule_of(family);
  uint8_t header[ARCHIVE_HEADER_SIZE];
  if (std::fread(header, 1, sizeof header, file) != sizeof header || !header_passes(header, rule, archive)) {
    // A failed read always leaves scrambled false.
    archive.scrambled = false;
    return false;
  }
  read_directory(file, header, rule, archive);
  // A directory refused inside read_directory is reported there and still returns true here.
  return true;
}
