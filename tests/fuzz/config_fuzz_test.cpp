// Configuration files filled with boundary values (every byte, or every pair
// of bytes, at the edges of its signed and unsigned range), at every size
// code and cut at lengths around the fields: each is read or refused, and a
// new game starts from what was read, without an overflow the sanitizer
// build would catch.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "script/banks.h"
#include "shell/config.h"
#include "shell/new_game.h"
#include "shell/state.h"
#include "support/game_builder.h"

namespace {

class ConfigFuzz : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }

  // Writes the bytes as the configuration file, loads it and, when it is
  // usable, starts a new game from it.
  void load_and_start(const std::vector<char>& bytes) {
    std::ofstream(game_.file("_CONFIG.KRU"), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    reset_engine_state();
    test_support::InFolder inside(game_.path());
    testing::internal::CaptureStderr();  // an unusable size is reported there
    const int result = load_settings();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result == SETTINGS_LOADED || result == SETTINGS_UNUSABLE);
    if (result != SETTINGS_LOADED) return;
    reset_game_variables();
    EXPECT_GE(g_config.text_font_size, 8);
    EXPECT_GE(g_words.ScreenMode, 0);
    EXPECT_LE(g_words.ScreenMode, 3);
  }

  test_support::PrivateTextStore store_;
  test_support::TempFolder game_;
};

TEST_F(ConfigFuzz, BoundaryValuesInEveryFieldAreReadOrRefused) {
  // Little-endian pairs: 0x7FFF, 0x8000, 0xFFFF, 0x0000, 0x0001, 0x7F7F, 0x8080.
  const std::pair<char, char> fillers[] = {{'\xFF', '\x7F'}, {'\x00', '\x80'}, {'\xFF', '\xFF'}, {'\x00', '\x00'},
                                           {'\x01', '\x00'}, {'\x7F', '\x7F'}, {'\x80', '\x80'}};
  // Game width and height of 640 x 480, so the size holds whatever the code.
  const char usable_size[] = {'\x80', '\x02', '\xE0', '\x01'};
  for (const auto& [low, high] : fillers) {
    for (int size_code : {0, 1, 2, 3, 4, 255}) {
      for (size_t length : {size_t(0), size_t(513), size_t(600), size_t(1100), size_t(2047), size_t(2048)}) {
        std::vector<char> bytes(length);
        for (size_t i = 0; i < length; ++i) bytes[i] = i % 2 ? high : low;
        if (length > 516 && size_code == 4) std::copy(usable_size, usable_size + 4, bytes.begin() + 512);
        if (length > 520) bytes[520] = char(size_code);
        SCOPED_TRACE(testing::Message() << "filler " << int(uint8_t(low)) << "," << int(uint8_t(high)) << " code "
                                        << size_code << " length " << length);
        load_and_start(bytes);
      }
    }
  }
}

}  // namespace
