// The temporary archives ("NAME.kru.part") a build is writing, noted so
// that SIGINT or SIGTERM, which end the build, remove them first.
#pragma once

#include <string>
#include <string_view>

namespace authoring {

// What follows an archive's name in the name of its temporary file.
inline constexpr std::string_view PART_SUFFIX = ".part";
// The temporary file an archive is written to before it is renamed into place.
inline std::string part_path_of(const std::string& path) { return path + std::string(PART_SUFFIX); }

// Notes a temporary file being written; its slot, or -1 when every slot is
// taken (a signal then leaves that file behind, as a kill would).
int note_part_file(const std::string& path);
// Forgets the file of the slot (after it was renamed or removed); -1 is
// passed over.
void forget_part_file(int slot);
// From now on SIGINT and SIGTERM remove the noted files, then end the
// process as the signal would have.
void remove_part_files_on_signal();

}  // namespace authoring
