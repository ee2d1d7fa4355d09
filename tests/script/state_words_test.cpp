// The engine, its benchmarks and fuzz targets reach the words of GameState
// and SettingsBlock by the names of script/state_words.h, never by a bare
// number, so that every word has one name that says what it holds. (Tests
// may use numbers where they check the layout itself.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The bank itself and every local reference to it ("auto& s = GameState();").
std::string bank_pattern(const std::string& text) {
  static const std::regex alias(R"(auto&\s+(\w+)\s*=\s*(?:GameState|SettingsBlock)\(\);)");
  std::string names = R"(GameState\(\)|SettingsBlock\(\))";
  for (std::sregex_iterator it(text.begin(), text.end(), alias), end; it != end; ++it) names += "|" + (*it)[1].str();
  return names;
}

// Lines of the file that index a bank with a number, or step into it by one.
std::vector<std::string> numbered_word_uses(const fs::path& path) {
  const std::string text = read_file(path);
  const std::string banks = bank_pattern(text);
  const std::regex numbered("(^|[^\\w.>])(" + banks + R"()(\[\s*\d|\.begin\(\)\s*\+\s*\d))");
  std::vector<std::string> found;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (std::regex_search(line, numbered)) found.push_back(path.filename().string() + ":" + std::to_string(number) + ": " + line);
  }
  return found;
}

TEST(StateWords, EngineSourcesNameEveryWord) {
  std::vector<std::string> found;
  for (const char* folder : {"src", "app", "bench", "fuzz"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(EMAKI_SOURCE_DIR) / folder)) {
      const fs::path& path = entry.path();
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      for (std::string& use : numbered_word_uses(path)) found.push_back(std::move(use));
    }
  }
  EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
