// The thumbnail kept in every slot file: thumb_width x thumb_height BGRA
// pixels sampled from a prepared picture, the zoomed background or the scene.
#pragma once

#include <cstdint>
#include <vector>

// thumbnail_bytes() bytes (none when the configured size cannot be one).
std::vector<uint8_t> make_save_thumbnail();
