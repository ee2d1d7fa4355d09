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
// and converted from UTF-8 to Shift-JIS (a name with a character Shift-JIS
// cannot hold is refused). A JPEG is packed only when the engine's own
// reader can show it. A folder stands for its files that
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
#include "authoring/command_options.h"
#include "authoring/file_content.h"
#include "authoring/picture_encoder.h"
#include "base/report.h"
#include "formats/picture_file.h"
#include "formats/resource_archive.h"
#include "platform/sjis.h"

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

// A JPEG the engine cannot show would leave its picture empty in the game.
bool check_jpeg(const fs::path& path, const std::vector<uint8_t>& data, std::string& error) {
  kit::DecodedPicture picture;
  std::string reason = misnamed_content(path.string(), FileContent::Jpeg, "JPEG data");
  if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8 && kit::decode_picture_file(data, picture, reason))
    return true;
  error = path.string() + ": the engine cannot show this JPEG: " + reason;
  return false;
}

bool make_entry(PackKind kind, const fs::path& path, PackEntry& entry, std::string& error) {
  const FileRole role = role_of(kind, path);
  if (!platform::file_name_to_cp932(path.stem().string(), entry.name)) {
    error = path.string() + ": the name has a character with no Shift-JIS form";
    return false;
  }
  entry.name = platform::sjis_upper(entry.name);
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
  if (!read_whole_file(path.string(), entry.data)) {
    error = path.string() + ": cannot be read";
    return false;
  }
  return role != FileRole::Jpeg || check_jpeg(path, entry.data, error);
}

// The files an argument stands for: itself, or a folder's fitting files.
std::vector<fs::path> expand_argument(PackKind kind, const fs::path& argument) {
  std::error_code error;
  if (!fs::is_directory(argument, error)) return {argument};
  std::vector<fs::path> files;
  for (const fs::directory_entry& item : fs::directory_iterator(argument, error))
    if (item.is_regular_file(error) && role_of(kind, item.path()) != FileRole::Unfit) files.push_back(item.path());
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
    print_report_on("pack", "%zu of %zu packed (%s)", count, total_, file.string().c_str());
  }

 private:
  size_t total_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

const char PACK_USAGE[] = "pack KIND OUT.kru [--after ARCHIVE.kru]... FILE|FOLDER...";

const char PACK_HELP[] =
    "  KIND          what it holds                                 archives\n"
    "  script        compiled script records (.CMP), scrambled     kr_scr.kru, kr_scr2.kru, kr_scr3.kru\n"
    "  script-plain  compiled script records stored plain\n"
    "  patch         .CMP scripts, .png pictures and .ogg voices   kr_apnd1.kru ... kr_apnd9.kru\n"
    "  graphic       .png pictures, compressed                     kr_gra.kru, kr_gra2.kru ... kr_gra5.kru\n"
    "  jpeg          .jpg/.jpeg pictures the engine can show       kr_jpg.kru\n"
    "  media         any files as they are                         kr_bgm.kru, kr_ogm.kru, kr_anim.kru\n"
    "  Entries are named after their files without the extension, upper-cased, in Shift-JIS.\n"
    "  A folder stands for its files that fit the kind. --after starts the scripts' read-text\n"
    "  marks beyond every script of the archives named.\n";

bool pack_files(PackKind kind, const std::string& out_path, const std::vector<fs::path>& arguments,
                int32_t first_line_base) {
  std::vector<fs::path> files;
  for (const fs::path& argument : arguments)
    for (fs::path& file : expand_argument(kind, argument)) files.push_back(std::move(file));
  const bool holds_scripts = kind == PackKind::Script || kind == PackKind::PlainScript;
  const auto fail = [](const std::string& message) {
    report_failure("pack", message);
    return false;
  };
  if (files.empty() && holds_scripts) return fail("no compiled script (.CMP) to pack; run emaki-make compile first");
  std::vector<PackEntry> entries;
  // The engine keeps the first entry of a name whatever its type, so a
  // second one (a picture beside a script of the same name) could never be
  // found: refused, naming the files of both.
  std::map<std::string, std::string> file_of_entry;
  std::string error;
  const Progress progress(files.size());
  // Every file the archive cannot take is named, not only the first.
  bool all_taken = true;
  for (const fs::path& file : files) {
    PackEntry entry;
    if (!make_entry(kind, file, entry, error)) {
      all_taken = fail(error);
      continue;
    }
    const auto [first, added] = file_of_entry.emplace(entry.name, file.string());
    if (!added) {
      all_taken = fail(first->second + " and " + file.string() + " both make the entry " +
                       platform::cp932_to_utf8(entry.name));
      continue;
    }
    entries.push_back(std::move(entry));
    progress.packed(entries.size(), file);
  }
  if (!all_taken) return false;
  return write_archive(out_path, kind, entries, first_line_base, error) || fail(error);
}

int run_pack_command(int argc, char** argv) {
  const auto arguments = parse_command_arguments(argc, argv, {{"--after", true}}, 2, -1, PACK_USAGE);
  if (!arguments) return 2;
  const std::string& kind_name = arguments->positional[0];
  const KindName* kind = std::find_if(std::begin(KINDS), std::end(KINDS),
                                      [&](const KindName& k) { return kind_name == k.name; });
  if (kind == std::end(KINDS)) return usage_error("pack", "unknown kind '" + kind_name + "'", PACK_USAGE);
  int32_t first_line_base = 0;
  const auto after = arguments->options.find("--after");
  for (const std::string& archive : after == arguments->options.end() ? std::vector<std::string>{} : after->second) {
    int32_t end = 0;
    std::string error;
    if (!line_base_after_archive(archive, end, error)) return report_failure("pack", error);
    first_line_base = std::max(first_line_base, end);
  }
  const std::vector<fs::path> files(arguments->positional.begin() + 2, arguments->positional.end());
  return pack_files(kind->kind, arguments->positional[1], files, first_line_base) ? 0 : 1;
}

}  // namespace authoring
