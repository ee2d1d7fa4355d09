// The compiled record of a script, built from the compile state, and the
// cache file ("NAME.CMP" next to "NAME.S") it is written to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace compiler {

enum CacheMode : int {
  CACHE_WRITE_STATE = 0,   // write the last compilation when the cache is stale
  CACHE_WHEN_STALE = 1,    // compile and write when the cache is stale
  CACHE_ALWAYS = 2,        // compile and write
};

enum CacheResult : int {
  CACHE_WRITTEN = 0,
  CACHE_UP_TO_DATE = 1,
  CACHE_NOT_FOUND = 2,     // not in the source list, or unreadable
  CACHE_COMPILE_ERRORS = 3,  // compiled with errors: nothing written
  CACHE_WRITE_FAILED = 4,
};

// The record of the compile state: header, code, label offsets, strings and
// label names.
std::vector<uint8_t> build_script_record();

// The cache path of a source path: its last character replaced by "CMP", or
// "STEM.CMP" in the source list's record folder when it names one.
std::string cache_path_for(const std::string& source_path);

// Compiles the named script of the source list to its cache file as the mode
// says. A script whose compilation reported errors writes no record and
// loses the one it had.
CacheResult compile_script_to_cache(const std::string& name, int mode);

}  // namespace compiler
