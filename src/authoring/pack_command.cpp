// emaki-make pack: builds one resource archive from files.
//
//   emaki-make pack KIND OUT.kru [--after ARCHIVE.kru]... FILE|FOLDER...
//
// KIND
//   script        compiled script records (.CMP), scrambled     kr_scr.kru, kr_scr2.kru, kr_scr3.kru
//   script-plain  compiled script records stored plain
//   patch         .CMP scripts, .png pictures and .ogg voices   kr_apnd1.kru ... kr_apnd9.kru
//   graphic       .png pictures, compressed                     kr_gra.kru, kr_gra2.kru ... kr_gra5.kru
//   jpeg          .jpg/.jpeg pictures as they are               kr_jpg.kru
//   media         any files as they are                         kr_bgm.kru, kr_ogm.kru, kr_anim.kru
//
// Each entry is named after its file without the extension, upper-cased
// and converted from UTF-8 to Shift-JIS. A folder stands for its files that
// fit the kind, in name order. Scripts get line bases as the running sum of
// their source line counts; --after starts them beyond every script of the
// archives named, so a second script archive or a patch never shares the
// read-text marks of the base archives.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/picture_encoder.h"
#include "platform/sjis.h"
#include "shell/archives.h"

namespace authoring {

namespace {

namespace fs = std::filesystem;

struct KindName {
  const char* name;
  PackKind kind;
};
constexpr KindName KINDS[] = {
    {"script", PackKind::Script}, {"script-plain", PackKind::PlainScript},
    {"patch", PackKind::Patch},   {"graphic", PackKind::Graphic},
    {"jpeg", PackKind::Jpeg},     {"media", PackKind::Media},
};

enum class FileRole { Script, Picture, Jpeg, Voice, Plain, Unfit };

std::string lower_extension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension;
}

FileRole role_of(PackKind kind, const fs::path& path) {
  const std::string extension = lower_extension(path);
  switch (kind) {
    case PackKind::Script:
    case PackKind::PlainScript: return extension == ".cmp" ? FileRole::Script : FileRole::Unfit;
    case PackKind::Graphic: return extension == ".png" ? FileRole::Picture : FileRole::Unfit;
    case PackKind::Jpeg: return extension == ".jpg" || extension == ".jpeg" ? FileRole::Jpeg : FileRole::Unfit;
    case PackKind::Media: return FileRole::Plain;
    case PackKind::Patch: break;
  }
  if (extension == ".cmp") return FileRole::Script;
  if (extension == ".png") return FileRole::Picture;
  if (extension == ".ogg") return FileRole::Voice;
  return FileRole::Unfit;
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool make_entry(PackKind kind, const fs::path& path, PackEntry& entry, std::string& error) {
  const FileRole role = role_of(kind, path);
  entry.name = platform::sjis_upper(platform::utf8_to_cp932(path.stem().string()));
  if (role == FileRole::Unfit) {
    error = path.string() + ": not a file this kind of archive holds";
    return false;
  }
  if (role == FileRole::Plain) {
    entry.source_file = path.string();
    return true;
  }
  if (role == FileRole::Picture) {
    PixelImage image;
    if (!read_png_file(path.string(), image, error)) return false;
    entry.data = encode_picture_smallest(image);
    entry.type = PATCH_PICTURE;
    return true;
  }
  entry.type = role == FileRole::Voice ? PATCH_VOICE : PATCH_SCRIPT;
  if (read_whole_file(path.string(), entry.data)) return true;
  error = path.string() + ": cannot be read";
  return false;
}

// The files an argument stands for: itself, or a folder's fitting files.
std::vector<fs::path> expand_argument(PackKind kind, const fs::path& argument) {
  if (!fs::is_directory(argument)) return {argument};
  std::vector<fs::path> files;
  for (const fs::directory_entry& item : fs::directory_iterator(argument))
    if (item.is_regular_file() && role_of(kind, item.path()) != FileRole::Unfit) files.push_back(item.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Tells how far packing has come once it has taken over a second, so a large
// folder of pictures does not look stuck.
class Progress {
 public:
  explicit Progress(size_t total) : total_(total), start_(std::chrono::steady_clock::now()) {}

  void packed(size_t count, const fs::path& file) const {
    if (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    std::fprintf(stderr, "emaki-make pack: %zu of %zu packed (%s)\n", count, total_, file.string().c_str());
  }

 private:
  size_t total_;
  std::chrono::steady_clock::time_point start_;
};

int usage() {
  std::fprintf(stderr,
               "usage: emaki-make pack KIND OUT.kru [--after ARCHIVE.kru]... FILE|FOLDER...\n"
               "  KIND: script, script-plain, patch, graphic, jpeg, media\n");
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "emaki-make pack: %s\n", message.c_str());
  return 1;
}

}  // namespace

int run_pack_command(int argc, char** argv) {
  if (argc < 3) return usage();
  const KindName* kind = std::find_if(std::begin(KINDS), std::end(KINDS),
                                      [&](const KindName& k) { return std::strcmp(k.name, argv[1]) == 0; });
  if (kind == std::end(KINDS)) return usage();
  const std::string out_path = argv[2];
  int32_t first_line_base = 0;
  std::vector<PackEntry> entries;
  // The engine keeps the first entry of a name whatever its type, so a
  // second one (a picture beside a script of the same name) could never be
  // found: refused, naming the files of both.
  std::map<std::string, std::string> file_of_entry;
  std::string error;
  std::vector<fs::path> files;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--after") == 0) {
      int32_t end = 0;
      if (i + 1 >= argc) return usage();
      if (!line_base_after_archive(argv[++i], end, error)) return fail(error);
      first_line_base = std::max(first_line_base, end);
      continue;
    }
    for (fs::path& file : expand_argument(kind->kind, argv[i])) files.push_back(std::move(file));
  }
  const Progress progress(files.size());
  for (const fs::path& file : files) {
    PackEntry entry;
    if (!make_entry(kind->kind, file, entry, error)) return fail(error);
    const auto [first, added] = file_of_entry.emplace(entry.name, file.string());
    if (!added)
      return fail(first->second + " and " + file.string() + " both make the entry " +
                  platform::cp932_to_utf8(entry.name));
    entries.push_back(std::move(entry));
    progress.packed(entries.size(), file);
  }
  if (!write_archive(out_path, kind->kind, entries, first_line_base, error)) return fail(error);
  return 0;
}

}  // namespace authoring
