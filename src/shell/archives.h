// The game's resource archives: a 16-byte header, a directory of fixed-size
// entries and the entries' data. Mounting reads every directory once into
// memory; lookups search those lists and every read opens the file anew.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/entry_names.h"

// The archive, record and picture formats store integers little-endian.
inline uint32_t read_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t read_le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void write_le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void write_le32(uint8_t* p, uint32_t v) {
  write_le16(p, v);
  write_le16(p + 2, v >> 16);
}

// A file that closes itself.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr int ARCHIVE_HEADER_SIZE = 16;
constexpr int PATCH_ARCHIVE_COUNT = 9;  // "kr_apnd1.kru" to "kr_apnd9.kru"
constexpr int SCRIPT_ARCHIVE_COUNT = 3;
constexpr int GRAPHIC_ARCHIVE_COUNT = 5;
constexpr int SOUND_FOLDER_COUNT = 5;

// Entry types of the patch archives.
enum PatchEntryType : uint8_t {
  PATCH_SCRIPT = 0,
  PATCH_PICTURE = 1,
  PATCH_VOICE = 2,
};

// The fields of one directory entry, counted back from the entry's end; the
// name fills the entry from its start up to its NUL.
constexpr int ENTRY_OFFSET_FROM_END = 4;
constexpr int ENTRY_SIZE_FROM_END = 8;
constexpr int ENTRY_LINE_BASE_FROM_END = 12;
constexpr int ENTRY_TYPE_FROM_END = 13;

struct ArchiveDirectory {
  std::string path;                // the archive's file name in the game folder
  EntryNames names;  // upper-cased, directory order, with their index
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> sizes;
  std::vector<int32_t> line_bases;  // script and patch archives
  std::vector<uint8_t> types;       // patch archives
  int32_t count = 0;
  bool scrambled = false;  // script archives whose entries need descrambling

  // Index of the first entry of that upper-cased name, or -1.
  int find(std::string_view upper_name) const { return names.find(upper_name); }
};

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
// folder prefixes. 0 on success, 1 when "kr_scr.kru" or "kr_gra.kru" cannot
// be opened (later archives are then not mounted; missing_required names it).
int mount_archives();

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

// The families of archives, by the header test and the fields they keep.
enum class ArchiveFamily { Patch, Script, Graphic, Jpeg, Unchecked };

// Reads the header and directory of an open archive file into archive
// (whose path names it in messages). False when the header is missing or
// fails the family's test; damaged directories and entries are refused with
// a content error and leave the archive (or the entry) out.
bool read_archive_file(std::FILE* file, ArchiveFamily family, ArchiveDirectory& archive);

// Reads an entry's data whole; nullopt (and a content error) when the file
// cannot be opened or comes short.
std::optional<std::vector<uint8_t>> read_archive_entry(const ArchiveHit& hit);
