// emaki-make compile SRC_DIR [--force] [--text-flow-mode N]
//                    [--bracket-name-mode N] [--config FILE]
//
// Every "NAME.S" file of SRC_DIR is a script named NAME (upper-cased); each
// is compiled to "NAME.CMP" beside it when its record is older than the
// source, or always with --force. The two configuration values that change
// compiled code come from the options when given, else from the game's
// configuration file (--config, or "_CONFIG.KRU" in SRC_DIR), else 0.
// Compile errors are printed as "NAME(LINE):(COMPILE) message" on stderr,
// LINE counting from 1; a script with errors gets no record and the tool
// exits with 1.
#include "authoring/compile_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/script_cache.h"
#include "script/error_sink.h"
#include "script/params.h"
#include "shell/config_layout.h"

namespace authoring {

namespace {

namespace fs = std::filesystem;

struct CompileRequest {
  std::string folder;
  bool force = false;
  std::optional<int> text_flow_mode;
  std::optional<int> bracket_name_mode;
  std::string config_path;
};

int usage() {
  std::fprintf(stderr,
               "usage: emaki-make compile SRC_DIR [OPTION...]\n"
               "  compiles every NAME.S of SRC_DIR to NAME.CMP beside it when the record is older\n"
               "  --force                 compile every script\n"
               "  --text-flow-mode N      text flow mode (else from the configuration file, else 0)\n"
               "  --bracket-name-mode N   bracket name mode (else from the configuration file, else 0)\n"
               "  --config FILE           the configuration file (default: SRC_DIR/_CONFIG.KRU)\n"
               "  errors: NAME(LINE):(COMPILE) message, LINE from 1; exit 1 and no record\n");
  return 2;
}

bool parse_request(int argc, char** argv, CompileRequest& request) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--force") {
      request.force = true;
    } else if (arg == "--text-flow-mode" && has_value) {
      request.text_flow_mode = parse_integer(argv[++i]);
    } else if (arg == "--bracket-name-mode" && has_value) {
      request.bracket_name_mode = parse_integer(argv[++i]);
    } else if (arg == "--config" && has_value) {
      request.config_path = argv[++i];
    } else if (request.folder.empty() && !arg.starts_with("--")) {
      request.folder = arg;
    } else {
      return false;
    }
  }
  return !request.folder.empty();
}

bool extension_is(const fs::path& path, const char* wanted) {
  return platform::sjis_equal_nocase(path.extension().string(), wanted);
}

// The configuration file of the folder, found without regard to case.
std::string find_config_file(const std::string& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (platform::sjis_equal_nocase(entry.path().filename().string(), "_CONFIG.KRU")) return entry.path().string();
  }
  return "";
}

// A numeric entry of the configuration file, or nothing when the file is
// missing or too short.
std::optional<int> read_config_entry(const std::string& path, std::string_view name) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < CONFIG_FILE_SIZE) return std::nullopt;
  for (const NumericField& field : numeric_fields()) {
    if (field.name == name) return read_field(bytes.data(), field.offset, field.width);
  }
  return std::nullopt;
}

compiler::CompileOptions settle_options(const CompileRequest& request) {
  std::string config = request.config_path.empty() ? find_config_file(request.folder) : request.config_path;
  compiler::CompileOptions options;
  options.text_flow_mode =
      request.text_flow_mode.value_or(read_config_entry(config, "text_flow_mode").value_or(0));
  options.bracket_name_mode =
      request.bracket_name_mode.value_or(read_config_entry(config, "bracket_name_mode").value_or(0));
  return options;
}

// Fills the source list with the folder's ".S" files, by name. Two files
// whose names differ only in case would be one script: both are refused, as
// is a folder that cannot be read to its end. Returns the number refused.
int list_sources(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> sources;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code type_error;
    if (!it->is_regular_file(type_error) || !extension_is(it->path(), ".S")) continue;
    sources.emplace_back(platform::sjis_upper(it->path().stem().string()), it->path().string());
  }
  if (error) {
    std::fprintf(stderr, "emaki-make compile: cannot read %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  std::sort(sources.begin(), sources.end());
  int refused = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& name = sources[i].first;
    bool shared = (i > 0 && sources[i - 1].first == name) || (i + 1 < sources.size() && sources[i + 1].first == name);
    if (shared) {
      std::fprintf(stderr, "%s: more than one source has this name\n", sources[i].second.c_str());
      ++refused;
      continue;
    }
    compiler::g_source_list.names.push_back(name);
    compiler::g_source_list.paths.push_back(sources[i].second);
  }
  return refused;
}

void print_errors(const std::string& name) {
  for (const compiler::CompileError& e : compiler::g_compile.errors) {
    std::string line = format_script_error(ERROR_COMPILE, name, e.line + 1, e.message);
    std::fprintf(stderr, "%s\n", platform::cp932_to_utf8(line).c_str());
  }
}

}  // namespace

int run_compile_command(int argc, char** argv) {
  CompileRequest request;
  if (!parse_request(argc, argv, request)) return usage();
  std::error_code error;
  if (!fs::is_directory(request.folder, error)) {
    std::fprintf(stderr, "emaki-make compile: %s is not a folder\n", request.folder.c_str());
    return 1;
  }
  compiler::g_compile.options = settle_options(request);
  int written = 0, current = 0;
  int failed = list_sources(request.folder);
  for (const std::string& name : compiler::g_source_list.names) {
    compiler::CacheResult result =
        compiler::compile_script_to_cache(name, request.force ? compiler::CACHE_ALWAYS : compiler::CACHE_WHEN_STALE);
    if (result == compiler::CACHE_WRITTEN) {
      ++written;
    } else if (result == compiler::CACHE_UP_TO_DATE) {
      ++current;
    } else {
      ++failed;
      if (result == compiler::CACHE_COMPILE_ERRORS) {
        print_errors(name);
      } else {
        const char* why = result == compiler::CACHE_WRITE_FAILED ? "cannot write the record" : "cannot read the source";
        std::fprintf(stderr, "%s: %s\n", name.c_str(), why);
      }
    }
  }
  std::printf("compiled %d, up to date %d, failed %d\n", written, current, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace authoring
