#include "authoring/build_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/command_options.h"
#include "authoring/compile_command.h"
#include "authoring/config_writer.h"
#include "authoring/kit_archive_writer.h"
#include "authoring/stream_audio_encoder.h"
#include "formats/kit_archive.h"
#include "platform/sjis.h"

namespace authoring {

const char BUILD_HELP[] =
    "usage: emaki-make build SRC_DIR GAME_DIR [--work DIR] [--force] [--source-encoding shift-jis|utf-8]\n"
    "  builds a game folder from its sources; only what is present is built:\n"
    "    game.cfg          -> _CONFIG.KRU     (see emaki-make config --help)\n"
    "    scripts/*.S       -> kr_scr.kru      patch/*.S      -> kr_apnd1.kru\n"
    "    pictures/*.png    -> kr_gra.kru      jpeg/*.jpg     -> kr_jpg.kru\n"
    "    music/NAME.wav    -> stream music NAME in kr_bgm.kru (music/NAME.loop: the loop start in frames)\n"
    "    ogg/NAME.ogg      -> kr_ogm.kru      movies/*.mpg   -> kr_anim.kru\n"
    "    cv/               -> kr_cv.kru       se/            -> kr_se.kru\n"
    "  --work DIR   records and intermediate files (default SRC_DIR/.build)\n"
    "  --force      build everything again (else only what changed)\n"
    "  --source-encoding E  shift-jis or utf-8 for every script (default: each file's own)\n";

namespace {

namespace fs = std::filesystem;

// The files of a source folder with one of the extensions (lower-case, with
// the dot), by name; none when the folder is missing.
std::vector<fs::path> files_in(const fs::path& folder, std::initializer_list<const char*> extensions) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    const std::string extension = platform::sjis_upper(it->path().extension().string());
    for (const char* wanted : extensions)
      if (extension == platform::sjis_upper(wanted)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The script names of a folder's sources, as the compiler names them.
std::vector<std::string> script_names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::path& source : files_in(folder, {".S"})) {
    std::string name;
    if (platform::file_name_to_cp932(source.stem().string(), name)) names.push_back(platform::sjis_upper(name));
  }
  return names;
}

// Every file under a folder, nested folders included.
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
        encoding_(request.source_encoding) {}

  bool run() {
    std::error_code error;
    if (!fs::is_directory(source_, error)) return fail(source_.string() + " is not a folder");
    for (const fs::path& folder : {game_, work_ / "records"}) {
      fs::create_directories(folder, error);
      if (error) return fail("cannot make the folder " + folder.string() + ": " + error.message());
    }
    build_config();
    build_scripts("scripts", "kr_scr.kru", PackKind::Script, "");
    build_scripts("patch", "kr_apnd1.kru", PackKind::Patch, "kr_scr.kru");
    build_packed("pictures", {".png"}, "kr_gra.kru", PackKind::Graphic);
    build_packed("jpeg", {".jpg", ".jpeg"}, "kr_jpg.kru", PackKind::Jpeg);
    build_music();
    build_packed("ogg", {".ogg"}, "kr_ogm.kru", PackKind::Media);
    build_packed("movies", {".mpg", ".mpeg"}, "kr_anim.kru", PackKind::Media);
    build_kit_archive("cv", "kr_cv.kru");
    build_kit_archive("se", "kr_se.kru");
    std::printf("built %d, up to date %d, failed %d\n", built_, current_, failed_);
    return failed_ == 0;
  }

 private:
  // Reports a failure; the output it stops counts as failed once.
  static bool fail(const std::string& message) {
    report_failure("build", message);
    return false;
  }

  fs::path record_path(const std::string& output) const { return work_ / "records" / (output + ".txt"); }

  // Builds the output from the inputs unless its record says it is
  // current; the record is written only when the build succeeded.
  void produce(const std::string& output, const std::vector<fs::path>& inputs, const std::string& settings,
               const std::function<bool()>& build) {
    const std::string signature = signature_of(inputs, settings);
    std::ifstream in(record_path(output), std::ios::binary);
    const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code error;
    if (!force_ && recorded == signature && fs::exists(game_ / output, error)) {
      ++current_;
      return;
    }
    fs::remove(record_path(output), error);
    if (!build()) {
      ++failed_;
      return;
    }
    std::ofstream(record_path(output), std::ios::binary) << signature;
    ++built_;
  }

  void build_config() {
    const fs::path description = source_ / "game.cfg";
    std::error_code error;
    if (!fs::exists(description, error)) return;
    produce("_CONFIG.KRU", {description}, "", [&] {
      return write_config_file(description.string(), (game_ / "_CONFIG.KRU").string());
    });
  }

  // The settings that change compiled code: the configuration's two values
  // and the encoding sources are read in.
  compiler::CompileOptions compile_options() const {
    compiler::CompileOptions options = compile_options_from_config((game_ / "_CONFIG.KRU").string());
    options.source_encoding = encoding_;
    return options;
  }

  void build_scripts(const char* folder, const char* output, PackKind kind, const char* after) {
    const std::vector<fs::path> sources = files_in(source_ / folder, {".S"});
    if (sources.empty()) return;
    const compiler::CompileOptions options = compile_options();
    const std::string settings = std::to_string(options.text_flow_mode) + " " +
                                 std::to_string(options.bracket_name_mode) + " " +
                                 std::to_string(static_cast<int>(options.source_encoding));
    produce(output, sources, settings, [&] {
      CompileJob job;
      job.folder = (source_ / folder).string();
      job.record_folder = (work_ / folder).string();
      // A changed "_DEF" or setting changes every script: all are compiled.
      job.force = true;
      job.options = options;
      // Patch scripts may jump to the base scripts.
      if (kind == PackKind::Patch) job.other_scripts = script_names_in(source_ / "scripts");
      std::error_code error;
      fs::create_directories(job.record_folder, error);
      const CompileCounts counts = compile_folder(job);
      if (counts.failed > 0) return false;
      std::vector<fs::path> records;
      for (const fs::path& source : sources) records.push_back(fs::path(job.record_folder) / (source.stem().string() + ".CMP"));
      int32_t first_line_base = 0;
      std::string line_error;
      if (*after != 0 && fs::exists(game_ / after, error) &&
          !line_base_after_archive((game_ / after).string(), first_line_base, line_error))
        return fail(line_error);
      return pack_files(kind, (game_ / output).string(), records, first_line_base);
    });
  }

  void build_packed(const char* folder, std::initializer_list<const char*> extensions, const char* output,
                    PackKind kind) {
    const std::vector<fs::path> files = files_in(source_ / folder, extensions);
    if (files.empty()) return;
    produce(output, files, "", [&] { return pack_files(kind, (game_ / output).string(), files, 0); });
  }

  // Each track is encoded into the work folder as NAME.wady; its loop
  // start, when it loops, is the number in NAME.loop.
  void build_music() {
    const std::vector<fs::path> tracks = files_in(source_ / "music", {".wav"});
    if (tracks.empty()) return;
    std::vector<fs::path> inputs = tracks;
    for (const fs::path& loop : files_in(source_ / "music", {".loop"})) inputs.push_back(loop);
    produce("kr_bgm.kru", inputs, "", [&] {
      std::vector<fs::path> encoded;
      std::error_code error;
      fs::create_directories(work_ / "music", error);
      for (const fs::path& track : tracks) {
        uint32_t loop_start = 0;
        if (!read_loop_start(fs::path(track).replace_extension(".loop"), loop_start)) return false;
        encoded.push_back(work_ / "music" / (track.stem().string() + ".wady"));
        if (!encode_stream_audio_file(track.string(), encoded.back().string(), loop_start)) return false;
      }
      return pack_files(PackKind::Media, (game_ / "kr_bgm.kru").string(), encoded, 0);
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

  void build_kit_archive(const char* folder, const char* output) {
    const std::vector<fs::path> files = tree_of(source_ / folder);
    if (files.empty()) return;
    produce(output, files, "", [&] {
      return write_kit_archive_folder((game_ / output).string(), (source_ / folder).string(), kit::DXA_LAST_VERSION);
    });
  }

  fs::path source_, game_, work_;
  bool force_;
  compiler::SourceEncoding encoding_;
  int built_ = 0, current_ = 0, failed_ = 0;
};

}  // namespace

bool build_game(const BuildRequest& request) { return Builder(request).run(); }

int run_build_command(int argc, char** argv) {
  const auto arguments = parse_command_arguments(
      argc, argv, {{"--work", true}, {"--force", false}, {"--source-encoding", true}}, 2, 2,
      "build SRC_DIR GAME_DIR [--work DIR] [--force] [--source-encoding shift-jis|utf-8]");
  if (!arguments) return 2;
  BuildRequest request{arguments->positional[0], arguments->positional[1],
                       arguments->value("--work").value_or(""), arguments->has("--force")};
  if (const auto name = arguments->value("--source-encoding")) {
    const auto named = source_encoding_named(*name);
    if (!named) return report_failure("build", "--source-encoding takes shift-jis or utf-8, not '" + *name + "'");
    request.source_encoding = *named;
  }
  return build_game(request) ? 0 : 1;
}

}  // namespace authoring
