// The game's resource archives: a 16-byte header, a directory of fixed-size
// entries and the entries' data. The engine mounts them; the authoring tool
// packs them and reads back the line bases of script archives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/entry_names.h"

constexpr int ARCHIVE_HEADER_SIZE = 16;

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

// The families of archives, by the header test and the fields they keep.
enum class ArchiveFamily { Patch, Script, Graphic, Jpeg, Unchecked };

// Reads the header and directory of an open archive file into archive
// (whose path names it in messages). False when the header is missing or
// fails the family's test; damaged directories and entries are refused with
// a content error and leave the archive (or the entry) out.
bool read_archive_file(std::FILE* file, ArchiveFamily family, ArchiveDirectory& archive);

// Reports a damaged archive (or entry) as a content error.
void report_archive_error(const std::string& path, const std::string& what);
