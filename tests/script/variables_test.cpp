#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/banks.h"
#include "script/error_sink.h"
#include "script/slot.h"
#include "script/variables.h"
#include "shell/state.h"

namespace {

class Variables : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_state();
    set_error_capture([this](int, const std::string& m) { errors.push_back(m); });
  }
  void TearDown() override {
    set_error_capture(nullptr);
    reset_engine_state();
  }
  std::vector<std::string> errors;
};

// Each boundary id reaches the bank element it names.
TEST_F(Variables, IdBoundaries) {
  struct Case {
    int id;
    int32_t written;
    int32_t read_back;
  };
  const Case cases[] = {
      {9999, 7, 7},       // V9999
      {10000, 300, 44},   // B0 keeps the low 8 bits
      {39999, 255, 255},  // B29999
      {40000, 5, 1},      // F0: a flag
      {50000, 9, 1},      // E0
      {55099, -5, -5},    // G99
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    EXPECT_TRUE(set_variable(c.id, c.written));
    EXPECT_EQ(get_variable(c.id), c.read_back);
  }
  EXPECT_EQ(g_banks.V[9999], 7);
  EXPECT_EQ(g_banks.B[0], 44);
  EXPECT_EQ(g_banks.B[29999], 255);
  EXPECT_EQ(g_banks.F[0], 1);
  EXPECT_EQ(g_banks.E[0], 1);
  EXPECT_EQ(g_banks.G[99], -5);
  EXPECT_TRUE(errors.empty());

  // Constants and random numbers above the banks.
  EXPECT_EQ(get_variable(55100), 0);
  EXPECT_EQ(get_variable(55199), 99);
  EXPECT_EQ(get_variable(65099), 9999);
  EXPECT_EQ(get_variable_or_random(55100), 0);
  for (int i = 0; i < 50; ++i) {
    int32_t r = get_variable_or_random(55110);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 10);
  }
  EXPECT_TRUE(errors.empty());

  // Past every range: reported, reads 0, writes nothing.
  EXPECT_EQ(get_variable(65100), 0);
  EXPECT_EQ(get_variable_or_random(57000), 0);
  EXPECT_FALSE(set_variable(55100, 1));
  EXPECT_FALSE(set_variable(-1, 1));
  EXPECT_EQ(get_variable(-1), 0);
  EXPECT_EQ(errors.size(), 5u);
}

TEST_F(Variables, WidthsAndFlags) {
  set_variable(5, 70000);
  EXPECT_EQ(get_variable(5), 4464);
  set_variable(varid::L + 3, -70000);
  EXPECT_EQ(get_variable(varid::L + 3), -4464);
  set_variable(varid::D + 1, -123456789);
  EXPECT_EQ(get_variable(varid::D + 1), -123456789);
  set_variable(varid::S + 999, 42);
  EXPECT_EQ(GameState()[999], 42);

  set_variable(varid::E + 12, 1);
  set_variable(varid::E + 12, 0);  // E flags are never cleared by scripts
  EXPECT_EQ(get_variable(varid::E + 12), 1);
  EXPECT_TRUE(test_global_flag(12));
  set_variable(varid::F + 9999, 1);
  EXPECT_EQ(get_variable(varid::F + 9999), 1);
  set_variable(varid::F + 9999, 0);
  EXPECT_EQ(get_variable(varid::F + 9999), 0);
  EXPECT_EQ(g_banks.F[1249], 0);

  // Flag numbers from outside are checked, never used past their arrays.
  set_global_flag(1000);
  set_seen_flag(16384);
  set_read_line_flag(-1);
  EXPECT_FALSE(test_global_flag(-3));
  EXPECT_FALSE(test_seen_flag(20000));
  EXPECT_EQ(errors.size(), 5u);
  set_seen_flag(16383);
  EXPECT_TRUE(test_seen_flag(16383));
  EXPECT_EQ(g_flags.CgSeenBits[2047], 0x80);
}

TEST_F(Variables, ReadLinesAndTheirColour) {
  GameState()[30] = 0x111111;
  GameState()[31] = 0x222222;
  SettingsBlock()[54] = 1;
  g_script.LineBase = 100;
  g_script.slots[0].current_line = 5;

  EXPECT_EQ(check_line_read(0), 0x111111);
  EXPECT_EQ(GameState()[809], 0);
  EXPECT_TRUE(test_read_line_flag(105));
  EXPECT_EQ(check_line_read(0), 0x222222);
  EXPECT_EQ(GameState()[809], 1);

  // Without the read colour setting the colour stays that of unread text.
  SettingsBlock()[54] = 0;
  EXPECT_EQ(check_line_read(0), 0x111111);

  // Lines of an untracked script count as read and are never marked.
  g_script.LineBase = -1;
  g_script.slots[0].current_line = 7;
  EXPECT_EQ(check_line_read(0), 0x111111);
  EXPECT_EQ(GameState()[809], 1);
  EXPECT_FALSE(test_read_line_flag(6));

  // A line base from the archive that puts the line past the read-text flags
  // (even past the largest int) leaves the line untracked, and is reported.
  for (const int32_t base : {524287 - 6, INT32_MAX}) {
    SCOPED_TRACE(base);
    g_script.LineBase = base;
    errors.clear();
    EXPECT_EQ(check_line_read(0), 0x111111);
    EXPECT_EQ(GameState()[809], 1);
    EXPECT_EQ(errors.size(), 1u);
  }
}

TEST_F(Variables, SkippingFollowsReadText) {
  g_script.LineBase = 0;
  g_words.SkipArmed = 1;
  g_words.SkipFlag = 1;
  SettingsBlock()[65] = 1;  // skip read text only
  g_script.slots[0].current_line = 1;
  check_line_read(0);  // unread: skipping stops
  EXPECT_EQ(g_words.SkipFlag, 0);
  check_line_read(0);  // now read: skipping resumes as armed
  EXPECT_EQ(g_words.SkipFlag, 1);

  SettingsBlock()[65] = 2;  // skip everything
  g_script.slots[0].current_line = 2;
  check_line_read(0);
  EXPECT_EQ(g_words.SkipFlag, 1);
}

}  // namespace
