#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text_store.h"
#include "support/game_builder.h"
#include "support/scoped_env.h"

namespace {

const std::string kKey = "Software\\Tessavorne";
const std::string kSection = "KARU";

class TextStore : public ::testing::Test {
 protected:
  void SetUp() override { platform::reset_text_store(); }
  void TearDown() override { platform::reset_text_store(); }

  // Forgets what is cached so the next read comes from the file.
  static void reload() { platform::reset_text_store(); }
  std::string store_file() const { return config.file("emaki/registry.ini"); }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test_support::TempFolder config;
  test_support::ScopedEnv config_home{"XDG_CONFIG_HOME", config.path()};
};

std::string every_byte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST_F(TextStore, ValuesRoundTripByteForByte) {
  const std::string values[] = {
      "",
      "plain",
      "a=b==c",
      "line one\nline two\r\n",
      "C:\\Games\\Karu\\",
      "\x83\x5C\x83\x5B\x83\x75",  // Shift-JIS with trail bytes '\' and '['
      "[not a header]",
      "# not a comment",
      every_byte(),
  };
  int index = 0;
  for (const std::string& value : values) {
    std::string name = "NAME" + std::to_string(index++);
    ASSERT_TRUE(platform::write_store_string(kKey, kSection, name, value));
  }
  // Names, sections and keys are byte strings too.
  ASSERT_TRUE(platform::write_store_string("Key]\n[x", "Sec=\\", "N=\x83\x5C", "odd"));
  reload();
  index = 0;
  for (const std::string& value : values) {
    std::string name = "NAME" + std::to_string(index++);
    EXPECT_EQ(platform::read_store_string(kKey, kSection, name, "missing"), value) << name;
  }
  EXPECT_EQ(platform::read_store_string("Key]\n[x", "Sec=\\", "N=\x83\x5C", ""), "odd");
  EXPECT_EQ(platform::read_store_string(kKey, "OTHER", "NAME1", "missing"), "missing");
}

TEST_F(TextStore, IntegersReadAsTheDefaultUnlessNumeric) {
  struct Case {
    std::string stored;
    int expected;
  };
  const Case cases[] = {
      {"42", 42}, {" -7 ", -7}, {"+3", 3}, {"2147483647", 2147483647}, {"abc", 99}, {"12x", 99},
      {"", 99},   {"2147483648", 99},      {"0x10", 99},
  };
  for (const Case& c : cases) {
    platform::write_store_string(kKey, kSection, "VALUE", c.stored);
    EXPECT_EQ(platform::read_store_integer(kKey, kSection, "VALUE", 99), c.expected) << c.stored;
  }
  EXPECT_EQ(platform::read_store_integer(kKey, kSection, "MISSING", -5), -5);
  platform::write_store_integer(kKey, kSection, "CFG_SCR", 1);
  reload();
  EXPECT_EQ(platform::read_store_integer(kKey, kSection, "CFG_SCR", 0), 1);
}

TEST_F(TextStore, DamagedLinesAreIgnored) {
  platform::write_store_string(kKey, kSection, "KEEP", "kept");
  reload();
  {
    std::ofstream file(store_file(), std::ios::app | std::ios::binary);
    file << "garbage without equals\n"
         << "BAD=\\q\n"
         << "[broken header\n"
         << "LOST=under a broken header\n"
         << "[x][y]\n"
         << "CUT=\\x4\n"
         << std::string("\0\xFF\x01=\n", 5) << "[x][y]" << "\n"
         << "GOOD=\\x41b\r\n";
  }
  EXPECT_EQ(platform::read_store_string(kKey, kSection, "KEEP", ""), "kept");
  EXPECT_EQ(platform::read_store_string("x", "y", "GOOD", ""), "Ab");
  EXPECT_EQ(platform::read_store_string("x", "y", "CUT", "none"), "none");
  EXPECT_EQ(platform::read_store_string(kKey, kSection, "BAD", "none"), "none");
  const std::string damaged = read_file(store_file());
  // Writing again keeps what was readable, and the damaged file aside.
  ASSERT_TRUE(platform::write_store_string("x", "y", "NEW", "1"));
  EXPECT_EQ(read_file(store_file() + ".bad"), damaged);
  reload();
  EXPECT_EQ(platform::read_store_string(kKey, kSection, "KEEP", ""), "kept");
  EXPECT_EQ(platform::read_store_string("x", "y", "GOOD", ""), "Ab");
  ASSERT_TRUE(platform::write_store_string("x", "y", "NEW", "2"));
  EXPECT_EQ(read_file(store_file() + ".bad"), damaged);  // a sound file is not kept aside
}

// Copies of the engine share the file: each write keeps what the others
// wrote since it read the file, even when they write at the same moment.
TEST_F(TextStore, WritesOfSeveralCopiesKeepEachOthersValues) {
  ASSERT_TRUE(platform::write_store_string(kKey, kSection, "MINE", "1"));
  constexpr int kCopies = 4;
  constexpr int kWrites = 25;
  std::vector<pid_t> copies;
  for (int copy = 0; copy < kCopies; ++copy) {
    const pid_t child = fork();
    if (child == 0) {
      platform::reset_text_store();
      const std::string name = "COPY" + std::to_string(copy);
      bool written = false;
      for (int i = 0; i < kWrites; ++i) written = platform::write_store_integer(kKey, kSection, name, i);
      // A write that waited too long for the others fails; the last one is
      // tried again until it is in.
      for (int again = 0; !written && again < 100; ++again)
        written = platform::write_store_integer(kKey, kSection, name, kWrites - 1);
      _exit(written ? 0 : 1);
    }
    copies.push_back(child);
  }
  for (const pid_t child : copies) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // This copy's view is from before the others wrote; its next write keeps
  // their values.
  ASSERT_TRUE(platform::write_store_string(kKey, kSection, "MINE", "2"));
  reload();
  EXPECT_EQ(platform::read_store_string(kKey, kSection, "MINE", ""), "2");
  for (int copy = 0; copy < kCopies; ++copy) {
    EXPECT_EQ(platform::read_store_integer(kKey, kSection, "COPY" + std::to_string(copy), -1), kWrites - 1) << copy;
  }
}

TEST_F(TextStore, OnlyARegularFileOfSensibleSizeIsRead) {
  mkdir(config.file("emaki").c_str(), 0700);
  ASSERT_EQ(mkfifo(store_file().c_str(), 0600), 0);  // would never end a read
  EXPECT_EQ(platform::read_store_string(kKey, kSection, "X", "none"), "none");
  ASSERT_TRUE(platform::write_store_string(kKey, kSection, "X", "y"));
  reload();
  EXPECT_EQ(platform::read_store_string(kKey, kSection, "X", ""), "y");

  const std::string huge = "[a][b]\nX=" + std::string(2 << 20, 'z') + "\n";
  std::ofstream(store_file(), std::ios::binary) << huge;
  reload();
  EXPECT_EQ(platform::read_store_string("a", "b", "X", "none"), "none");
  ASSERT_TRUE(platform::write_store_string(kKey, kSection, "X", "y"));
  EXPECT_EQ(read_file(store_file() + ".bad"), huge);
}

TEST_F(TextStore, AWriteThatFailsIsReportedAndHoldsForTheRun) {
  // A regular file where the settings folder should be: nothing can be
  // written under it.
  std::ofstream(config.file("not-a-folder")) << "x";
  test_support::ScopedEnv blocked("XDG_CONFIG_HOME", config.file("not-a-folder"));
  reload();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::write_store_integer(kKey, kSection, "CFG_SCR", 2));
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("could not write the setting CFG_SCR"), std::string::npos) << printed;
  EXPECT_EQ(platform::read_store_integer(kKey, kSection, "CFG_SCR", 0), 2);
}

// Another copy holding the lock (stopped mid-write, say) makes a write fail
// after a short wait rather than freeze the game; so does a lock file that
// cannot be opened. The value holds for the run and goes into the file with
// the next write that succeeds; each setting is reported once.
TEST_F(TextStore, ALockThatCannotBeHadIsAFailedWriteReportedOncePerSetting) {
  ASSERT_TRUE(platform::write_store_string(kKey, kSection, "X", "0"));
  const std::string lock_file = store_file() + ".lock";
  const int held = open(lock_file.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  testing::internal::CaptureStderr();
  for (const int mode : {2, 3}) EXPECT_FALSE(platform::write_store_integer(kKey, kSection, "CFG_SCR", mode));
  EXPECT_FALSE(platform::write_store_integer(kKey, kSection, "FONT_ADJ", 1));
  close(held);  // the lock is free again, but its file is now a folder
  ASSERT_EQ(unlink(lock_file.c_str()), 0);
  ASSERT_EQ(mkdir(lock_file.c_str(), 0700), 0);
  EXPECT_FALSE(platform::write_store_integer(kKey, kSection, "CFG_SCR", 1));
  EXPECT_FALSE(platform::write_store_integer(kKey, kSection, "CFG_WIN", 1));
  const std::string printed = testing::internal::GetCapturedStderr();
  const auto count = [&](const std::string& part) {
    size_t n = 0;
    for (size_t at = printed.find(part); at != std::string::npos; at = printed.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("could not write the setting CFG_SCR"), 1u) << printed;
  EXPECT_EQ(count("could not write the setting FONT_ADJ"), 1u) << printed;
  EXPECT_EQ(count("could not write the setting CFG_WIN to " + store_file() + " (its lock file " + lock_file +
                  " cannot be opened)"),
            1u)
      << printed;
  EXPECT_EQ(count("(it is locked)"), 2u) << "CFG_SCR and FONT_ADJ, while the lock was held\n" << printed;
  EXPECT_EQ(platform::read_store_integer(kKey, kSection, "CFG_SCR", 0), 1);
  EXPECT_EQ(read_file(store_file()).find("CFG_SCR"), std::string::npos);

  ASSERT_EQ(rmdir(lock_file.c_str()), 0);
  ASSERT_TRUE(platform::write_store_string(kKey, kSection, "X", "1"));
  // Once the held values went in, a new failure is told again.
  ASSERT_EQ(unlink(lock_file.c_str()), 0);
  ASSERT_EQ(mkdir(lock_file.c_str(), 0700), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(platform::write_store_integer(kKey, kSection, "CFG_SCR", 2));
  const std::string again = testing::internal::GetCapturedStderr();
  EXPECT_NE(again.find("could not write the setting CFG_SCR"), std::string::npos) << again;
  ASSERT_EQ(rmdir(lock_file.c_str()), 0);
  reload();
  EXPECT_EQ(platform::read_store_integer(kKey, kSection, "CFG_SCR", 0), 1);
  EXPECT_EQ(platform::read_store_integer(kKey, kSection, "FONT_ADJ", 0), 1);
}

// Once a write has waited for the lock in vain, later writes only try it,
// until one gets it; the next failure after that waits again.
TEST_F(TextStore, AfterAFailedWaitWritesTryTheLockWithoutWaitingUntilOneGetsIt) {
  ASSERT_TRUE(platform::write_store_string(kKey, kSection, "X", "0"));
  const std::string lock_file = store_file() + ".lock";
  const auto hold_lock = [&] {
    const int held = open(lock_file.c_str(), O_RDWR);
    EXPECT_EQ(flock(held, LOCK_EX), 0);
    return held;
  };
  const auto ms_to_write = [](const std::string& name, int value, bool written) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::write_store_integer(kKey, kSection, name, value), written) << name;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  constexpr long kWaitMs = 500;
  testing::internal::CaptureStderr();
  int held = hold_lock();
  EXPECT_GE(ms_to_write("A", 1, false), kWaitMs - 10);
  long later_ms = 0;
  for (int write = 0; write < 20; ++write) later_ms += ms_to_write("B", write, false);
  EXPECT_LT(later_ms, kWaitMs) << "twenty writes took less than one wait";
  close(held);
  EXPECT_TRUE(platform::write_store_integer(kKey, kSection, "C", 1));
  held = hold_lock();
  EXPECT_GE(ms_to_write("D", 1, false), kWaitMs - 10);
  close(held);
  testing::internal::GetCapturedStderr();
  reload();
  EXPECT_EQ(platform::read_store_integer(kKey, kSection, "A", 0), 1);
  EXPECT_EQ(platform::read_store_integer(kKey, kSection, "B", 0), 19);
}

TEST_F(TextStore, FallsBackToHomeConfig) {
  test_support::ScopedEnv relative_config("XDG_CONFIG_HOME", "relative/ignored");
  test_support::ScopedEnv home("HOME", config.path());
  platform::reset_text_store();
  EXPECT_TRUE(platform::write_store_string(kKey, kSection, "X", "y"));
  EXPECT_TRUE(std::ifstream(config.file(".config/emaki/registry.ini")).good());
}

}  // namespace
