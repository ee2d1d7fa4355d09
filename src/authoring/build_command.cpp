#include "authoring/build_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/command_options.h"
#include "authoring/compile_command.h"
#include "authoring/config_writer.h"
#include "authoring/entry_cache.h"
#include "authoring/file_content.h"
#include "authoring/picture_encoder.h"
#include "authoring/kit_archive_writer.h"
#include "authoring/part_files.h"
#include "authoring/stream_audio_encoder.h"
#include "formats/kit_archive.h"
#include "formats/ogg_pages.h"
#include "platform/game_files.h"
#include "platform/instance_lock.h"
#include "platform/sjis.h"

namespace authoring {

const char BUILD_USAGE[] = "build SRC_DIR GAME_DIR [--work DIR] [--force] [--source-encoding shift-jis|utf-8]";

const char BUILD_HELP[] =
    "  builds a game folder from its sources; only what is present is built:\n"
    "    game.cfg          -> _CONFIG.KRU     (see emaki-make config --help)\n"
    "    scripts/*.S       -> kr_scr.kru      patch/*.S      -> kr_apnd1.kru\n"
    "    pictures/*.png    -> kr_gra.kru      jpeg/*.jpg     -> kr_jpg.kru\n"
    "    music/NAME.wav    -> stream music NAME in kr_bgm.kru (music/NAME.loop: the loop start in frames)\n"
    "    ogg/NAME.ogg      -> kr_ogm.kru      movies/*.mpg   -> kr_anim.kru\n"
    "    cv/               -> kr_cv.kru       se/            -> kr_se.kru\n"
    "  scripts/_start.S must be there (the game starts with it); voices, effects and ogg/\n"
    "  must hold Ogg Vorbis and pictures/ PNG, checked by content; every bad file is named\n"
    "  and the build exits with 1 at the end; a file or folder the build passes over gets a\n"
    "  warning saying where it belongs; an archive the build made earlier whose sources are\n"
    "  all gone is removed\n"
    "  --work DIR   records and intermediate files (default SRC_DIR/.build)\n"
    "  --force      build everything again, every entry from its file (else only what changed)\n"
    "  --source-encoding E  shift-jis or utf-8 for every script (default: each file's own)\n";

namespace {

namespace fs = std::filesystem;

// A folder of the source layout: the files it takes and what they are. Voices
// and effects are whole trees; the other folders take their own files only.
struct SourceFolder {
  const char* name;
  std::vector<const char*> extensions;  // with the dot, in any case
  const char* holds;
  bool tree = false;
};

const SourceFolder SCRIPTS = {"scripts", {".S"}, "the game's scripts"};
const SourceFolder PATCH = {"patch", {".S"}, "patch scripts"};
const SourceFolder PICTURES = {"pictures", {".png"}, "PNG pictures"};
const SourceFolder JPEG = {"jpeg", {".jpg", ".jpeg"}, "JPEG pictures"};
const SourceFolder MUSIC = {"music", {".wav", ".loop"}, "stream music: NAME.wav and its NAME.loop"};
const SourceFolder OGG = {"ogg", {".ogg"}, "Ogg music, named BGM01.ogg, BGM02.ogg, ..."};
const SourceFolder MOVIES = {"movies", {".mpg", ".mpeg"}, "MPEG movies"};
const SourceFolder VOICES = {"cv", {".ogg"}, "voices", true};
const SourceFolder EFFECTS = {"se", {".ogg"}, "effects", true};
const SourceFolder* const LAYOUT[] = {&SCRIPTS, &PATCH, &PICTURES, &JPEG, &MUSIC, &OGG, &MOVIES, &VOICES, &EFFECTS};

// The archives of a family the engine mounts: "STEM.kru", then
// "STEM2.kru" and on up to the count.
struct ArchiveSeries {
  const char* stem;
  int count;

  std::string name(int index) const {
    return std::string(stem) + (index == 0 ? "" : std::to_string(index + 1)) + ".kru";
  }
  // How messages name the family.
  std::string family() const { return count == 1 ? name(0) : name(0) + " to " + name(count - 1); }
};

const ArchiveSeries SCRIPT_ARCHIVES = {"kr_scr", 3};
const ArchiveSeries GRAPHIC_ARCHIVES = {"kr_gra", 5};
const ArchiveSeries PATCH_ARCHIVES = {"kr_apnd1", 1};
const ArchiveSeries JPEG_ARCHIVES = {"kr_jpg", 1};
const ArchiveSeries MUSIC_ARCHIVES = {"kr_bgm", 1};
const ArchiveSeries OGG_ARCHIVES = {"kr_ogm", 1};
const ArchiveSeries MOVIE_ARCHIVES = {"kr_anim", 1};
const ArchiveSeries* const FAMILIES[] = {&SCRIPT_ARCHIVES, &GRAPHIC_ARCHIVES, &PATCH_ARCHIVES, &JPEG_ARCHIVES,
                                         &MUSIC_ARCHIVES,  &OGG_ARCHIVES,     &MOVIE_ARCHIVES};
const char VOICE_ARCHIVE[] = "kr_cv.kru";
const char EFFECT_ARCHIVE[] = "kr_se.kru";
const char CONFIG_FILE[] = "_CONFIG.KRU";

// Every file a build may put into the game folder.
std::vector<std::string> output_names() {
  std::vector<std::string> names = {VOICE_ARCHIVE, EFFECT_ARCHIVE, CONFIG_FILE};
  for (const ArchiveSeries* family : FAMILIES)
    for (int i = 0; i < family->count; ++i) names.push_back(family->name(i));
  return names;
}

// Whether the name is that of a temporary file a build writes beside the
// output before renaming it into place: "OUTPUT.part", or "OUTPUT.tmp"
// and six letters.
bool is_temporary_of(const std::string& name, const std::string& output) {
  if (!name.starts_with(output)) return false;
  const std::string_view rest = std::string_view(name).substr(output.size());
  return rest == PART_SUFFIX || platform::is_atomic_write_temporary(rest);
}

// An exclusive lock on a folder for as long as the object lives (see
// platform::acquire_folder_lock); the kernel releases it when the process
// dies.
class FolderLock {
 public:
  explicit FolderLock(const fs::path& folder) : id_(platform::acquire_folder_lock(folder.string())) {}
  ~FolderLock() { platform::release_lock(id_); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Whether another build (or another lock in this process) holds it.
  bool held_elsewhere() const { return id_ < 0; }

 private:
  int id_;
};

bool has_extension(const fs::path& path, const std::vector<const char*>& extensions) {
  const std::string extension = path.extension().string();
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const char* wanted) { return platform::sjis_equal_nocase(extension, wanted); });
}

// Every file under a folder, nested folders included, by name; none when the
// folder is missing.
std::vector<fs::path> tree_of(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::error_code type_error;
    if (it->is_regular_file(type_error)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Whether the build takes the file of the folder's tree.
bool takes(const SourceFolder& folder, const fs::path& root, const fs::path& file) {
  return has_extension(file, folder.extensions) && (folder.tree || file.parent_path() == root);
}

// The files of a source folder that the build takes, by name.
std::vector<fs::path> files_in(const fs::path& source, const SourceFolder& folder) {
  const fs::path root = source / folder.name;
  std::vector<fs::path> files = tree_of(root);
  std::erase_if(files, [&](const fs::path& file) { return !takes(folder, root, file); });
  return files;
}

// Why a file of the folder's tree is not taken, and where it belongs.
std::string why_not_taken(const SourceFolder& folder, const fs::path& file) {
  const std::string extension = file.extension().string();
  if (has_extension(file, folder.extensions)) return "the build takes no subfolders of " + std::string(folder.name) + "/";
  for (const SourceFolder* other : LAYOUT) {
    if (!other->tree && has_extension(file, other->extensions))
      return extension + " files belong in " + other->name + "/ (" + other->holds + ")";
  }
  return std::string(folder.name) + "/ holds " + folder.holds + "; a " +
         (extension.empty() ? std::string("file without an extension") : extension + " file") + " has no place";
}

// The layout's folders that take files of the extension, as "ogg/, cv/ or
// se/"; empty when none does.
std::string folders_taking(const fs::path& file) {
  std::vector<std::string> names;
  for (const SourceFolder* folder : LAYOUT)
    if (has_extension(file, folder->extensions)) names.push_back(std::string(folder->name) + "/");
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

// Where what a folder or file at the top of the sources holds belongs, for
// one the build does not read: a layout folder written in another case, the
// folders that take its files, or else what the build reads.
std::string where_it_belongs(const fs::path& entry) {
  const std::string name = entry.filename().string();
  std::error_code error;
  const bool folder = fs::is_directory(entry, error);
  for (const SourceFolder* layout : LAYOUT)
    if (folder && platform::sjis_equal_nocase(name, layout->name))
      return "the build reads " + std::string(layout->name) + "/, in lower case";
  if (!folder && platform::sjis_equal_nocase(name, "game.cfg")) return "the build reads game.cfg, in lower case";
  for (const fs::path& file : folder ? tree_of(entry) : std::vector<fs::path>{entry}) {
    const std::string places = folders_taking(file);
    if (!places.empty()) return file.extension().string() + " files belong in " + places;
  }
  std::string layout_names;
  for (const SourceFolder* layout : LAYOUT) layout_names += std::string(" ") + layout->name + "/";
  return "the build reads game.cfg and the folders" + layout_names;
}

// The names of the game's scripts, as the compiler names them.
std::vector<std::string> script_names_in(const fs::path& source_folder) {
  std::vector<std::string> names;
  for (const fs::path& source : files_in(source_folder, SCRIPTS)) {
    std::string name;
    if (platform::file_name_to_cp932(source.stem().string(), name)) names.push_back(platform::sjis_upper(name));
  }
  return names;
}

// What an output was built from: each input's path, size and time, and the
// settings that change it. An output whose record holds the same text is
// current.
std::string signature_of(const std::vector<fs::path>& inputs, const std::string& settings) {
  std::ostringstream text;
  text << settings << '\n';
  for (const fs::path& input : inputs) {
    std::error_code error;
    const auto size = fs::file_size(input, error);
    const auto time = fs::last_write_time(input, error).time_since_epoch().count();
    text << input.string() << '\t' << size << '\t' << time << '\n';
  }
  return text.str();
}

class Builder {
 public:
  explicit Builder(const BuildRequest& request)
      : source_(request.source_folder),
        game_(request.game_folder),
        work_(request.work_folder.empty() ? source_ / ".build" : fs::path(request.work_folder)),
        force_(request.force),
        encoding_(request.source_encoding),
        limit_(request.archive_limit) {}

  // The outputs go into the game folder in an order that keeps it
  // playable at every step, whenever the build is stopped: what scripts
  // show and play first, then the scripts and patches that use it, the
  // removals of what no script uses any longer, and the configuration
  // last.
  bool run() {
    if (!game_sources()) return false;
    std::error_code error;
    for (const fs::path& folder : {game_, work_ / "records"}) {
      fs::create_directories(folder, error);
      if (error) return fail("cannot make the folder " + folder.string() + ": " + error.message());
    }
    const FolderLock work_lock(work_), game_lock(game_);
    if (work_lock.held_elsewhere() || game_lock.held_elsewhere())
      return fail("another build of this game is running (it holds " +
                  (work_lock.held_elsewhere() ? work_ : game_).string() + "); try again when it is done");
    remove_temporaries_of_stopped_builds();
    warn_of_files_not_taken();
    warn_of_unread_top_level_entries();
    build_config();
    build_packed(PICTURES, GRAPHIC_ARCHIVES, PackKind::Graphic);
    build_packed(JPEG, JPEG_ARCHIVES, PackKind::Jpeg);
    build_music();
    build_packed(OGG, OGG_ARCHIVES, PackKind::Media);
    build_packed(MOVIES, MOVIE_ARCHIVES, PackKind::Media);
    build_kit_archive(VOICES, VOICE_ARCHIVE);
    build_kit_archive(EFFECTS, EFFECT_ARCHIVE);
    build_scripts(SCRIPTS, SCRIPT_ARCHIVES, PackKind::Script);
    build_scripts(PATCH, PATCH_ARCHIVES, PackKind::Patch);
    for (const auto& [output, folder] : removals_) remove_earlier_output(output, *folder);
    put_config_in_place();
    // Nothing the build wrote or removed may be lost once it says so.
    for (const fs::path& folder : {game_, work_ / "records"}) platform::sync_folder_of((folder / ".").string());
    print_summary();
    return failed_.empty();
  }

 private:
  // Reports a failure; the output it stops counts as failed once.
  static bool fail(const std::string& message) {
    report_failure("build", message);
    return false;
  }

  // "built 4, up to date 1, failed 1: _CONFIG.KRU": the outputs that failed
  // by name, so the author knows what the game lacks.
  void print_summary() const {
    std::string failed = std::to_string(failed_.size());
    for (size_t i = 0; i < failed_.size(); ++i) failed += (i == 0 ? ": " : ", ") + failed_[i];
    std::printf("built %d, up to date %d, failed %s\n", built_, current_, failed.c_str());
  }

  // A build that was killed leaves its temporary files beside the outputs
  // (one stopped by SIGINT or SIGTERM removes them itself): holding the
  // lock, this build knows they are no other build's.
  void remove_temporaries_of_stopped_builds() const {
    const std::vector<std::string> outputs = output_names();
    std::error_code error;
    std::vector<fs::path> temporaries;
    for (fs::directory_iterator it(game_, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (std::any_of(outputs.begin(), outputs.end(), [&](const std::string& o) { return is_temporary_of(name, o); }))
        temporaries.push_back(it->path());
    }
    for (const fs::path& temporary : temporaries) fs::remove(temporary, error);
  }

  // A game runs the script "_start" first: sources without it make no game.
  bool game_sources() const {
    std::error_code error;
    if (!fs::is_directory(source_, error)) return fail(source_.string() + " is not a folder");
    if (!fs::is_directory(source_ / SCRIPTS.name, error))
      return fail(source_.string() + " holds no game's sources: it has no scripts/ folder");
    const std::vector<std::string> scripts = script_names_in(source_);
    if (std::find(scripts.begin(), scripts.end(), "_START") == scripts.end())
      return fail((source_ / SCRIPTS.name / "_start.S").string() + " is missing: the game starts with it");
    return true;
  }

  // Names each file of the layout's folders that the build passes over.
  void warn_of_files_not_taken() const {
    for (const SourceFolder* folder : LAYOUT) {
      if (folder->tree) continue;  // voices and effects are checked as they are built
      const fs::path root = source_ / folder->name;
      for (const fs::path& file : tree_of(root)) {
        if (!takes(*folder, root, file)) warn_about_file(file.string(), "not packed: " + why_not_taken(*folder, file));
      }
    }
    for (const fs::path& loop : files_in(source_, MUSIC)) {
      std::error_code error;
      if (has_extension(loop, {".loop"}) && !fs::exists(fs::path(loop).replace_extension(".wav"), error))
        warn_about_file(loop.string(), "not used: there is no " + loop.stem().string() + ".wav whose loop start it gives");
    }
  }

  // A folder or file at the top of the sources that the build does not read
  // (a "picture/" for "pictures/", a "Scripts/") would leave its files out
  // of the game unnoticed. Hidden entries (".git", ".build"), the work folder
  // and the game folder the build writes are passed over.
  void warn_of_unread_top_level_entries() const {
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(source_, error), end; !error && it != end; it.increment(error))
      entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
      const std::string name = entry.filename().string();
      const bool is_read = name == "game.cfg" || std::any_of(std::begin(LAYOUT), std::end(LAYOUT),
                                                              [&](const SourceFolder* f) { return name == f->name; });
      if (is_read || name.starts_with(".") || fs::equivalent(entry, work_, error) || fs::equivalent(entry, game_, error))
        continue;
      warn_about_file(entry.string(), "not read by the build: " + where_it_belongs(entry));
    }
  }

  fs::path record_path(const std::string& output) const { return work_ / "records" / (output + ".txt"); }
  // The archives after the first that a family's last build wrote.
  fs::path spill_record_path(const std::string& output) const {
    return work_ / "records" / (output + ".spilled.txt");
  }

  PackArchives archives_of(const ArchiveSeries& series) const {
    PackArchives archives{{}, series.family(), limit_};
    for (int i = 0; i < series.count; ++i) archives.paths.push_back((game_ / series.name(i)).string());
    return archives;
  }

  std::vector<std::string> spilled_archives(const std::string& output) const {
    std::ifstream in(spill_record_path(output));
    std::vector<std::string> names;
    for (std::string name; std::getline(in, name);)
      if (!name.empty()) names.push_back(name);
    return names;
  }

  // Notes the archives after the first that the family now fills, and
  // removes those an earlier build filled that it no longer needs.
  void note_spilled_archives(const std::string& output, const std::vector<std::string>& written) {
    std::vector<std::string> now;
    for (size_t i = 1; i < written.size(); ++i) now.push_back(fs::path(written[i]).filename().string());
    for (const std::string& earlier : spilled_archives(output)) {
      std::error_code error;
      if (std::find(now.begin(), now.end(), earlier) == now.end()) fs::remove(game_ / earlier, error);
    }
    std::string text;
    for (const std::string& name : now) text += name + '\n';
    write_record(spill_record_path(output), text);
  }

  // Records are written whole and synced, or not at all; one not written
  // only makes the next build do its output again.
  static void write_record(const fs::path& path, const std::string& text) {
    (void)platform::write_file_atomically(path.string(), text.data(), text.size());
  }

  // Packs a family into its archives, noting which it filled. With a
  // cache, archives as the last build left them are updated in place
  // when they can be.
  bool pack_series(PackKind kind, const ArchiveSeries& series, const std::vector<fs::path>& files,
                   int32_t first_line_base, const EntryCache* cache = nullptr) {
    const std::string output = series.name(0);
    PackedFamily packed;
    const bool updated =
        cache && take_family_record(output, packed) && update_family_in_place(kind, limit_, files, *cache, packed);
    if (!updated) {
      packed = {};
      if (!pack_family(kind, archives_of(series), files, first_line_base, cache, &packed)) return false;
    }
    note_spilled_archives(output, packed.archives);
    if (!cache) return true;
    cache->keep_only(packed.keys);
    cache->save_keys();
    write_family_record(output, packed);
    return true;
  }

  // What the build left of a family's archives: the limit, each archive's
  // stamp and name, then each entry's key in directory order.
  fs::path family_record_path(const std::string& output) const {
    return work_ / "records" / (output + ".archives.txt");
  }

  // A record cut short by a crash holds fewer keys than the archives have
  // entries and is not trusted (or, cut in its last key, updates that
  // entry once more).
  void write_family_record(const std::string& output, const PackedFamily& packed) const {
    std::ostringstream text;
    text << "limit " << limit_ << '\n';
    for (const std::string& archive : packed.archives) {
      const std::optional<FileStamp> stamp = stamp_of(archive);
      if (!stamp) return;
      text << "archive " << stamp->size << ' ' << stamp->time << ' ' << fs::path(archive).filename().string() << '\n';
    }
    for (const std::string& key : packed.entry_keys) text << "key " << key << '\n';
    write_record(family_record_path(output), text.str());
  }

  // Reads the family's record and removes it, so archives changed after
  // never meet it; true when every archive is as it recorded them, unless
  // the build was forced.
  bool take_family_record(const std::string& output, PackedFamily& packed) const {
    std::ifstream in(family_record_path(output), std::ios::binary);
    std::error_code error;
    fs::remove(family_record_path(output), error);
    std::string word;
    uint64_t limit = 0;
    if (force_ || !(in >> word >> limit) || word != "limit" || limit != limit_) return false;
    while (in >> word) {
      if (word == "key" && in >> word) {
        packed.entry_keys.push_back(word);
        continue;
      }
      FileStamp recorded;
      std::string name;
      if (word != "archive" || !(in >> recorded.size >> recorded.time >> name) || !packed.entry_keys.empty())
        return false;
      packed.archives.push_back((game_ / name).string());
      if (stamp_of(packed.archives.back()) != recorded) return false;
    }
    return !packed.archives.empty();
  }

  // An output the build made earlier whose sources are gone is removed with
  // its record; an output with no record is not the build's and stays.
  void remove_earlier_output(const std::string& output, const SourceFolder& folder) {
    std::error_code error;
    if (!fs::exists(record_path(output), error)) return;
    fs::remove(record_path(output), error);
    note_spilled_archives(output, {});
    if (!fs::remove(game_ / output, error)) return;
    std::printf("removed %s: %s has nothing to build it from\n", (game_ / output).string().c_str(),
                (source_ / folder.name).string().c_str());
  }

  // An output whose sources are gone is removed once the scripts that
  // might still use it are built (see run).
  void remove_later(const std::string& output, const SourceFolder& folder) { removals_.emplace_back(output, &folder); }

  // The names and sizes of the output (in the folder) and of every archive
  // its family last spilled into; nullopt when one is missing. Recorded
  // with what the output was built from, so an output missing, cut short or
  // replaced since is built again.
  std::optional<std::string> sizes_of_outputs(const std::string& output, const fs::path& folder) const {
    std::vector<std::string> names = spilled_archives(output);
    names.insert(names.begin(), output);
    std::string text;
    for (const std::string& name : names) {
      std::error_code error;
      const uint64_t size = fs::file_size(folder / name, error);
      if (error) return std::nullopt;
      text += "output " + name + '\t' + std::to_string(size) + '\n';
    }
    return text;
  }

  // Builds the output from the inputs unless its record says it is
  // current; the record is written only when the build succeeded. True
  // when the output is current or was built.
  bool produce(const std::string& output, const std::vector<fs::path>& inputs, const std::string& settings,
               const std::function<bool()>& build, const fs::path& folder) {
    const std::string signature = signature_of(inputs, settings);
    const auto recorded = platform::read_whole_file(record_path(output).string());
    const auto sizes = sizes_of_outputs(output, folder);
    if (!force_ && recorded && sizes && std::string(recorded->begin(), recorded->end()) == signature + *sizes) {
      ++current_;
      return true;
    }
    std::error_code error;
    fs::remove(record_path(output), error);
    if (!build()) {
      failed_.push_back(output);
      return false;
    }
    if (const auto built = sizes_of_outputs(output, folder)) write_record(record_path(output), signature + *built);
    ++built_;
    return true;
  }
  bool produce(const std::string& output, const std::vector<fs::path>& inputs, const std::string& settings,
               const std::function<bool()>& build) {
    return produce(output, inputs, settings, build, game_);
  }

  // The configuration is made in the work folder, where the compiler reads
  // its values, and put into the game folder last (see run).
  fs::path staged_config() const { return work_ / CONFIG_FILE; }

  void build_config() {
    const fs::path description = source_ / "game.cfg";
    std::error_code error;
    if (!fs::exists(description, error)) return;
    config_staged_ = produce(
        CONFIG_FILE, {description}, "",
        [&] { return write_config_file(description.string(), staged_config().string()); }, work_);
  }

  void put_config_in_place() {
    if (!config_staged_) return;
    const auto staged = platform::read_whole_file(staged_config().string());
    const fs::path placed = game_ / CONFIG_FILE;
    if (!staged || staged == platform::read_whole_file(placed.string())) return;
    errno = 0;
    if (platform::write_file_atomically(placed.string(), staged->data(), staged->size())) return;
    fail(cannot_be_written(placed.string()));
    failed_.push_back(CONFIG_FILE);
  }

  // The settings that change compiled code: the configuration's two values
  // and the encoding sources are read in.
  compiler::CompileOptions compile_options() const {
    const fs::path config = config_staged_ ? staged_config() : game_ / CONFIG_FILE;
    compiler::CompileOptions options = compile_options_from_config(config.string());
    options.source_encoding = encoding_;
    return options;
  }

  // Patch scripts take read-text marks beyond every script of the script
  // archives.
  bool first_line_base_of(PackKind kind, int32_t& first_line_base) const {
    first_line_base = 0;
    if (kind != PackKind::Patch) return true;
    for (int i = 0; i < SCRIPT_ARCHIVES.count; ++i) {
      const fs::path archive = game_ / SCRIPT_ARCHIVES.name(i);
      std::error_code error;
      if (!fs::exists(archive, error)) continue;
      int32_t end = 0;
      std::string line_error;
      if (!line_base_after_archive(archive.string(), end, line_error)) return fail(line_error);
      first_line_base = std::max(first_line_base, end);
    }
    return true;
  }

  void build_scripts(const SourceFolder& folder, const ArchiveSeries& series, PackKind kind) {
    const std::string output = series.name(0);
    const std::vector<fs::path> sources = files_in(source_, folder);
    if (sources.empty()) return remove_later(output, folder);
    const compiler::CompileOptions options = compile_options();
    const std::string settings = std::to_string(options.text_flow_mode) + " " +
                                 std::to_string(options.bracket_name_mode) + " " +
                                 std::to_string(static_cast<int>(options.source_encoding)) + " " +
                                 std::to_string(limit_);
    produce(output, sources, settings, [&] {
      CompileJob job;
      job.folder = (source_ / folder.name).string();
      job.record_folder = (work_ / folder.name).string();
      // A changed "_DEF" or setting changes every script: all are compiled.
      job.force = true;
      job.options = options;
      // Patch scripts may jump to the base scripts.
      if (kind == PackKind::Patch) job.other_scripts = script_names_in(source_);
      std::error_code error;
      fs::create_directories(job.record_folder, error);
      const CompileCounts counts = compile_folder(job);
      if (counts.failed > 0) return false;
      std::vector<fs::path> records;
      for (const fs::path& source : sources) records.push_back(fs::path(job.record_folder) / (source.stem().string() + ".CMP"));
      int32_t first_line_base = 0;
      return first_line_base_of(kind, first_line_base) && pack_series(kind, series, records, first_line_base);
    });
  }

  void build_packed(const SourceFolder& folder, const ArchiveSeries& series, PackKind kind) {
    const std::string output = series.name(0);
    const std::vector<fs::path> files = files_in(source_, folder);
    if (files.empty()) return remove_later(output, folder);
    if (&folder == &OGG && !all_ogg_vorbis(files)) return refuse(output);
    produce(output, files, std::to_string(limit_), [&] {
      if (kind != PackKind::Graphic && kind != PackKind::Jpeg) return pack_series(kind, series, files, 0);
      // Packed pictures and checked JPEGs are kept by the bytes they came
      // from, so a rebuild packs only the changed ones; a forced build
      // reads every file again.
      const EntryCache cache(work_ / "entries" / folder.name,
                             kind == PackKind::Graphic ? PICTURE_ENCODER_VERSION : "jpeg-check1", !force_);
      return pack_series(kind, series, files, 0, &cache);
    });
  }

  // Each track is encoded into the work folder as NAME.wady; its loop
  // start, when it loops, is the number in NAME.loop.
  void build_music() {
    const std::vector<fs::path> inputs = files_in(source_, MUSIC);
    std::vector<fs::path> tracks = inputs;
    std::erase_if(tracks, [](const fs::path& file) { return !has_extension(file, {".wav"}); });
    if (tracks.empty()) return remove_later(MUSIC_ARCHIVES.name(0), MUSIC);
    produce(MUSIC_ARCHIVES.name(0), inputs, "", [&] {
      std::vector<fs::path> encoded;
      std::error_code error;
      fs::create_directories(work_ / "music", error);
      for (const fs::path& track : tracks) {
        uint32_t loop_start = 0;
        if (!read_loop_start(fs::path(track).replace_extension(".loop"), loop_start)) return false;
        encoded.push_back(work_ / "music" / (track.stem().string() + ".wady"));
        if (!encode_stream_audio_file(track.string(), encoded.back().string(), loop_start)) return false;
      }
      return pack_series(PackKind::Media, MUSIC_ARCHIVES, encoded, 0);
    });
  }

  bool read_loop_start(const fs::path& path, uint32_t& loop_start) {
    std::error_code error;
    if (!fs::exists(path, error)) return true;
    std::ifstream in(path, std::ios::binary);
    std::string text;
    in >> text;
    const auto frame = parse_whole_number(text);
    if (!frame || *frame > 0xFFFFFFFFll) return fail(path.string() + ": the loop start must be a frame number");
    loop_start = static_cast<uint32_t>(*frame);
    return true;
  }

  // The engine plays music of ogg/, voices and effects only as Ogg Vorbis:
  // each file that holds anything else is named with what it holds. The
  // rest get the engine's own check of Ogg files: one it would not play
  // fails, one it plays in part is packed with a warning.
  static bool all_ogg_vorbis(const std::vector<fs::path>& files) {
    bool all = true;
    for (const fs::path& file : files) {
      const std::string misnamed = misnamed_content(file.string(), FileContent::OggVorbis, "Ogg Vorbis");
      if (!misnamed.empty()) {
        all = fail(file.string() + ": " + misnamed + ": the engine plays only Ogg Vorbis here");
        continue;
      }
      const OggVerdict verdict = judge_ogg_source(file);
      if (!verdict.plays()) all = fail(file.string() + ": " + verdict.problem + ": the engine cannot play it");
      else if (!verdict.problem.empty()) warn_about_file(file.string(), verdict.problem);
    }
    return all;
  }

  // An output whose sources the build refused counts as failed and is built
  // again next time.
  void refuse(const std::string& output) {
    std::error_code error;
    fs::remove(record_path(output), error);
    failed_.push_back(output);
  }

  // The engine opens voices and effects as NAME.ogg: a file of another kind
  // could never play, so it fails the archive.
  void build_kit_archive(const SourceFolder& folder, const char* output) {
    const fs::path root = source_ / folder.name;
    const std::vector<fs::path> files = tree_of(root);
    if (files.empty()) return remove_later(output, folder);
    bool all_playable = true;
    std::vector<fs::path> taken;
    for (const fs::path& file : files) {
      if (takes(folder, root, file)) {
        taken.push_back(file);
        continue;
      }
      fail(file.string() + ": " + folder.holds + " must be Ogg Vorbis files (.ogg): the engine plays NAME.ogg");
      all_playable = false;
    }
    if (!all_ogg_vorbis(taken) || !all_playable) return refuse(output);
    produce(output, files, "", [&] {
      return write_kit_archive_folder((game_ / output).string(), root.string(), kit::DXA_LAST_VERSION);
    });
  }

  fs::path source_, game_, work_;
  bool force_;
  compiler::SourceEncoding encoding_;
  uint64_t limit_;
  int built_ = 0, current_ = 0;
  std::vector<std::string> failed_;  // the outputs not made, in the order built
  bool config_staged_ = false;  // the configuration in the work folder is current
  std::vector<std::pair<std::string, const SourceFolder*>> removals_;
};

}  // namespace

bool build_game(const BuildRequest& request) { return Builder(request).run(); }

int run_build_command(int argc, char** argv) {
  const auto arguments = parse_command_arguments(
      argc, argv, {{"--work", true}, {"--force", false}, {"--source-encoding", true}}, 2, 2, BUILD_USAGE);
  if (!arguments) return 2;
  BuildRequest request{arguments->positional[0], arguments->positional[1],
                       arguments->value("--work").value_or(""), arguments->has("--force")};
  if (!read_source_encoding(*arguments, BUILD_USAGE, request.source_encoding)) return 2;
  remove_part_files_on_signal();
  return build_game(request) ? 0 : 1;
}

}  // namespace authoring
