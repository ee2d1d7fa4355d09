// emaki-make compile SRC_DIR [--force] [--text-flow-mode N]
//                    [--bracket-name-mode N] [--config FILE]
//                    [--source-encoding shift-jis|utf-8]
//
// Every "NAME.S" file of SRC_DIR is a script named NAME (upper-cased); each
// is compiled to "NAME.CMP" beside it when its record is older than the
// source, or always with --force. The two configuration values that change
// compiled code come from the options when given, else from the game's
// configuration file (--config, or "_CONFIG.KRU" in SRC_DIR), else 0.
#include "authoring/compile_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "authoring/command_options.h"
#include "base/report.h"
#include "formats/config_layout.h"
#include "formats/params.h"
#include "platform/sjis.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/script_cache.h"

namespace authoring {

const char COMPILE_USAGE[] =
    "compile SRC_DIR [--force] [--text-flow-mode N] [--bracket-name-mode N] [--config FILE] "
    "[--source-encoding shift-jis|utf-8]";

const char COMPILE_HELP[] =
    "  compiles every NAME.S of SRC_DIR to NAME.CMP beside it when the record is older\n"
    "  --force                 compile every script\n"
    "  --text-flow-mode N      text flow mode (else from the configuration file, else 0)\n"
    "  --bracket-name-mode N   bracket name mode (else from the configuration file, else 0)\n"
    "  --config FILE           the configuration file (default: SRC_DIR/_CONFIG.KRU)\n"
    "  --source-encoding E     shift-jis or utf-8 for every source (default: each file's own;\n"
    "                          a byte-order mark or non-ASCII UTF-8 reads as UTF-8)\n"
    "  errors and warnings: FILE.S:LINE: error: message, FILE.S:LINE: warning: message;\n"
    "  a script with errors gets no record and the tool exits with 1\n";

namespace {

namespace fs = std::filesystem;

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

struct Source {
  std::string name;  // upper-cased Shift-JIS
  std::string path;
};

// The folder's ".S" files, by name. Two files whose names differ only in
// case would be one script, and a name with no Shift-JIS form could be no
// script at all: those are refused, as is a folder that cannot be read to
// its end. Fills the source list; returns the number refused.
int list_sources(const std::string& folder) {
  std::vector<Source> sources;
  int refused = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code type_error;
    if (!it->is_regular_file(type_error) || !extension_is(it->path(), ".S")) continue;
    std::string name;
    if (!platform::file_name_to_cp932(it->path().stem().string(), name)) {
      std::fprintf(stderr, "%s: error: the name has a character with no Shift-JIS form\n", it->path().c_str());
      ++refused;
      continue;
    }
    sources.push_back({platform::sjis_upper(name), it->path().string()});
  }
  if (error) {
    print_report_on("compile", "cannot read %s: %s", folder.c_str(), error.message().c_str());
    return refused + 1;
  }
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& name = sources[i].name;
    const bool shared = (i > 0 && sources[i - 1].name == name) || (i + 1 < sources.size() && sources[i + 1].name == name);
    if (shared) {
      std::fprintf(stderr, "%s: error: more than one source has this name\n", sources[i].path.c_str());
      ++refused;
      continue;
    }
    compiler::g_source_list.names.push_back(name);
    compiler::g_source_list.paths.push_back(sources[i].path);
  }
  return refused;
}

// The compiler's messages that are the engine's own Japanese texts, each
// with a short explanation printed after it.
struct Explanation {
  const char* engine_text;  // UTF-8, the start of the message
  const char* explanation;
};
constexpr Explanation EXPLANATIONS[] = {
    {"重複定義", "a label defined twice: jumps go to the first"},
    {"ラベル数が256超", "more than 256 labels in one script"},
    {"ブロックネストが10段を超えた。", "blocks nested more than 9 deep"},
    {"ブロック { } がおかしい。", "a } with no block open, or a { whose } is missing"},
    {"コマンドが長すぎる", "the line compiles to more than 255 bytes"},
    {"パラメータ不正", "the command lacks its picture name, or has a bad operand"},
    {"変数範囲外", "a variable number past its letter's range"},
    {"選択肢の飛び先が100を超えた", "more than 100 choice items wait for their lines at once"},
    {"選択肢が20を超えた", "more than 20 items in one choice"},
    {"選択肢ブロックが閉じていない", "a choice block without its closing }"},
    {"コードが60000バイトを超えた", "the script compiles to more than 60000 bytes: split it"},
    {"文字列が多すぎる", "more than 65534 different texts in one script: split it"},
    {"行数が65535を超えた", "more than 65535 lines: split the script"},
    {"NUL文字がある", "the line holds a NUL byte"},
    {"Syntax: ", "no such command word"},
};

std::string explained(const std::string& message) {
  for (const Explanation& e : EXPLANATIONS)
    if (message.starts_with(e.engine_text)) return message + " -- " + e.explanation;
  return message;
}

struct Diagnostic {
  compiler::CompileError error;
  const char* kind;  // "error" or "warning"
};

// What the compilation of one source left for the messages, which are
// printed once every script is compiled: a jump into another script is
// checked against that script's labels.
struct CompiledSource {
  std::string path;
  std::vector<Diagnostic> diagnostics;
  std::vector<compiler::ScriptReference> references;
};

void print_diagnostic(const std::string& path, const Diagnostic& d) {
  const compiler::CompileError& e = d.error;
  const std::string where = e.column > 0 ? std::to_string(e.line + 1) + ":" + std::to_string(e.column)
                                         : std::to_string(e.line + 1);
  std::fprintf(stderr, "%s:%s: %s: %s\n", path.c_str(), where.c_str(), d.kind,
               explained(platform::cp932_to_utf8(e.message)).c_str());
}

// The messages of one source in line order; errors and warnings of one line
// in the order they were made.
void print_diagnostics(CompiledSource& source) {
  std::stable_sort(source.diagnostics.begin(), source.diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.error.line < b.error.line; });
  for (const Diagnostic& d : source.diagnostics) print_diagnostic(source.path, d);
}

// The state's messages of the script just compiled.
CompiledSource compiled_source(const std::string& path) {
  CompiledSource source{path, {}, compiler::g_compile.references};
  for (const compiler::CompileError& e : compiler::g_compile.warnings) source.diagnostics.push_back({e, "warning"});
  for (const compiler::CompileError& e : compiler::g_compile.errors) source.diagnostics.push_back({e, "error"});
  return source;
}

using LabelsOf = std::map<std::string, std::vector<std::string>>;

// JMP, CHAIN and CALL name a script and maybe ":LABEL": a script the game
// does not have, or a label the script does not define, ends the story
// there. Labels are known of the scripts compiled in this run.
void warn_of_missing_targets(CompiledSource& source, const LabelsOf& labels_of,
                             const std::vector<std::string>& other_scripts) {
  const auto warn = [&](int line, const std::string& message) {
    source.diagnostics.push_back({{line, platform::utf8_to_cp932(message)}, "warning"});
  };
  for (const compiler::ScriptReference& reference : source.references) {
    if (reference.to_label) continue;
    const size_t colon = reference.target.find(':');
    const std::string script = reference.target.substr(0, colon);
    const bool in_folder = std::find(compiler::g_source_list.names.begin(), compiler::g_source_list.names.end(),
                                      script) != compiler::g_source_list.names.end();
    if (!in_folder && std::find(other_scripts.begin(), other_scripts.end(), script) == other_scripts.end()) {
      warn(reference.line, "a jump or call to a script that is not in the source folder: " + script);
      continue;
    }
    const auto labels = labels_of.find(script);
    if (colon == std::string::npos || labels == labels_of.end()) continue;
    const std::string label = reference.target.substr(colon + 1);
    const bool found = std::any_of(labels->second.begin(), labels->second.end(),
                                   [&](const std::string& name) { return platform::sjis_equal_nocase(name, label); });
    if (!found) warn(reference.line, "a jump or call to a label its script does not have: " + reference.target);
  }
}

}  // namespace

compiler::CompileOptions compile_options_from_config(const std::string& config_path) {
  compiler::CompileOptions options;
  options.text_flow_mode = read_config_entry(config_path, "text_flow_mode").value_or(0);
  options.bracket_name_mode = read_config_entry(config_path, "bracket_name_mode").value_or(0);
  return options;
}

bool read_source_encoding(const CommandArguments& arguments, const char* usage_line,
                          compiler::SourceEncoding& encoding) {
  const std::optional<std::string> name = arguments.value("--source-encoding");
  if (!name) return true;
  if (*name == "shift-jis") {
    encoding = compiler::SourceEncoding::SHIFT_JIS;
  } else if (*name == "utf-8") {
    encoding = compiler::SourceEncoding::UTF8;
  } else {
    usage_error(arguments.command.c_str(), "--source-encoding takes shift-jis or utf-8, not '" + *name + "'",
                usage_line);
    return false;
  }
  return true;
}

CompileCounts compile_folder(const CompileJob& job) {
  CompileCounts counts;
  compiler::g_source_list = {};
  compiler::g_compile = {};
  compiler::g_compile.options = job.options;
  compiler::g_source_list.record_folder = job.record_folder;
  counts.failed = list_sources(job.folder);
  const std::vector<std::string> names = compiler::g_source_list.names;
  std::vector<CompiledSource> compiled;
  LabelsOf labels_of;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    const std::string& path = compiler::g_source_list.paths[i];
    errno = 0;
    const compiler::CacheResult result =
        compiler::compile_script_to_cache(name, job.force ? compiler::CACHE_ALWAYS : compiler::CACHE_WHEN_STALE);
    const int write_error = errno;  // why a record could not be written, before other calls change it
    if (result == compiler::CACHE_UP_TO_DATE) {
      ++counts.up_to_date;
      continue;
    }
    if (result == compiler::CACHE_NOT_FOUND) {
      ++counts.failed;
      std::fprintf(stderr, "%s: error: cannot read the source\n", path.c_str());
      continue;
    }
    compiled.push_back(compiled_source(path));
    labels_of[name] = compiler::g_compile.labels;
    if (result == compiler::CACHE_WRITTEN) {
      ++counts.written;
    } else {
      ++counts.failed;
      if (result == compiler::CACHE_WRITE_FAILED)
        std::fprintf(stderr, "%s: error: cannot write %s: %s\n", path.c_str(), compiler::cache_path_for(path).c_str(),
                     write_failure_reason(write_error).c_str());
    }
  }
  for (CompiledSource& source : compiled) {
    warn_of_missing_targets(source, labels_of, job.other_scripts);
    print_diagnostics(source);
  }
  return counts;
}

int run_compile_command(int argc, char** argv) {
  const auto arguments = parse_command_arguments(argc, argv,
                                                 {{"--force", false},
                                                  {"--text-flow-mode", true},
                                                  {"--bracket-name-mode", true},
                                                  {"--config", true},
                                                  {"--source-encoding", true}},
                                                 1, 1, COMPILE_USAGE);
  if (!arguments) return 2;
  CompileJob job;
  job.folder = arguments->positional[0];
  job.force = arguments->has("--force");
  if (!read_source_encoding(*arguments, COMPILE_USAGE, job.options.source_encoding)) return 2;
  std::error_code error;
  if (!fs::is_directory(job.folder, error)) return report_failure("compile", job.folder + " is not a folder");
  const compiler::CompileOptions configured =
      compile_options_from_config(arguments->value("--config").value_or(find_config_file(job.folder)));
  for (const auto& [option, word, configured_word] :
       {std::tuple{"--text-flow-mode", &job.options.text_flow_mode, configured.text_flow_mode},
        std::tuple{"--bracket-name-mode", &job.options.bracket_name_mode, configured.bracket_name_mode}}) {
    const auto given = arguments->value(option);
    const auto number = given ? parse_whole_number(*given) : std::nullopt;
    if (given && !number)
      return usage_error("compile", std::string(option) + " takes a number, not '" + *given + "'", COMPILE_USAGE);
    *word = number ? static_cast<int>(*number) : configured_word;
  }
  const CompileCounts counts = compile_folder(job);
  // A folder without sources is most often the game's source folder given
  // in place of its scripts/ folder: nothing compiled is no success.
  if (counts.written + counts.up_to_date + counts.failed == 0)
    return report_failure("compile", "no script sources (.S) in " + job.folder +
                                         ": give the folder that holds them, such as SRC_DIR/scripts");
  std::printf("compiled %d, up to date %d, failed %d\n", counts.written, counts.up_to_date, counts.failed);
  return counts.failed == 0 ? 0 : 1;
}

}  // namespace authoring
