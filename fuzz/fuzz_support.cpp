#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "kit/frame.h"
#include "kit/headless.h"
#include "platform/text_store.h"
#include "script/error_sink.h"
#include "shell/state.h"

// Leaks inside libraries we do not build: fontconfig reads its configuration
// once a process and keeps it; the system's Vorbis library loses memory of
// its own when it gives up on some damaged multi-link files (ov_fopen alone
// leaks on them), which the kit refuses as it should.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libvorbis\n"; }

namespace fuzz {

namespace {

// Made once, and removed when the run exits (a run that crashes leaves it
// behind, with the input that was being read).
std::string make_private_folder() {
  const char* temp = std::getenv("TMPDIR");
  std::string pattern = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/emaki-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  for (const char* sub : {"/config", "/config/emaki", "/runtime"}) {
    const std::string path = pattern + sub;
    if (mkdir(path.c_str(), 0700) != 0) throw std::runtime_error("cannot make " + path);
  }
  setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
  setenv("EMAKI_HEADLESS", "1", 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
  });
  return pattern;
}

// The folder the run started in.
const std::string& start_folder() {
  static const std::string path = std::filesystem::current_path().string();
  return path;
}

}  // namespace

const std::string& folder() {
  // Never destroyed, so the clean-up at exit still has it.
  static const std::string* path = new std::string(make_private_folder());
  return *path;
}

void begin_input() {
  start_folder();
  if (chdir(folder().c_str()) != 0) invariant_failed("the private folder can be entered", __FILE__, __LINE__);
  reset_engine_state();
  kit::reset_frame_state();
  platform::reset_text_store();
  kit::set_headless(true);
  set_error_capture([](int, const std::string&) {});
}

InputScope::~InputScope() {
  if (chdir(start_folder().c_str()) != 0) invariant_failed("the start folder can be entered again", __FILE__, __LINE__);
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(folder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) invariant_failed("the input can be written", __FILE__, __LINE__);
}

void write_file(const std::string& name, const Bytes& bytes) { write_file(name, bytes.data(), bytes.size()); }

void pack(const std::string& file, authoring::PackKind kind, std::vector<authoring::PackEntry> entries) {
  std::string error;
  if (!authoring::write_archive(folder() + "/" + file, kind, entries, 0, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    invariant_failed("the packer writes the archive", __FILE__, __LINE__);
  }
}

void invariant_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace fuzz
