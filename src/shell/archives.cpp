/*
 * Mounts the game's archive files into g_archives and answers name lookups against their
 * directories. mount_archives resets every directory, then mounts the numbered patches, the script
 * and graphic families and the single archives. It fails only when the first member of the script
 * or graphic family is missing. Most lookups upper-case the name and search the patches from the
 * highest number down, matching the entry type. They then search a family from its last member
 * first, so later archives override earlier ones.
 */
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

enum class MountResult { Mounted, Missing, Rejected };

// Resets the directory and records the path before opening, so a missing or rejected archive still
// carries its path in an otherwise default directory.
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
  // Drops the last four characters, the ".kru" that family_member_name always appends.
  return archive_name.substr(0, archive_name.size() - 4) + "\\";
}

void build_sound_folder_prefixes() {
  for (int i = 0; i < SOUND_FOLDER_COUNT; ++i) {
    g_strings.voice_archive_folders[i] = folder_prefix(family_member_name("kr_cv", i));
    g_strings.se_archive_folders[i] = folder_prefix(family_member_name("kr_se", i));
  }
}

std::optional<ArchiveHit> find_typed_in_patches(const std::string& upper, uint8_t type) {
  // A name found with another type is passed over, and the search goes on to the next lower patch.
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

// Names the archive that stops the mount; false, the mount's result.
bool required_archive_missing(const ArchiveDirectory& archive) {
  g_archives.missing_required = archive.path;
  return false;
}

}  // namespace

bool mount_archives() {
  g_archives = ArchiveWords{};
  for (int p = 1; p <= PATCH_ARCHIVE_COUNT; ++p) {
    // Patches are optional; only a successful mount sets patch_present.
    if (mount_one(g_archives.patch[p], numbered_name("kr_apnd", p), ArchiveFamily::Patch) == MountResult::Mounted)
      g_archives.patch_present[p] = 1;
  }
  for (int i = 0; i < SCRIPT_ARCHIVE_COUNT; ++i) {
    // Only a missing first member stops the mount; a rejected one, or any missing later member,
    // leaves a default directory and mounting goes on.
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
  // A rejected file counts as present here. With both music archives present the second check wins
  // and sets mode 0; with neither present, the mode keeps its reset value.
  if (mount_one(g_archives.stream_music, "kr_bgm.kru", ArchiveFamily::Unchecked) != MountResult::Missing)
    g_archives.stream_music_mode = 1;
  if (mount_one(g_archives.ogg_music, "kr_ogm.kru", ArchiveFamily::Unchecked) != MountResult::Missing)
    g_archives.stream_music_mode = 0;
  build_sound_folder_prefixes();
  mount_one(g_archives.movie, "kr_anim.kru", ArchiveFamily::Unchecked);
  // Paths are copied even for absent archives, since mount_one sets the path before opening.
  g_strings.stream_music_archive_path = g_archives.stream_music.path;
  g_strings.ogg_music_archive_path = g_archives.ogg_music.path;
  g_strings.movie_archive_path = g_archives.movie.path;
  return true;
}

bool graphic_exists(const std::string& name) {
  if (name.empty()) return false;
  // A '#' name not listed among the composite definitions falls through to the archive search.
  if (name[0] == '#' && composite_definition_listed(name)) return true;
  const std::string upper = platform::sjis_upper(name);
  // Any four-character name starting with S counts as present without a lookup.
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
  // Voices are looked up only among patch entries typed as voices.
  return find_typed_in_patches(platform::sjis_upper(name), PATCH_VOICE);
}

std::optional<ArchiveHit> find_in_archive(const ArchiveDirectory& archive, const std::string& name) {
  int index = archive.find(platform::sjis_upper(name));
  if (index < 0) return std::nullopt;
  return ArchiveHit{&archive, index};
}

std::optional<std::vector<uint8_t>> read_archive_entry(const ArchiveHit& hit) {
  FilePtr file(platform::open_game_file(hit.archive->path));
  // The buffer is sized from the entry before the open is checked; a zero-size entry skips the
  // read and yields an empty vector.
  std::vector<uint8_t> data(hit.size());
  if (!file || std::fseek(file.get(), long(hit.offset()), SEEK_SET) != 0 ||
      (!data.empty() && std::fread(data.data(), 1, data.size(), file.get()) != data.size())) {
    report_archive_error(hit.archive->path, "entry " + hit.archive->names[hit.index] + " cannot be read");
    return std::nullopt;
  }
  return data;
}
