#include "shell/media_files.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/game_files.h"
#include "platform/sjis.h"
#include "platform/temp_folder.h"
#include "script/error_sink.h"
#include "shell/archives.h"
#include "present/stream_player.h"
#include "shell/state.h"

MediaWords g_media;

namespace {

void reset_media_words() { g_media = MediaWords{}; }
const bool media_words_registered = register_state_reset(reset_media_words);

// The upper-cased name without the first ".MPG" in it.
std::string media_request_name(const std::string& name) {
  std::string upper = platform::sjis_upper(name);
  const size_t mpg = upper.find(".MPG");
  if (mpg != std::string::npos) upper.erase(mpg, 4);
  return upper;
}

// Copies the entry piece by piece; false when the archive comes short or the
// file cannot be written.
bool write_entry_copy(const ArchiveHit& hit, const std::string& path) {
  FilePtr in(platform::open_game_file(hit.archive->path));
  if (!in || std::fseek(in.get(), long(hit.offset()), SEEK_SET) != 0) return false;
  FilePtr out(std::fopen(path.c_str(), "wb"));
  if (!out) return false;
  std::vector<uint8_t> buffer(std::min<size_t>(hit.size(), MEDIA_COPY_PIECE));
  for (size_t remaining = hit.size(); remaining > 0;) {
    const size_t piece = std::min(remaining, MEDIA_COPY_PIECE);
    if (std::fread(buffer.data(), 1, piece, in.get()) != piece ||
        std::fwrite(buffer.data(), 1, piece, out.get()) != piece)
      return false;
    remaining -= piece;
  }
  return std::fclose(out.release()) == 0;
}

// The copy goes to a new file that then takes the path, so a player still
// reading an earlier file of that name keeps its bytes.
bool copy_entry_to_file(const ArchiveHit& hit, const std::string& path) {
  const std::string part = path + ".part";
  if (write_entry_copy(hit, part) && std::rename(part.c_str(), path.c_str()) == 0) return true;
  std::remove(part.c_str());
  return false;
}

// Writes the entry under the request's name with the extension, replacing
// the remembered file of its kind: a predecessor of another name is deleted
// first, so no temporary file outlives its successor.
std::string extract_to_temp(const std::optional<ArchiveHit>& hit, const std::string& request, const char* extension,
                            std::string& remembered) {
  if (!hit) return "";
  const std::string path = platform::temp_file_path(request + extension);
  if (path.empty()) return "";  // no temporary folder, which temp_file_path printed
  if (!remembered.empty() && remembered != path) std::remove(remembered.c_str());
  remembered = path;
  if (!copy_entry_to_file(*hit, path)) {
    std::remove(path.c_str());
    remembered.clear();
    report_script_error(ERROR_SCRIPT, "entry " + request + " of " + hit->archive->path + " cannot be copied");
    return "";
  }
  return path;
}

void report_missing_media(std::string_view kind, const std::string& name) {
  report_script_problem(kind, name, " がない");
}

void delete_remembered(std::string& path) {
  if (path.empty()) return;
  std::remove(path.c_str());
  std::FILE* still_there = std::fopen(path.c_str(), "rb");
  if (still_there == nullptr) {
    path.clear();
  } else {
    std::fclose(still_there);
  }
}

}  // namespace

std::string extract_media_file(const std::string& name, int kind) {
  const std::string request = media_request_name(name);
  const bool music = kind == MEDIA_OGG_MUSIC;
  if (!music && kind != MEDIA_MOVIE) return "";
  const std::optional<ArchiveHit> hit = find_in_archive(music ? g_archives.ogg_music : g_archives.movie, request);
  if (!hit) report_missing_media(music ? "BGM: " : "ANIM: ", request);
  return extract_to_temp(hit, request, music ? ".ogg" : ".mpg", g_media.temp_media_path);
}

std::string extract_append_media_file(const std::string& name) {
  const std::string request = media_request_name(name);
  return extract_to_temp(find_voice_entry(request), request, ".ogg", g_media.temp_voice_path);
}

void delete_temp_media_files() {
  delete_remembered(g_media.temp_media_path);
  delete_remembered(g_media.temp_voice_path);
}

bool play_bgm_by_number(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "M%02d", number);
  const std::optional<ArchiveHit> hit = find_in_archive(g_archives.stream_music, name);
  if (!hit) {
    report_missing_media("BGM: ", name);
    return false;
  }
  open_wady_stream(hit->archive->path, hit->offset(), hit->size(), name);
  return true;
}
