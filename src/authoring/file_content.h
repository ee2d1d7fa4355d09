// What a file holds, told by its first bytes rather than its name, so the
// build can say "a WAV file named .ogg" where the engine would only fail.
#pragma once

#include <string>
#include <string_view>

#include "formats/ogg_pages.h"

namespace authoring {

enum class FileContent { Empty, OggVorbis, OtherOgg, Wav, Png, Jpeg, Bmp, Mpeg, Text, Unknown };

// Why a file that should hold the expected content does not, as
// "a JPEG file named .png", "not a picture (text)" or "not Ogg Vorbis";
// empty when it does. `what` names the expected kind ("a picture",
// "Ogg Vorbis").
std::string misnamed_content(const std::string& path, FileContent expected, const std::string& what);
// The same for a file already read into bytes, called name.
std::string misnamed_bytes(std::string_view bytes, const std::string& name, FileContent expected,
                           const std::string& what);

// The engine's verdict on the Ogg file at path (formats/ogg_pages.h): how
// much of it the engine plays, and why not all.
OggVerdict judge_ogg_source(const std::string& path);

}  // namespace authoring
