/*
 * Writes and updates the engine's resource archives. ArchiveWriter takes a family's entries one at
 * a time: begin_archive opens a temporary part file and reserves directory room, add writes each
 * entry's data after that room (scrambling in-memory script records), end_archive fills in the
 * header and directory, then syncs and closes, and finish renames every part into place. The
 * writer needs add for each entry, then finish; without finish its destructor removes the parts.
 * ArchiveUpdater opens finished archives read-write, appends replacement data and syncs it before
 * repointing directory fields, and restore points them back and cuts the file to its opened size.
 */
#include "authoring/archive_packer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <utility>

#include "authoring/command_options.h"
#include "authoring/part_files.h"
#include "base/file_ptr.h"
#include "base/little_endian.h"
#include "formats/resource_archive.h"
#include "formats/script_record.h"
#include "platform/game_files.h"
#include "platform/sjis.h"

namespace authoring {

namespace {

// The two bytes after "KR" in an archive header, as chosen by layout_of.
struct KindLayout {
  char letter;
  char digit;
};

// Media, and any value the switch does not list, leaves the switch and gets 'N','9'.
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

// A patch entry counts as a script only when its type is PATCH_SCRIPT; only these entries get line
// bases in add.
bool is_script_entry(PackKind kind, const PackEntry& entry) {
  return kind == PackKind::Script || kind == PackKind::PlainScript ||
         (kind == PackKind::Patch && entry.type == PATCH_SCRIPT);
}

// In-memory entries take their vector's size; file entries take the size on disk, and a failure
// puts the file name and reason in error and returns false.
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

// Subtracts a key byte chosen by position from every byte after the record header, counting
// positions from the record's start; the header stays plain, so line_base_after_archive can read
// its line count from the stored bytes.
void scramble(std::vector<uint8_t>& record) {
  for (size_t p = SCRIPT_RECORD_HEADER_SIZE; p < record.size(); ++p)
    record[p] = uint8_t(record[p] - script_key_byte(p));
}

// Large media are copied in pieces of this size, so a whole movie never
// sits in memory.
constexpr size_t COPY_PIECE = 0x1000000;

// Fails when the source cannot be opened, a write comes up short, or reading stopped on an error
// rather than at end of file.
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
  // An empty vector writes nothing and succeeds, so fwrite never gets an empty vector's data
  // pointer.
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

// File-backed entries are copied unchanged whatever the kind; only in-memory entries of
// PackKind::Script are scrambled, and on a copy, so entry.data keeps the plain record.
bool write_entry_data(PackKind kind, const PackEntry& entry, std::FILE* out) {
  if (!entry.source_file.empty()) return copy_file_into(entry.source_file, out);
  if (kind != PackKind::Script) return write_all(entry.data, out);
  std::vector<uint8_t> stored = entry.data;
  scramble(stored);
  return write_all(stored, out);
}

// Written and synced to the disk, so nothing later reaches it first.
bool write_durably(std::FILE* file, uint64_t at, const uint8_t* bytes, size_t size) {
  return std::fseek(file, long(at), SEEK_SET) == 0 && (size == 0 || std::fwrite(bytes, 1, size, file) == size) &&
         std::fflush(file) == 0 && fsync(fileno(file)) == 0;
}

// An archive's directory counts at most 65,535 entries.
constexpr size_t MOST_ENTRIES = std::numeric_limits<uint16_t>::max();

// "there are 70000 entries, past the 65535 one archive holds".
std::string past_the_entries(size_t count, size_t archives) {
  // With two archives the text reads "past the 131070 its 2 archives hold".
  return "there are " + std::to_string(count) + " entries, past the " + std::to_string(MOST_ENTRIES * archives) +
         (archives == 1 ? " one archive holds" : " its " + std::to_string(archives) + " archives hold");
}

// Decimal megabytes: 1,500,000 bytes gives "1.5 MB".
std::string megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
  return text;
}

}  // namespace

int32_t record_source_line_count(const std::vector<uint8_t>& record) {
  // The count is a little-endian 16-bit value at byte 12; a record shorter than the header counts
  // as 0 lines and leaves the running line base where it was.
  return record.size() < SCRIPT_RECORD_HEADER_SIZE ? 0 : read_le16(&record[12]);
}

// For a longest name of 8 bytes, an entry takes 9 bytes for the name and its NUL, plus
// ENTRY_TYPE_FROM_END bytes of fields placed back from the entry's end.
size_t directory_entry_size(size_t longest_name) { return longest_name + 1 + ENTRY_TYPE_FROM_END; }

// The limit is capped at ARCHIVE_LIMIT so every offset and size fits the directory's 32-bit
// fields; entries_left_ starts at the full count and drops once per entry added.
ArchiveWriter::ArchiveWriter(PackKind kind, std::vector<std::string> paths, std::string family, size_t entry_count,
                             size_t longest_name, int32_t first_line_base, uint64_t limit)
    : kind_(kind),
      paths_(std::move(paths)),
      family_(std::move(family)),
      entry_count_(entry_count),
      entries_left_(entry_count),
      entry_size_(directory_entry_size(longest_name)),
      line_base_(first_line_base),
      limit_(std::min(limit, ARCHIVE_LIMIT)) {}

// An unfinished family leaves the archives as they were: its parts go.
ArchiveWriter::~ArchiveWriter() {
  if (file_) std::fclose(file_);
  if (!finished_)
    for (size_t i = 0; i < paths_.size(); ++i) std::remove(part_path_of(paths_[i]).c_str());
  for (int slot : part_slots_) forget_part_file(slot);
}

// The directory of an archive takes room for every entry still to come
// (at most a directory's count): the data start after it.
bool ArchiveWriter::begin_archive(std::string& error) {
  // Running out of paths returns false with error left empty; make_room then supplies the message
  // that the family is full.
  if (written_.size() == paths_.size()) return false;
  const std::string& path = paths_[written_.size()];
  part_slots_.push_back(note_part_file(part_path_of(path)));
  errno = 0;
  file_ = std::fopen(part_path_of(path).c_str(), "wb");
  if (!file_) {
    error = cannot_be_written(path);
    return false;
  }
  placed_.clear();
  // With 70,000 entries to come, the first archive reserves 65,535 slots; if all land in it, the
  // next reserves the 4,465 left.
  const size_t room = std::min<size_t>(entries_left_, MOST_ENTRIES);
  end_ = ARCHIVE_HEADER_SIZE + room * entry_size_;
  return true;
}

bool ArchiveWriter::fits(uint64_t size) const {
  // Needs an open archive, a free directory slot, and the data ending at or below limit_.
  return file_ && placed_.size() < MOST_ENTRIES && end_ + size <= limit_;
}

bool ArchiveWriter::add(PackEntry& entry, std::string& error) {
  uint64_t size = 0;
  if (!data_size_of(entry, size, error)) return false;
  // The entry size itself must fit the 16-bit header field end_archive writes it to.
  if (directory_entry_size(entry.name.size()) > entry_size_ || entry_size_ > std::numeric_limits<uint16_t>::max()) {
    error = "an entry name is too long";
    return false;
  }
  if (is_script_entry(kind_, entry)) {
    // line_base_ is 64-bit, so the running sum can pass the 32-bit range and be caught here before
    // it is narrowed.
    if (line_base_ > std::numeric_limits<int32_t>::max()) {
      error = "line bases pass the 32-bit range";
      return false;
    }
    entry.line_base = int32_t(line_base_);
    line_base_ += record_source_line_count(entry.data);
  }
  // Counted before the fit check, so a family-full message includes this entry's bytes.
  family_bytes_ += size;
  if (!fits(size) && !make_room(entry.name, size, error)) return false;
  errno = 0;
  if (std::fseek(file_, long(end_), SEEK_SET) != 0 || !write_entry_data(kind_, entry, file_)) {
    error = cannot_be_written(paths_[written_.size()]);
    return false;
  }
  // The 32-bit casts hold because fits has kept end_ plus size within limit_, which is at most
  // ARCHIVE_LIMIT.
  placed_.push_back({entry.name, uint32_t(end_), uint32_t(size), entry.line_base, entry.type});
  end_ += size;
  // The guard keeps the count from wrapping if more entries come than the constructor was told.
  if (entries_left_ > 0) --entries_left_;
  return true;
}

// Ends the archive in progress, unless it is still empty, and begins the
// next one.
bool ArchiveWriter::make_room(const std::string& name, uint64_t size, std::string& error) {
  // An archive still empty is kept open rather than ended, so an entry too large for an empty
  // archive is reported by size below instead of opening archive after archive.
  if (file_ && !placed_.empty() && !end_archive(error)) return false;
  if (!file_ && !begin_archive(error)) {
    if (error.empty()) error = family_ + " cannot hold the entries: " + what_passes_the_limit();
    return false;
  }
  if (fits(size)) return true;
  error = platform::cp932_to_utf8(name) + ": " + megabytes(size) + " is more than one archive of " + family_ +
          " holds (" + megabytes(limit_) + ")";
  return false;
}

// A family runs out of entries or of bytes.
std::string ArchiveWriter::what_passes_the_limit() const {
  // While directory slots remain, bytes ran out: with a limit of 100,000,000 and 3 paths the text
  // ends "past their limit of 300.0 MB".
  if (placed_.size() < MOST_ENTRIES)
    return "they take " + megabytes(family_bytes_) + " or more, past their limit of " +
           megabytes(limit_ * paths_.size());
  return past_the_entries(entry_count_, paths_.size());
}

bool ArchiveWriter::end_archive(std::string& error) {
  // Zero-filled and sized for the entries placed only, so unused name bytes stay NUL.
  std::vector<uint8_t> head(ARCHIVE_HEADER_SIZE + placed_.size() * entry_size_, 0);
  const KindLayout layout = layout_of(kind_);
  head[0] = 'K';
  head[1] = 'R';
  head[2] = uint8_t(layout.letter);
  head[3] = uint8_t(layout.digit);
  // Entry size at byte 4 and entry count at byte 6, both little-endian 16-bit.
  write_le16(&head[4], uint32_t(entry_size_));
  write_le16(&head[6], uint32_t(placed_.size()));
  for (size_t i = 0; i < placed_.size(); ++i) {
    uint8_t* entry = &head[ARCHIVE_HEADER_SIZE + i * entry_size_];
    // The name is copied without its NUL; the zero fill supplies it, and directory_entry_size left
    // a byte for it.
    std::copy(placed_[i].name.begin(), placed_[i].name.end(), entry);
    uint8_t* end = entry + entry_size_;
    write_le32(end - ENTRY_OFFSET_FROM_END, placed_[i].offset);
    write_le32(end - ENTRY_SIZE_FROM_END, placed_[i].size);
    write_le32(end - ENTRY_LINE_BASE_FROM_END, uint32_t(placed_[i].line_base));
    *(end - ENTRY_TYPE_FROM_END) = placed_[i].type;
  }
  const std::string& path = paths_[written_.size()];
  // Synced before it is renamed into place, so the name never comes to
  // stand for an archive the disk holds only in part.
  errno = 0;
  bool written = std::fseek(file_, 0, SEEK_SET) == 0 && write_all(head, file_) && std::fflush(file_) == 0 &&
                 fsync(fileno(file_)) == 0;
  if (!written) error = cannot_be_written(path);
  // A failed close replaces the error only when the writes had succeeded, so the first failure is
  // the one reported.
  if (std::fclose(std::exchange(file_, nullptr)) != 0 && written) {
    error = cannot_be_written(path);
    written = false;
  }
  if (!written) return false;
  // written_ lists only archives whose header and data were synced and closed.
  written_.push_back(path);
  return true;
}

// The archives are put in place together once all are written, the last
// first: pictures added to a family push the names that end its first
// archive onwards, and the later archives, put in place first, already
// hold them.
bool ArchiveWriter::finish(std::string& error) {
  // A family with no entries still gets one archive, with an empty directory.
  if (!file_ && written_.empty() && !begin_archive(error)) return false;
  if (file_ && !end_archive(error)) return false;
  for (auto path = written_.rbegin(); path != written_.rend(); ++path) {
    errno = 0;
    // A failed rename leaves finished_ false; archives already renamed stay in place, and the
    // destructor removes the parts still left.
    if (std::rename(part_path_of(*path).c_str(), path->c_str()) != 0) {
      error = cannot_be_written(*path);
      return false;
    }
  }
  finished_ = true;
  platform::sync_folder_of(written_.front());
  return true;
}

ArchiveUpdater::ArchiveUpdater(std::vector<std::string> paths, uint64_t limit)
    : paths_(std::move(paths)), limit_(std::min(limit, ARCHIVE_LIMIT)) {}

bool ArchiveUpdater::open(std::vector<std::string>& names) {
  // Stops at the first archive that fails; names may already hold entries of the archives read
  // before it.
  for (const std::string& path : paths_)
    if (!open_archive(path, names)) return false;
  return true;
}

// Unused bytes: those after the directory that no entry points at (room
// left in the directory, data entries held before).
bool ArchiveUpdater::open_archive(const std::string& path, std::vector<std::string>& names) {
  Archive archive;
  archive.file.reset(std::fopen(path.c_str(), "r+b"));
  uint8_t header[ARCHIVE_HEADER_SIZE];
  struct stat info;
  // A file with more than one link is refused, so writing in place never changes another name's
  // archive.
  if (!archive.file || fstat(fileno(archive.file.get()), &info) != 0 || info.st_nlink != 1 ||
      std::fread(header, 1, sizeof header, archive.file.get()) != sizeof header)
    return false;
  std::rewind(archive.file.get());
  ArchiveDirectory directory;
  directory.path = path;
  // The directory must read and its count must match the header's count at byte 6.
  if (!read_archive_file(archive.file.get(), ArchiveFamily::Unchecked, directory) ||
      directory.count != read_le16(header + 6) || std::fseek(archive.file.get(), 0, SEEK_END) != 0)
    return false;
  archive.end = uint64_t(std::ftell(archive.file.get()));
  archive.opened_end = archive.end;
  archive.entry_size = read_le16(header + 4);
  archive.first_entry = names.size();
  archive.sizes = directory.sizes;
  archive.opened_sizes = directory.sizes;
  archive.offsets = directory.offsets;
  // data_start is the lowest entry offset; with an end of 1000, lowest offset 200 and sizes
  // summing to 700, unused is 100.
  uint64_t data_start = archive.end, used = 0;
  for (int i = 0; i < directory.count; ++i) {
    data_start = std::min<uint64_t>(data_start, directory.offsets[i]);
    used += directory.sizes[i];
    names.push_back(directory.names[i]);
  }
  // Refused when the file is already past the limit or its entries claim more bytes than lie
  // between data_start and the end.
  if (archive.end > limit_ || data_start + used > archive.end) return false;
  archive.unused = archive.end - data_start - used;
  archives_.push_back(std::move(archive));
  return true;
}

ArchiveUpdater::Archive* ArchiveUpdater::archive_of(size_t entry) {
  for (Archive& archive : archives_)
    if (entry >= archive.first_entry && entry - archive.first_entry < archive.sizes.size()) return &archive;
  return nullptr;
}

bool ArchiveUpdater::replace(size_t entry, const std::vector<uint8_t>& data) {
  Archive* archive = archive_of(entry);
  if (!archive) return false;
  const size_t index = entry - archive->first_entry;
  // With end 1,000,000, unused 50,000, an old size of 100,000 and new data of 200,000, end becomes
  // 1,200,000 and unused 150,000, under a quarter (300,000), so the replacement goes ahead.
  const uint64_t end = archive->end + data.size();
  const uint64_t unused = archive->unused + archive->sizes[index];
  if (end > limit_ || unused > end / 4) return false;
  // Recorded before any write, so restore points the entry back even when a later step fails.
  archive->replaced.insert(index);
  if (!write_durably(archive->file.get(), archive->end, data.data(), data.size())) return false;
  if (!point_entry(*archive, index, uint32_t(archive->end), uint32_t(data.size()))) return false;
  archive->end = end;
  archive->unused = unused;
  archive->sizes[index] = uint32_t(data.size());
  return true;
}

// Where an entry's size and offset stand in the directory.
uint64_t ArchiveUpdater::fields_at(const Archive& archive, size_t index) {
  // For index 0 this is the header size plus one entry size, less ENTRY_SIZE_FROM_END: the size
  // field, with the offset right after it.
  return ARCHIVE_HEADER_SIZE + (index + 1) * archive.entry_size - ENTRY_SIZE_FROM_END;
}

bool ArchiveUpdater::point_entry(Archive& archive, size_t index, uint32_t offset, uint32_t size) {
  uint8_t fields[ENTRY_SIZE_FROM_END];  // the data size, then the offset
  write_le32(fields, size);
  write_le32(fields + 4, offset);
  return write_durably(archive.file.get(), fields_at(archive, index), fields, sizeof fields);
}

// The old entries are pointed at first, so the archive is whole at every
// step of the way back too; then the data added are cut off.
void ArchiveUpdater::restore() {
  for (Archive& archive : archives_) {
    if (archive.replaced.empty()) continue;
    // Nothing is left to do if the archive cannot be put back: the family
    // is written anew next, which says why it cannot be written.
    for (size_t index : archive.replaced)
      (void)point_entry(archive, index, archive.offsets[index], archive.opened_sizes[index]);
    (void)(ftruncate(fileno(archive.file.get()), off_t(archive.opened_end)) == 0 &&
           fsync(fileno(archive.file.get())) == 0);
  }
}

bool write_archive(const std::string& path, PackKind kind, std::vector<PackEntry>& entries, int32_t first_line_base,
                   std::string& error) {
  // One archive's directory cannot hold more than MOST_ENTRIES, so the check comes before anything
  // is written.
  if (entries.size() > MOST_ENTRIES) {
    error = path + ": " + past_the_entries(entries.size(), 1);
    return false;
  }
  size_t longest = 0;
  for (const PackEntry& e : entries) longest = std::max(longest, e.name.size());
  // The path also names the family in messages, and the limit is the default ARCHIVE_LIMIT.
  ArchiveWriter writer(kind, {path}, path, entries.size(), longest, first_line_base);
  for (PackEntry& entry : entries)
    if (!writer.add(entry, error)) return false;
  return writer.finish(error);
}

bool line_base_after_archive(const std::string& path, int32_t& end, std::string& error) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  ArchiveDirectory archive;
  archive.path = path;
  bool is_patch = false;
  if (!file || !read_archive_file(file.get(), ArchiveFamily::Script, archive)) {
    // The directory is read again as a patch archive only after rewinding, since the script
    // attempt moved the file position.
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
    // Summed in 64 bits and clamped to the 32-bit range below; an archive with no scripts gives 0.
    last = std::max(last, int64_t(archive.line_bases[i]) + read_le16(header + 12));
  }
  end = int32_t(std::min<int64_t>(last, std::numeric_limits<int32_t>::max()));
  return true;
}

}  // namespace authoring
