// The thumbnail kept in every slot file: saved_thumbnail_size() BGRA pixels
// sampled from a prepared picture, the zoomed background or the scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// thumbnail_bytes() bytes (none when the configured size cannot be one).
std::vector<uint8_t> make_save_thumbnail();
// The thumbnail of an open slot file of file_size bytes into out, which holds
// saved_thumbnail_size() pixels; a file that keeps a larger thumbnail (the
// configured one, from before thumbnails were bounded) is sampled. False,
// with out untouched, when the file keeps no thumbnail or cannot be read.
[[nodiscard]] bool read_slot_thumbnail(int fd, size_t file_size, uint8_t* out);
