#include "script/compiler/script_cache.h"

#include <filesystem>
#include <system_error>

#include "base/little_endian.h"
#include "platform/game_files.h"
#include "platform/sjis.h"
#include "script/compiler/compile_state.h"
#include "script/compiler/line_compiler.h"
#include "formats/opcodes.h"

namespace compiler {

namespace {

void put_texts(std::vector<uint8_t>& out, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
  }
}

// True when the cache exists and is newer than its source.
bool cache_is_current(const std::string& source, const std::string& cache) {
  std::error_code error;
  auto cache_time = std::filesystem::last_write_time(cache, error);
  if (error) return false;
  auto source_time = std::filesystem::last_write_time(source, error);
  return !error && source_time < cache_time;
}

}  // namespace

std::vector<uint8_t> build_script_record() {
  const CompileState& st = g_compile;
  std::vector<uint8_t> out;
  append_le32(out, 0);  // the body size, filled in below
  append_le32(out, static_cast<uint32_t>(st.code.size()));
  append_le16(out, static_cast<uint32_t>(st.strings.size()));
  append_le16(out, static_cast<uint32_t>(st.labels.size()));
  append_le16(out, static_cast<uint32_t>(st.source_line_count));
  append_le16(out, 0);
  out.insert(out.end(), st.code.begin(), st.code.end());
  for (uint16_t offset : st.label_offsets) append_le16(out, offset);
  put_texts(out, st.strings);
  put_texts(out, st.labels);
  write_le32(&out[record::BODY_SIZE_AT], static_cast<uint32_t>(out.size() - record::HEADER_SIZE));
  return out;
}

std::string cache_path_for(const std::string& source_path) {
  if (!g_source_list.record_folder.empty()) {
    const std::filesystem::path source(source_path);
    return (std::filesystem::path(g_source_list.record_folder) / source.stem()).string() + ".CMP";
  }
  return source_path.substr(0, source_path.empty() ? 0 : source_path.size() - 1) + "CMP";
}

CacheResult compile_script_to_cache(const std::string& name, int mode) {
  std::string upper = platform::sjis_upper(name);
  const std::string* source = source_path_of(upper);
  if (source == nullptr) return CACHE_NOT_FOUND;
  std::string cache = cache_path_for(*source);
  if (mode != CACHE_ALWAYS && cache_is_current(*source, cache)) return CACHE_UP_TO_DATE;
  if (mode == CACHE_WRITE_STATE && g_compile.script_name != upper) return CACHE_NOT_FOUND;
  if (mode != CACHE_WRITE_STATE && compile_script(upper) != 0) return CACHE_NOT_FOUND;
  // A record with errors would run wrongly; the author gets the errors
  // instead, and an older record of the script goes too, so that nothing
  // packs it in place of the script as it now stands.
  if (!g_compile.errors.empty()) {
    std::error_code ignored;
    std::filesystem::remove(cache, ignored);
    return CACHE_COMPILE_ERRORS;
  }
  std::vector<uint8_t> record = build_script_record();
  if (!platform::write_file_atomically(cache, record.data(), record.size())) return CACHE_WRITE_FAILED;
  return CACHE_WRITTEN;
}

}  // namespace compiler
