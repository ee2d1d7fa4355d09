#include "shell/archives.h"

#include <cstdio>
#include <cstring>

#include "platform/game_files.h"
#include "platform/sjis.h"
#include "present/definitions.h"
#include "script/error_sink.h"
#include "shell/state.h"

ArchiveWords g_archives;

namespace {

void reset_archive_words() { g_archives = ArchiveWords{}; }
const bool archive_words_registered = register_state_reset(reset_archive_words);

void report_archive_error(const std::string& path, const std::string& what) {
  report_script_error(ERROR_SCRIPT, "archive " + path + ": " + what);
}

// What a family asks of an archive's header and which entry fields it keeps.
struct FamilyRule {
  bool test_header = true;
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
  if (uint64_t(offset) + size > uint64_t(archive_size)) {
    report_archive_error(archive.path,
                         "entry " + platform::sjis_upper(name) + " lies past the end of the file; entry skipped");
    return;
  }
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
  if (entry_count == 0) return;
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
  return PLAIN_RULE;
}

enum class MountResult { Mounted, Missing, Rejected };

MountResult mount_one(ArchiveDirectory& archive, const std::string& path, ArchiveFamily family) {
  archive = ArchiveDirectory{};
  archive.path = path;
  FilePtr file(platform::open_game_file(path));
  if (!file) return MountResult::Missing;
  return read_archive_file(file.get(), family, archive) ? MountResult::Mounted : MountResult::Rejected;
}

std::string numbered_name(const char* stem, int number) { return std::string(stem) + std::to_string(number) + ".kru"; }

// Index 0 is "STEM.kru"; index i > 0 is "STEMi+1.kru".
std::string family_member_name(const char* stem, int index) {
  return index == 0 ? std::string(stem) + ".kru" : numbered_name(stem, index + 1);
}

// "kr_cv.kru" -> "kr_cv\": the file name without its extension, as a folder.
std::string folder_prefix(const std::string& archive_name) {
  return archive_name.substr(0, archive_name.size() - 4) + "\\";
}

void build_sound_folder_prefixes() {
  for (int i = 0; i < SOUND_FOLDER_COUNT; ++i) {
    g_strings.voice_archive_folders[i] = folder_prefix(family_member_name("kr_cv", i));
    g_strings.se_archive_folders[i] = folder_prefix(family_member_name("kr_se", i));
  }
}

std::optional<ArchiveHit> find_typed_in_patches(const std::string& upper, uint8_t type) {
  for (int p = PATCH_ARCHIVE_COUNT; p >= 1; --p) {
    const ArchiveDirectory& patch = g_archives.patch[p];
    int index = patch.find(upper);
    if (index >= 0 && patch.types[index] == type) return ArchiveHit{&patch, index};
  }
  return std::nullopt;
}

template <size_t N>
std::optional<ArchiveHit> find_newest_first(const std::array<ArchiveDirectory, N>& family, const std::string& upper) {
  for (int i = int(N) - 1; i >= 0; --i) {
    int index = family[i].find(upper);
    if (index >= 0) return ArchiveHit{&family[i], index};
  }
  return std::nullopt;
}

int required_archive_missing(const ArchiveDirectory& archive) {
  g_archives.missing_required = archive.path;
  return 1;
}

}  // namespace

bool read_archive_file(std::FILE* file, ArchiveFamily family, ArchiveDirectory& archive) {
  const FamilyRule& rule = rule_of(family);
  uint8_t header[ARCHIVE_HEADER_SIZE];
  if (std::fread(header, 1, sizeof header, file) != sizeof header || !header_passes(header, rule, archive)) {
    archive.scrambled = false;
    return false;
  }
  read_directory(file, header, rule, archive);
  return true;
}

int mount_archives() {
  g_archives = ArchiveWords{};
  for (int p = 1; p <= PATCH_ARCHIVE_COUNT; ++p) {
    if (mount_one(g_archives.patch[p], numbered_name("kr_apnd", p), ArchiveFamily::Patch) == MountResult::Mounted)
      g_archives.patch_present[p] = 1;
  }
  for (int i = 0; i < SCRIPT_ARCHIVE_COUNT; ++i) {
    if (mount_one(g_archives.script[i], family_member_name("kr_scr", i), ArchiveFamily::Script) ==
            MountResult::Missing &&
        i == 0)
      return required_archive_missing(g_archives.script[i]);
  }
  for (int i = 0; i < GRAPHIC_ARCHIVE_COUNT; ++i) {
    if (mount_one(g_archives.graphic[i], family_member_name("kr_gra", i), ArchiveFamily::Graphic) ==
            MountResult::Missing &&
        i == 0)
      return required_archive_missing(g_archives.graphic[i]);
  }
  mount_one(g_archives.jpeg, "kr_jpg.kru", ArchiveFamily::Jpeg);
  if (mount_one(g_archives.stream_music, "kr_bgm.kru", ArchiveFamily::Unchecked) != MountResult::Missing)
    g_archives.stream_music_mode = 1;
  if (mount_one(g_archives.ogg_music, "kr_ogm.kru", ArchiveFamily::Unchecked) != MountResult::Missing)
    g_archives.stream_music_mode = 0;
  build_sound_folder_prefixes();
  mount_one(g_archives.movie, "kr_anim.kru", ArchiveFamily::Unchecked);
  g_strings.stream_music_archive_path = g_archives.stream_music.path;
  g_strings.ogg_music_archive_path = g_archives.ogg_music.path;
  g_strings.movie_archive_path = g_archives.movie.path;
  return 0;
}

bool graphic_exists(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '#' && composite_definition_listed(name)) return true;
  const std::string upper = platform::sjis_upper(name);
  if (upper.size() == 4 && upper[0] == 'S') return true;
  return find_in_archive(g_archives.jpeg, upper) || find_typed_in_patches(upper, PATCH_PICTURE) ||
         find_newest_first(g_archives.graphic, upper);
}

std::optional<ArchiveHit> find_script_entry(const std::string& name) {
  const std::string upper = platform::sjis_upper(name);
  if (auto hit = find_typed_in_patches(upper, PATCH_SCRIPT)) return hit;
  return find_newest_first(g_archives.script, upper);
}

std::optional<ArchiveHit> find_picture_entry(const std::string& name) {
  const std::string upper = platform::sjis_upper(name);
  if (auto hit = find_typed_in_patches(upper, PATCH_PICTURE)) return hit;
  return find_newest_first(g_archives.graphic, upper);
}

std::optional<ArchiveHit> find_voice_entry(const std::string& name) {
  return find_typed_in_patches(platform::sjis_upper(name), PATCH_VOICE);
}

std::optional<ArchiveHit> find_in_archive(const ArchiveDirectory& archive, const std::string& name) {
  int index = archive.find(platform::sjis_upper(name));
  if (index < 0) return std::nullopt;
  return ArchiveHit{&archive, index};
}

std::optional<std::vector<uint8_t>> read_archive_entry(const ArchiveHit& hit) {
  FilePtr file(platform::open_game_file(hit.archive->path));
  std::vector<uint8_t> data(hit.size());
  if (!file || std::fseek(file.get(), long(hit.offset()), SEEK_SET) != 0 ||
      (!data.empty() && std::fread(data.data(), 1, data.size(), file.get()) != data.size())) {
    report_archive_error(hit.archive->path, "entry " + hit.archive->names[hit.index] + " cannot be read");
    return std::nullopt;
  }
  return data;
}
