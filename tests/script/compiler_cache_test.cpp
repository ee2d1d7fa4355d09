/*
 * Covers the script compiler's file side: compile_script_to_cache with its modes and result codes,
 * judged against source and cache file times, the rule that a listed "_DEF" source supplies global
 * macros for compile_script, and the rule that a compilation with errors writes no cache. Each
 * test registers sources in g_source_list, pointing at files in a fresh temporary folder, and
 * engine state is reset before and after.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "script/compiler/compile_state.h"
#include "script/compiler/line_compiler.h"
#include "script/compiler/script_cache.h"
#include "shell/state.h"

namespace {

namespace fs = std::filesystem;
using namespace compiler;

class ScriptCache : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    // mkdtemp replaces the X's in place, so pattern holds the created folder's path once it
    // succeeds.
    char pattern[] = "/tmp/emaki-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    fs::remove_all(folder);
    reset_engine_state();
  }
  std::string add_source(const std::string& name, const std::string& text) {
    std::string path = (folder / (name + ".S")).string();
    // Written in binary mode so the "\r\n" line ends reach the compiler unchanged.
    std::ofstream(path, std::ios::binary) << text;
    // Names and paths are pushed together, so the same index finds a source's path.
    g_source_list.names.push_back(name);
    g_source_list.paths.push_back(path);
    return path;
  }
  fs::path folder;
};

TEST_F(ScriptCache, ModesAndStaleness) {
  std::string source = add_source("MAIN", "hello\r\n");
  // Clearly older than any record written now (file times are coarse).
  fs::last_write_time(source, fs::file_time_type::clock::now() - std::chrono::seconds(10));
  std::string cache = cache_path_for(source);
  // The cache lies beside its source with the extension .CMP in place of .S.
  EXPECT_EQ(cache, (folder / "MAIN.CMP").string());

  // Mode 0 writes only the compilation of this very script.
  EXPECT_EQ(compile_script_to_cache("main", CACHE_WRITE_STATE), CACHE_NOT_FOUND);
  EXPECT_FALSE(fs::exists(cache));
  // The first stale check writes because no cache exists yet; the second finds the cache newer
  // than the source.
  EXPECT_EQ(compile_script_to_cache("main", CACHE_WHEN_STALE), CACHE_WRITTEN);
  EXPECT_TRUE(fs::exists(cache));
  EXPECT_EQ(compile_script_to_cache("main", CACHE_WHEN_STALE), CACHE_UP_TO_DATE);
  EXPECT_EQ(compile_script_to_cache("main", CACHE_WRITE_STATE), CACHE_UP_TO_DATE);
  EXPECT_EQ(compile_script_to_cache("main", CACHE_ALWAYS), CACHE_WRITTEN);

  // A source newer than its record is compiled again.
  fs::last_write_time(source, fs::last_write_time(cache) + std::chrono::seconds(1));
  EXPECT_EQ(compile_script_to_cache("main", CACHE_WHEN_STALE), CACHE_WRITTEN);

  // A name not in the source list gives CACHE_NOT_FOUND, and compile_script reports it by
  // returning 1.
  EXPECT_EQ(compile_script_to_cache("other", CACHE_ALWAYS), CACHE_NOT_FOUND);
  EXPECT_EQ(compile_script("OTHER"), 1);
}

TEST_F(ScriptCache, GlobalMacrosComeFromDefWhenListed) {
  add_source("MAIN", "@SE #BOOM\r\n");
  EXPECT_EQ(compile_script("MAIN"), 0);  // no "_DEF": compiled without global macros
  EXPECT_EQ(g_compile.strings.at(0), "#BOOM");

  reset_engine_state();
  add_source("_DEF", "global macros\r\n#BOOM\tbang\r\n");
  add_source("MAIN", "@SE #BOOM\r\n");
  EXPECT_EQ(compile_script("main"), 0);
  // The "_DEF" line maps #BOOM to "bang", which is stored upper-cased; a lower-case script name is
  // still matched and stored as "MAIN".
  EXPECT_EQ(g_compile.strings.at(0), "BANG");
  EXPECT_EQ(g_compile.script_name, "MAIN");
}

TEST_F(ScriptCache, RecordsWithErrorsAreNotWritten) {
  std::string source = add_source("BAD", "}\r\n");
  // "}" alone yields exactly one compile error, which is enough to keep the cache file from being
  // written.
  EXPECT_EQ(compile_script_to_cache("BAD", CACHE_ALWAYS), CACHE_COMPILE_ERRORS);
  EXPECT_FALSE(fs::exists(cache_path_for(source)));
  EXPECT_EQ(g_compile.errors.size(), 1u);
}

}  // namespace
