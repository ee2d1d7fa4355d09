// Music, voice and movie entries copied out of the archives into plain files
// of the private temporary folder, for the kit that plays from paths; and
// stream music, which plays straight from its archive.
#pragma once

#include <cstddef>
#include <string>

// Entries are copied in pieces of this size, so a whole movie never sits in
// memory.
constexpr size_t MEDIA_COPY_PIECE = 0x1000000;

enum MediaKind : int {
  MEDIA_MOVIE = 0,      // "kr_anim.kru", written as ".mpg"
  MEDIA_OGG_MUSIC = 1,  // "kr_ogm.kru", written as ".ogg"
};

struct MediaWords {
  std::string temp_media_path;  // the last music or movie file written
  std::string temp_voice_path;  // the last voice file written
};

extern MediaWords g_media;

// Copies the entry of that name (any case; a first ".MPG" in it is dropped)
// to the temporary folder and returns the file's path, or "" when there is
// no such entry or it cannot be copied. The previous file of the same kind
// is deleted when the new one has another path.
std::string extract_media_file(const std::string& name, int kind);
// The same for the newest patch-archive voice (entry type 2).
std::string extract_append_media_file(const std::string& name);
// Deletes the remembered files; a path whose file is still there after the
// attempt is kept so a later call tries again.
void delete_temp_media_files();

// Starts the stream player on the entry "M%02d" of the stream-music archive.
// False when there is no such entry, which is reported as missing media, so a
// caller may pass the result over.
bool play_bgm_by_number(int number);
