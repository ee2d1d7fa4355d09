// What every fuzz target shares: a private folder made current for the whole
// run (the text store and the runtime folder live inside it, so nothing of
// the player's is touched), the kit headless with its virtual clock, content
// errors swallowed, and a check that stops the run when a reader's own
// invariant does not hold (a silent wrong result is a finding too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/archive_packer.h"

namespace fuzz {

using Bytes = std::vector<uint8_t>;

// Call first for every input: sets the run up once, then puts every engine
// word back to its start values, the kit headless and the current folder
// back to the private folder.
void begin_input();

// One input's run: begins the input and, when it ends, returns to the folder
// the run started in (libFuzzer reads corpus and writes findings by the
// paths it was given, relative ones included).
class InputScope {
 public:
  InputScope() { begin_input(); }
  ~InputScope();
  InputScope(const InputScope&) = delete;
  InputScope& operator=(const InputScope&) = delete;
};

// The private folder (also the current folder after begin_input).
const std::string& folder();
// Writes the bytes as folder/name.
void write_file(const std::string& name, const uint8_t* data, size_t size);
void write_file(const std::string& name, const Bytes& bytes);

// Packs folder/file with the engine's own packer; a failure is a finding.
void pack(const std::string& file, authoring::PackKind kind, std::vector<authoring::PackEntry> entries);

// Reports the invariant that failed and aborts, so libFuzzer keeps the input.
[[noreturn]] void invariant_failed(const char* condition, const char* file, int line);

}  // namespace fuzz

#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) fuzz::invariant_failed(#condition, __FILE__, __LINE__);     \
  } while (0)
