// The system data file: defaults when missing, a damaged file cleared and kept
// aside, and writes that merge with what another run stored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "screens/save_fixture.h"
#include "screens/system_data.h"
#include "formats/params.h"

namespace {

using save_test::SaveFixture;
using Bytes = std::vector<uint8_t>;

// path() is slot 0's file, which write_save(0) writes and load_system_data reads as system data.
class SystemDataTest : public SaveFixture {
 protected:
  void SetUp() override { begin({"Hello."}); }
  std::string path() const { return slot_path(0); }
  void write_file(const Bytes& bytes) {
    std::ofstream(path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // A start-up read of whatever the file holds now.
  void read_at_start() {
    // The read flags and banks E and G are cleared first, so afterwards they hold only what the
    // file gave; bank B is left as it was.
    g_flags = PersistentFlags{};
    g_banks.E = {};
    g_banks.G = {};
    load_system_data();
  }
};

// Pins the value crc32_update gives for "abc" from a start of 0, so a change in the checksum's
// convention shows up here.
TEST_F(SystemDataTest, TheChecksumIsTheUninvertedCrc) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(crc32_update(abc, 3, 0), 0xCA6598D0u);
}

// With no file, settings 69, 58, 67 and 48 take the configured defaults, 90 reads 0 and the read
// flags are cleared, while bank B keeps its bytes.
TEST_F(SystemDataTest, AMissingFileGivesTheSettingDefaults) {
  g_config.default_auto_speed = 127;  // as the configuration table puts them for a 0
  g_config.default_typing_speed = 100;
  g_config.default_window_alpha = 200;
  g_config.default_tint_red = 9;
  g_flags.ReadTextBits[5] = 1;
  g_banks.B[25000] = 42;
  read_at_start();
  EXPECT_EQ(SettingsBlock()[69], 127);
  EXPECT_EQ(SettingsBlock()[58], 100);
  EXPECT_EQ(SettingsBlock()[67], 200);
  EXPECT_EQ(SettingsBlock()[48], 9);
  EXPECT_EQ(SettingsBlock()[90], 0);
  EXPECT_EQ(g_flags.ReadTextBits[5], 0);
  EXPECT_EQ(g_banks.B[25000], 42);  // the global bytes stay
}

// The second write merges with the file. Flag bits are ORed (0x02 with the stored 0x01 gives
// 0x03), and bits the second run never set stay. The settings block takes the latest value, 12
// rather than 77.
TEST_F(SystemDataTest, WritesRoundTripAndMergeWithAnotherRun) {
  g_flags.ReadTextBits[10] = 0x01;
  g_flags.CgSeenBits[3] = 0x80;
  g_flags.spare[511] = 0x04;
  g_banks.E[124] = 0x10;
  SettingsBlock()[90] = 77;
  g_banks.B[29999] = 5;
  ASSERT_TRUE(write_save(0));
  // Another run stores other bits and its own settings meanwhile.
  g_flags = PersistentFlags{};
  g_banks.E = {};
  g_flags.ReadTextBits[10] = 0x02;
  SettingsBlock()[90] = 12;
  ASSERT_TRUE(write_save(0));
  read_at_start();
  EXPECT_EQ(g_flags.ReadTextBits[10], 0x03);
  EXPECT_EQ(g_flags.CgSeenBits[3], 0x80);
  EXPECT_EQ(g_flags.spare[511], 0x04);
  EXPECT_EQ(g_banks.E[124], 0x10);
  EXPECT_EQ(SettingsBlock()[90], 12);
  EXPECT_EQ(g_banks.B[29999], 5);
  EXPECT_EQ(test_support::read_bytes(path()).size(), SYSTEM_DATA_SIZE);
}

// A file with a wrong checksum, or one byte short, clears the flags, the settings and bank B too
// when read. The next write copies the damaged bytes to ".bad" and writes without merging, so only
// the newly set bit comes back.
TEST_F(SystemDataTest, ADamagedFileIsClearedAndKeptAsideNeverMerged) {
  g_flags.ReadTextBits[0] = 0xFF;
  SettingsBlock()[90] = 50;
  g_banks.B[20000] = 9;
  ASSERT_TRUE(write_save(0));
  const Bytes good = test_support::read_bytes(path());
  Bytes flipped = good;
  flipped[SYSTEM_DATA_CHECKSUM_AT] ^= 1;
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"flipped checksum", flipped},
      {"short", Bytes(good.begin(), good.end() - 1)},
  };
  for (const auto& [name, bytes] : cases) {
    write_file(bytes);
    // Removes the previous case's copy, so the comparison below sees this case's bytes.
    unlink((path() + ".bad").c_str());
    g_flags.ReadTextBits[1] = 0x01;
    SettingsBlock()[90] = 3;
    g_banks.B[20000] = 9;
    read_at_start();
    EXPECT_EQ(g_flags.ReadTextBits[0], 0) << name;
    EXPECT_EQ(g_flags.ReadTextBits[1], 0) << name;
    EXPECT_EQ(SettingsBlock()[90], 0) << name;
    EXPECT_EQ(g_banks.B[20000], 0) << name;
    g_flags.ReadTextBits[2] = 0x08;
    ASSERT_TRUE(write_save(0)) << name;
    EXPECT_EQ(test_support::read_bytes(path() + ".bad"), bytes) << name;
    read_at_start();
    EXPECT_EQ(g_flags.ReadTextBits[0], 0) << name << ": nothing of the damaged file comes back";
    EXPECT_EQ(g_flags.ReadTextBits[2], 0x08) << name;
  }
}

// A longer file is read; it is written back at its own size, with the file
// as it was kept aside once.
TEST_F(SystemDataTest, ALongerFileIsReadWrittenAtItsSizeAndKeptAsideOnce) {
  g_flags.ReadTextBits[0] = 0x01;
  SettingsBlock()[90] = 50;
  ASSERT_TRUE(write_save(0));
  Bytes longer = test_support::read_bytes(path());
  longer.resize(longer.size() + 100000, 'x');
  write_file(longer);
  read_at_start();
  EXPECT_EQ(g_flags.ReadTextBits[0], 0x01);
  EXPECT_EQ(SettingsBlock()[90], 50);
  g_flags.ReadTextBits[1] = 0x01;
  ASSERT_TRUE(write_save(0));
  EXPECT_EQ(test_support::read_bytes(path() + ".bad"), longer);
  unlink((path() + ".bad").c_str());
  g_flags.ReadTextBits[1] = 0x02;
  ASSERT_TRUE(write_save(0));
  EXPECT_FALSE(std::ifstream(path() + ".bad").good()) << "kept aside once";
  EXPECT_EQ(test_support::read_bytes(path()).size(), SYSTEM_DATA_SIZE);
  read_at_start();
  EXPECT_EQ(g_flags.ReadTextBits[0], 0x01);
  EXPECT_EQ(g_flags.ReadTextBits[1], 0x03);
}

// load_save(0) returns false here, yet its first call brings back the stored 50. The second call
// leaves the value 1 alone.
TEST_F(SystemDataTest, TheFileIsReadOnceAtStart) {
  SettingsBlock()[90] = 50;
  ASSERT_TRUE(write_save(0));
  SettingsBlock()[90] = 1;
  EXPECT_FALSE(load_save(0));  // no slot is loaded
  EXPECT_EQ(SettingsBlock()[90], 50);
  SettingsBlock()[90] = 1;
  EXPECT_FALSE(load_save(0));
  EXPECT_EQ(SettingsBlock()[90], 1);
}

}  // namespace
