// A small game for the targets that need one in the private folder: the
// required archives with a compiled "MAIN" script, mounted, the script slots
// made, and a save folder for 64 x 48 games with 16 x 12 thumbnails.
#pragma once

#include <string>
#include <vector>

#include "authoring/archive_packer.h"

namespace fuzz {

// Compiles the script source (UTF-8) with the engine's compiler; the record
// is empty when it did not compile.
std::vector<uint8_t> compile_record(const std::string& name, const std::string& source);

// Packs the game's archives (the extra entries join "MAIN" in the script
// archive), mounts them and sets the save folder and layout up.
void set_up_small_game(std::vector<authoring::PackEntry> extra_scripts = {});

}  // namespace fuzz
