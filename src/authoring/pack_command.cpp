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
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/command_options.h"
#include "authoring/entry_cache.h"
#include "authoring/file_content.h"
#include "authoring/ordered_work.h"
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
  std::string reason = misnamed_bytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                      path.string(), FileContent::Jpeg, "JPEG data");
  if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8 && kit::decode_picture_file(data, picture, reason))
    return true;
  error = path.string() + ": the engine cannot show this JPEG: " + reason;
  return false;
}

// The key of a file's bytes, which are read into bytes unless the cache
// knows the key by the file's stamp.
bool key_of_file(const fs::path& path, const EntryCache* cache, std::string& key, std::vector<uint8_t>& bytes,
                 std::string& error) {
  const std::optional<FileStamp> stamp = stamp_of(path);
  if (cache && stamp) {
    key = cache->known_key(path, *stamp);
    if (!key.empty()) return true;
  }
  if (!read_whole_file(path.string(), bytes)) {
    error = path.string() + ": cannot be read";
    return false;
  }
  key = content_key(bytes);
  if (cache && stamp) cache->note_key(path, *stamp, key);
  return true;
}

// The file's bytes when key_of_file did not read them.
bool read_unless_read(const fs::path& path, std::vector<uint8_t>& bytes, std::string& error) {
  if (!bytes.empty() || read_whole_file(path.string(), bytes)) return true;
  error = path.string() + ": cannot be read";
  return false;
}

// A picture's entry: from the cache when its bytes were packed before.
bool make_picture_entry(const fs::path& path, const EntryCache* cache, PackEntry& entry, std::string& key,
                        std::string& error) {
  std::vector<uint8_t> file;
  if (!key_of_file(path, cache, key, file, error)) return false;
  if (cache) {
    if (auto cached = cache->find(key)) {
      entry.data = std::move(*cached);
      return true;
    }
  }
  if (!read_unless_read(path, file, error)) return false;
  PixelImage image;
  if (!read_png_bytes(file, path.string(), image, error)) return false;
  file = {};
  entry.data = encode_picture_smallest(image);
  if (cache) cache->keep(key, entry.data);
  return true;
}

// A JPEG's entry is its file, checked once for the same bytes: the cache
// keeps an empty entry for bytes that passed.
bool make_jpeg_entry(const fs::path& path, const EntryCache* cache, PackEntry& entry, std::string& key,
                     std::string& error) {
  if (!key_of_file(path, cache, key, entry.data, error) || !read_unless_read(path, entry.data, error)) return false;
  if (cache && cache->find(key)) return true;
  if (!check_jpeg(path, entry.data, error)) return false;
  if (cache) cache->keep(key, {});
  return true;
}

// The entry's data and type; its name is set before. May run on any
// thread.
bool make_entry_data(PackKind kind, const fs::path& path, const EntryCache* cache, PackEntry& entry,
                     std::string& key, std::string& error) {
  const FileRole role = role_of(kind, path);
  switch (role) {
    case FileRole::Plain: entry.source_file = path.string(); return true;
    case FileRole::Picture: entry.type = PATCH_PICTURE; return make_picture_entry(path, cache, entry, key, error);
    case FileRole::Jpeg: return make_jpeg_entry(path, cache, entry, key, error);
    case FileRole::Unfit: break;
    case FileRole::Script:
    case FileRole::Voice:
      entry.type = role == FileRole::Voice ? PATCH_VOICE : PATCH_SCRIPT;
      if (read_whole_file(path.string(), entry.data)) return true;
      error = path.string() + ": cannot be read";
      return false;
  }
  error = path.string() + ": not a file this kind of archive holds";
  return false;
}

// The entry's name, from the file's: without the extension, upper-cased,
// in Shift-JIS.
bool entry_name_of(PackKind kind, const fs::path& path, std::string& name, std::string& error) {
  if (!platform::file_name_to_cp932(path.stem().string(), name)) {
    error = path.string() + ": the name has a character with no Shift-JIS form";
    return false;
  }
  name = platform::sjis_upper(name);
  if (name.find('>') != std::string::npos) {
    error = path.string() + ": '>' cannot stand in an entry name: the engine reads it as the end of a name";
    return false;
  }
  if (role_of(kind, path) != FileRole::Unfit) return true;
  error = path.string() + ": not a file this kind of archive holds";
  return false;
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

namespace {

// The files' entry names; false when a file makes no name or two files make
// the same entry, each named through fail: the engine keeps the first entry
// of a name whatever its type, so the second (a picture beside a script of
// the same name) could never be found.
bool entry_names_of(PackKind kind, const std::vector<fs::path>& files, std::vector<std::string>& names,
                    const std::function<bool(const std::string&)>& fail) {
  std::map<std::string, std::string> file_of_entry;
  bool all_named = true;
  for (const fs::path& file : files) {
    std::string name, error;
    if (!entry_name_of(kind, file, name, error)) {
      all_named = fail(error);
      continue;
    }
    const auto [first, added] = file_of_entry.emplace(name, file.string());
    if (!added)
      all_named = fail(first->second + " and " + file.string() + " both make the entry " + platform::cp932_to_utf8(name));
    names.push_back(std::move(name));
  }
  return all_named;
}

// The length of the longest entry name, which sizes the directory entries.
size_t longest_name(const std::vector<std::string>& names) {
  size_t longest = 0;
  for (const std::string& name : names) longest = std::max(longest, name.size());
  return longest;
}

// Whether the files are stored in the archive as they are, so their sizes
// tell the archives' size before anything is read.
bool stored_as_they_are(PackKind kind) { return kind == PackKind::Jpeg || kind == PackKind::Media; }

// Files stored as they are that cannot fit in all the family's archives are
// refused before any is read, naming the family, its total and its limit.
bool family_has_room(PackKind kind, const PackArchives& archives, const std::vector<fs::path>& files,
                     const std::vector<std::string>& names, std::string& error) {
  if (!stored_as_they_are(kind)) return true;
  uint64_t total =
      archives.paths.size() * ARCHIVE_HEADER_SIZE + names.size() * directory_entry_size(longest_name(names));
  for (const fs::path& file : files) {
    std::error_code failure;
    total += fs::file_size(file, failure);
  }
  const uint64_t limit = std::min(archives.limit, ARCHIVE_LIMIT) * archives.paths.size();
  if (total <= limit) return true;
  char text[160];
  std::snprintf(text, sizeof text, ": its %zu files take %.1f MB, past the %.1f MB its archives hold", files.size(),
                double(total) / 1e6, double(limit) / 1e6);
  error = archives.family + text;
  return false;
}

// The files the arguments stand for, in order.
std::vector<fs::path> files_of(PackKind kind, const std::vector<fs::path>& arguments) {
  std::vector<fs::path> files;
  for (const fs::path& argument : arguments)
    for (fs::path& file : expand_argument(kind, argument)) files.push_back(std::move(file));
  return files;
}

// One file's entry as a thread made it.
struct MadeEntry {
  PackEntry entry;
  std::string key;  // of the file's bytes, when the entry can be cached
  std::string error;
  bool made = false;
};

}  // namespace

bool pack_family(PackKind kind, const PackArchives& archives, const std::vector<fs::path>& arguments,
                 int32_t first_line_base, const EntryCache* cache, PackedFamily* packed) {
  const std::vector<fs::path> files = files_of(kind, arguments);
  const bool holds_scripts = kind == PackKind::Script || kind == PackKind::PlainScript;
  const auto fail = [](const std::string& message) {
    report_failure("pack", message);
    return false;
  };
  if (files.empty() && holds_scripts) return fail("no compiled script (.CMP) to pack; run emaki-make compile first");
  std::vector<std::string> names;
  std::string error;
  if (!entry_names_of(kind, files, names, fail)) return false;
  if (!family_has_room(kind, archives, files, names, error)) return fail(error);
  ArchiveWriter writer(kind, archives.paths, archives.family, files.size(), longest_name(names), first_line_base,
                       archives.limit);
  const Progress progress(files.size());
  const std::function<MadeEntry(size_t)> make = [&](size_t i) {
    MadeEntry made;
    made.entry.name = names[i];
    made.made = make_entry_data(kind, files[i], cache, made.entry, made.key, made.error);
    return made;
  };
  // Every file the archive cannot take is named, not only the first; once
  // one failed nothing more is written, as the archive will not be made.
  bool all_made = true;
  const std::function<bool(size_t, MadeEntry&)> take = [&](size_t i, MadeEntry& made) {
    if (!made.made) {
      all_made = fail(made.error);
      return true;
    }
    if (!all_made) return true;
    if (!writer.add(made.entry, error)) return false;
    if (packed && !made.key.empty()) packed->keys.insert(made.key);
    if (packed) packed->entry_keys.push_back(made.key);
    progress.packed(i + 1, files[i]);
    return true;
  };
  if (!run_in_order(files.size(), work_threads(), make, take)) return fail(error);
  if (!all_made) return false;
  if (!writer.finish(error)) return fail(error);
  if (packed) packed->archives = writer.written();
  return true;
}

bool update_family_in_place(PackKind kind, uint64_t limit, const std::vector<fs::path>& arguments,
                            const EntryCache& cache, PackedFamily& earlier) {
  if (kind != PackKind::Graphic && kind != PackKind::Jpeg) return false;
  const std::vector<fs::path> files = files_of(kind, arguments);
  std::vector<std::string> names, archived;
  ArchiveUpdater updater(earlier.archives, limit);
  if (!entry_names_of(kind, files, names, [](const std::string&) { return false; }) ||
      names.size() != earlier.entry_keys.size() || !updater.open(archived) || archived != names)
    return false;
  // The keys of every file, reading only those whose stamps changed.
  std::vector<size_t> changed;
  std::vector<std::string> keys(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!key_of_file(files[i], &cache, keys[i], bytes, error)) return false;
    if (keys[i] != earlier.entry_keys[i]) changed.push_back(i);
  }
  const std::function<MadeEntry(size_t)> make = [&](size_t c) {
    MadeEntry made;
    made.made = make_entry_data(kind, files[changed[c]], &cache, made.entry, made.key, made.error);
    return made;
  };
  const std::function<bool(size_t, MadeEntry&)> take = [&](size_t c, MadeEntry& made) {
    return made.made && made.key == keys[changed[c]] && updater.replace(changed[c], made.entry.data);
  };
  if (!run_in_order(changed.size(), work_threads(), make, take)) {
    updater.restore();
    return false;
  }
  earlier.entry_keys = keys;
  earlier.keys = std::set<std::string>(keys.begin(), keys.end());
  return true;
}

bool pack_files(PackKind kind, const std::string& out_path, const std::vector<fs::path>& files,
                int32_t first_line_base) {
  return pack_family(kind, {{out_path}, out_path, ARCHIVE_LIMIT}, files, first_line_base, nullptr, nullptr);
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
