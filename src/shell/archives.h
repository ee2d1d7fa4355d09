// The game's resource archives as the engine mounts them. Mounting reads
// every directory once into memory; lookups search those lists and every
// read opens the file anew.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_ptr.h"
#include "base/little_endian.h"
#include "formats/resource_archive.h"

constexpr int PATCH_ARCHIVE_COUNT = 9;  // "kr_apnd1.kru" to "kr_apnd9.kru"
constexpr int SCRIPT_ARCHIVE_COUNT = 3;
constexpr int GRAPHIC_ARCHIVE_COUNT = 5;
constexpr int SOUND_FOLDER_COUNT = 5;

struct ArchiveWords {
  std::array<ArchiveDirectory, PATCH_ARCHIVE_COUNT + 1> patch;  // index 1 to 9; 0 unused
  std::array<ArchiveDirectory, SCRIPT_ARCHIVE_COUNT> script;
  std::array<ArchiveDirectory, GRAPHIC_ARCHIVE_COUNT> graphic;
  ArchiveDirectory jpeg;
  ArchiveDirectory stream_music;
  ArchiveDirectory ogg_music;
  ArchiveDirectory movie;
  std::array<int32_t, PATCH_ARCHIVE_COUNT + 1> patch_present{};  // word 0 never set
  int32_t stream_music_mode = 0;
  std::string missing_required;  // the archive whose absence failed the mounting
};

extern ArchiveWords g_archives;

// Mounts every archive of the game folder and builds the voice and effect
// folder prefixes. False when "kr_scr.kru" or "kr_gra.kru" cannot be opened
// (later archives are then not mounted; missing_required names it).
[[nodiscard]] bool mount_archives();

// Whether a picture of that name can be had; reads nothing from disk.
bool graphic_exists(const std::string& name);

// One entry found by a lookup.
struct ArchiveHit {
  const ArchiveDirectory* archive = nullptr;
  int index = 0;
  uint32_t offset() const { return archive->offsets[index]; }
  uint32_t size() const { return archive->sizes[index]; }
};

// The search orders; each takes a name in any case.
// Scripts: patch 9 down to 1 (type 0), then script archives 2, 1, 0.
std::optional<ArchiveHit> find_script_entry(const std::string& name);
// Compressed pictures: patch 9 down to 1 (type 1), then graphic 4 down to 0.
// The JPEG archive, searched before these, is looked up on its own.
std::optional<ArchiveHit> find_picture_entry(const std::string& name);
// Voices: patch 9 down to 1 (type 2).
std::optional<ArchiveHit> find_voice_entry(const std::string& name);
// One archive alone (JPEG, music, movies).
std::optional<ArchiveHit> find_in_archive(const ArchiveDirectory& archive, const std::string& name);

// Reads an entry's data whole; nullopt (and a content error) when the file
// cannot be opened or comes short.
std::optional<std::vector<uint8_t>> read_archive_entry(const ArchiveHit& hit);
