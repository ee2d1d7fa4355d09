// Writes the engine's resource archives: a 16-byte header, the directory of
// fixed-size entries, then the entries' data in directory order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace authoring {

enum class PackKind {
  Script,       // "KRE0": compiled records, scrambled
  PlainScript,  // "KRN0": compiled records stored plain
  Patch,        // "KRN2": entries with a type (script, picture, voice)
  Graphic,      // "KRN1": compressed pictures
  Jpeg,         // "KRN8": JPEG files
  Media,        // stream music, Ogg music, movies: data as it is
};

struct PackEntry {
  std::string name;           // Shift-JIS; stored as given, NUL-terminated
  std::vector<uint8_t> data;  // the entry's bytes, unless source_file is set
  std::string source_file;    // a file copied in pieces (large media)
  uint8_t type = 0;           // patch archives: 0 script, 1 picture, 2 voice
  int32_t line_base = 0;      // set by write_archive for scripts
};

// Writes the archive to path (through a temporary file renamed into place).
// Script entries (every entry of a script archive, type-0 entries of a patch
// archive) get line bases as the running sum of their records' source line
// counts, starting at first_line_base. False with a message in error.
bool write_archive(const std::string& path, PackKind kind, std::vector<PackEntry>& entries, int32_t first_line_base,
                   std::string& error);

// The first line base beyond every script of an existing script or patch
// archive: the largest line base plus that script's source line count.
bool line_base_after_archive(const std::string& path, int32_t& end, std::string& error);

// The source line count in a compiled record's header; 0 when too short.
int32_t record_source_line_count(const std::vector<uint8_t>& record);

// Packs the files (a folder standing for its files that fit the kind) into
// one archive; false, with the reason naming the file on stderr, when it
// cannot.
bool pack_files(PackKind kind, const std::string& out_path, const std::vector<std::filesystem::path>& files,
                int32_t first_line_base);

// emaki-make pack KIND OUT.kru [--after ARCHIVE.kru]... FILE|FOLDER...
int run_pack_command(int argc, char** argv);
extern const char PACK_USAGE[];
extern const char PACK_HELP[];

}  // namespace authoring
