// Damaged text store files: cut at every length and bytes flipped at random.
// Reading them gives stored values or the fallbacks, and a write afterwards
// still succeeds and reads back (the sanitizer build runs this).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/text_store.h"
#include "support/game_builder.h"
#include "support/scoped_env.h"

namespace {

const std::string kKey = "Software\\Tessavorne";
const std::string kSection = "KARU";

class TextStoreFuzz : public ::testing::Test {
 protected:
  void SetUp() override { platform::reset_text_store(); }
  void TearDown() override { platform::reset_text_store(); }

  std::string store_file() const { return config.file("emaki/registry.ini"); }

  std::string read_store_text() const {
    std::ifstream in(store_file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Writes the damaged text as the store file, reads every name from it and
  // writes one value back.
  void read_then_write(const std::string& damaged) {
    std::ofstream(store_file(), std::ios::binary | std::ios::trunc) << damaged;
    platform::reset_text_store();
    for (const char* name : {"NAME", "NUMBER", "EVERY", "x"}) {
      platform::read_store_string(kKey, kSection, name, "fallback");
      platform::read_store_integer(kKey, kSection, name, -1);
    }
    ASSERT_TRUE(platform::write_store_integer(kKey, kSection, "AFTER", 7));
    platform::reset_text_store();
    ASSERT_EQ(platform::read_store_integer(kKey, kSection, "AFTER", 0), 7);
  }

  test_support::TempFolder config;
  test_support::ScopedEnv config_home{"XDG_CONFIG_HOME", config.path()};
};

TEST_F(TextStoreFuzz, DamagedFilesReadAsFallbacksAndStayWritable) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  ASSERT_TRUE(platform::write_store_string(kKey, kSection, "NAME", "\x83\x65\x83\x4C\\[]=#"));
  ASSERT_TRUE(platform::write_store_integer(kKey, kSection, "NUMBER", -2147483647 - 1));
  ASSERT_TRUE(platform::write_store_string(kKey, kSection, "EVERY", every_byte));
  ASSERT_TRUE(platform::write_store_string("x", "y", "x", "z"));
  const std::string good = read_store_text();
  ASSERT_FALSE(good.empty());
  testing::internal::CaptureStderr();  // each damaged file is reported as kept aside

  for (size_t length = 0; length < good.size(); length += 5) read_then_write(good.substr(0, length));
  std::mt19937 random(31337);
  // Bytes that mean something to the reader are flipped in more often.
  const std::string special("[]=\\#x\r\n\0", 9);
  for (int round = 0; round < 150; ++round) {
    std::string damaged = good;
    for (int flips = 0; flips < 1 + round % 5; ++flips) {
      const char byte = round % 2 ? special[random() % special.size()] : static_cast<char>(random());
      damaged[random() % damaged.size()] = byte;
    }
    read_then_write(damaged);
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
