#include "authoring/archive_packer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "base/file_ptr.h"
#include "base/little_endian.h"
#include "formats/resource_archive.h"
#include "formats/script_record.h"

namespace authoring {

namespace {

struct KindLayout {
  char letter;
  char digit;
};

KindLayout layout_of(PackKind kind) {
  switch (kind) {
    case PackKind::Script: return {'E', '0'};
    case PackKind::PlainScript: return {'N', '0'};
    case PackKind::Patch: return {'N', '2'};
    case PackKind::Graphic: return {'N', '1'};
    case PackKind::Jpeg: return {'N', '8'};
    case PackKind::Media: break;
  }
  return {'N', '9'};
}

bool is_script_entry(PackKind kind, const PackEntry& entry) {
  return kind == PackKind::Script || kind == PackKind::PlainScript ||
         (kind == PackKind::Patch && entry.type == PATCH_SCRIPT);
}

bool data_size_of(const PackEntry& entry, uint64_t& size, std::string& error) {
  if (entry.source_file.empty()) {
    size = entry.data.size();
    return true;
  }
  std::error_code failure;
  size = std::filesystem::file_size(entry.source_file, failure);
  if (failure) error = entry.source_file + ": " + failure.message();
  return !failure;
}

// The header and directory, with every entry's data offset and size; the
// data follow in directory order.
bool build_directory(PackKind kind, const std::vector<PackEntry>& entries, std::vector<uint8_t>& head,
                     std::string& error) {
  if (entries.size() > std::numeric_limits<uint16_t>::max()) {
    error = "more than 65535 entries";
    return false;
  }
  size_t longest = 0;
  for (const PackEntry& e : entries) longest = std::max(longest, e.name.size());
  // Room for the name's NUL and every field any family reads, the type byte
  // included, whatever the family.
  const size_t entry_size = longest + 1 + ENTRY_TYPE_FROM_END;
  if (entry_size > std::numeric_limits<uint16_t>::max()) {
    error = "an entry name is too long";
    return false;
  }
  const KindLayout layout = layout_of(kind);
  head.assign(ARCHIVE_HEADER_SIZE + entries.size() * entry_size, 0);
  head[0] = 'K';
  head[1] = 'R';
  head[2] = uint8_t(layout.letter);
  head[3] = uint8_t(layout.digit);
  write_le16(&head[4], uint32_t(entry_size));
  write_le16(&head[6], uint32_t(entries.size()));
  uint64_t offset = head.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    uint64_t size = 0;
    if (!data_size_of(entries[i], size, error)) return false;
    if (offset + size > std::numeric_limits<uint32_t>::max()) {
      error = "the archive would pass 4 GB";
      return false;
    }
    uint8_t* entry = &head[ARCHIVE_HEADER_SIZE + i * entry_size];
    std::copy(entries[i].name.begin(), entries[i].name.end(), entry);
    uint8_t* end = entry + entry_size;
    write_le32(end - ENTRY_OFFSET_FROM_END, uint32_t(offset));
    write_le32(end - ENTRY_SIZE_FROM_END, uint32_t(size));
    write_le32(end - ENTRY_LINE_BASE_FROM_END, uint32_t(entries[i].line_base));
    *(end - ENTRY_TYPE_FROM_END) = entries[i].type;
    offset += size;
  }
  return true;
}

void scramble(std::vector<uint8_t>& record) {
  for (size_t p = SCRIPT_RECORD_HEADER_SIZE; p < record.size(); ++p)
    record[p] = uint8_t(record[p] - script_key_byte(p));
}

// Large media are copied in pieces of this size, so a whole movie never
// sits in memory.
constexpr size_t COPY_PIECE = 0x1000000;

bool copy_file_into(const std::string& source, std::FILE* out) {
  FilePtr in(std::fopen(source.c_str(), "rb"));
  if (!in) return false;
  std::vector<uint8_t> buffer(COPY_PIECE);
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), in.get())) > 0)
    if (std::fwrite(buffer.data(), 1, got, out) != got) return false;
  return !std::ferror(in.get());
}

bool write_all(const std::vector<uint8_t>& bytes, std::FILE* out) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

bool write_entry_data(PackKind kind, const PackEntry& entry, std::FILE* out) {
  if (!entry.source_file.empty()) return copy_file_into(entry.source_file, out);
  if (kind != PackKind::Script) return write_all(entry.data, out);
  std::vector<uint8_t> stored = entry.data;
  scramble(stored);
  return write_all(stored, out);
}

bool write_file(const std::string& path, PackKind kind, const std::vector<PackEntry>& entries,
                const std::vector<uint8_t>& head) {
  FilePtr out(std::fopen(path.c_str(), "wb"));
  if (!out || !write_all(head, out.get())) return false;
  for (const PackEntry& entry : entries)
    if (!write_entry_data(kind, entry, out.get())) return false;
  return std::fclose(out.release()) == 0;
}

}  // namespace

int32_t record_source_line_count(const std::vector<uint8_t>& record) {
  return record.size() < SCRIPT_RECORD_HEADER_SIZE ? 0 : read_le16(&record[12]);
}

bool write_archive(const std::string& path, PackKind kind, std::vector<PackEntry>& entries, int32_t first_line_base,
                   std::string& error) {
  int64_t line_base = first_line_base;
  for (PackEntry& entry : entries) {
    if (!is_script_entry(kind, entry)) continue;
    if (line_base > std::numeric_limits<int32_t>::max()) {
      error = "line bases pass the 32-bit range";
      return false;
    }
    entry.line_base = int32_t(line_base);
    line_base += record_source_line_count(entry.data);
  }
  std::vector<uint8_t> head;
  if (!build_directory(kind, entries, head, error)) return false;
  const std::string temporary = path + ".part";
  if (!write_file(temporary, kind, entries, head) || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

bool line_base_after_archive(const std::string& path, int32_t& end, std::string& error) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  ArchiveDirectory archive;
  archive.path = path;
  bool is_patch = false;
  if (!file || !read_archive_file(file.get(), ArchiveFamily::Script, archive)) {
    is_patch = file && (std::rewind(file.get()), read_archive_file(file.get(), ArchiveFamily::Patch, archive));
    if (!is_patch) {
      error = path + ": not a script or patch archive";
      return false;
    }
  }
  int64_t last = 0;
  for (int i = 0; i < archive.count; ++i) {
    if (is_patch && archive.types[i] != PATCH_SCRIPT) continue;
    uint8_t header[SCRIPT_RECORD_HEADER_SIZE];
    if (archive.sizes[i] < sizeof header || std::fseek(file.get(), long(archive.offsets[i]), SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof header, file.get()) != sizeof header) {
      error = path + ": script " + archive.names[i] + " cannot be read";
      return false;
    }
    last = std::max(last, int64_t(archive.line_bases[i]) + read_le16(header + 12));
  }
  end = int32_t(std::min<int64_t>(last, std::numeric_limits<int32_t>::max()));
  return true;
}

}  // namespace authoring
