// Writes the kit's archives (the voice and sound-effect archives): a tree of
// folders and files, entries packed where that makes them smaller (versions
// 2 to 4), the whole file scrambled with the key the reader builds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace authoring {

struct KitArchiveFile {
  std::string path;  // inside the archive, Shift-JIS, folders split by '\' or '/'
  std::vector<uint8_t> data;
};

struct KitArchiveOptions {
  int version = 4;
  bool second_key = false;  // scramble with the reader's second fixed key
};

std::vector<uint8_t> write_kit_archive(const std::vector<KitArchiveFile>& files, const KitArchiveOptions& options);

// Packs data into the format the reader's dxa_unpack decodes.
std::vector<uint8_t> pack_kit_entry(const std::vector<uint8_t>& data);

// Packs every file under the folder into a kit archive; false (with the
// reason on stderr) when a name cannot be held, two names collide or a file
// is larger than an entry may be.
bool write_kit_archive_folder(const std::string& out_path, const std::string& folder, int version);

// emaki-make kit-archive OUT DIR [--version N]
int run_kit_archive_command(int argc, char** argv);
extern const char KIT_ARCHIVE_USAGE[];
extern const char KIT_ARCHIVE_HELP[];

}  // namespace authoring
