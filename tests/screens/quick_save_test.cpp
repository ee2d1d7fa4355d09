// Quick and auto saves rotate ten slots from the page's first one, never
// past their page, and no crash mid-write ever leaves a damaged slot or
// system data file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>

#include "present/quick_buttons.h"
#include "screens/save_fixture.h"
#include "screens/system_data.h"
#include "script/slot.h"

namespace {

using save_test::SaveFixture;
using Bytes = std::vector<uint8_t>;

const script_test::Source kMain = {"Hello.", "Bye."};

class QuickSaveTest : public SaveFixture {
 protected:
  void SetUp() override { begin(kMain); }

  // Marks stand in for older saves: the rotation moves files, it never reads them.
  void put_mark(int slot, const std::string& mark) { std::ofstream(slot_path(slot)) << mark; }
  std::string mark_of(int slot) {
    if (access(slot_path(slot).c_str(), F_OK) != 0) return "<none>";
    const Bytes bytes = test_support::read_bytes(slot_path(slot));
    return bytes.size() == slot_size() ? "<save>" : std::string(bytes.begin(), bytes.end());
  }
  bool holds_a_save(int slot) { return test_support::read_bytes(slot_path(slot)).size() == slot_size(); }
};

struct RotationCase {
  const char* name;
  int columns;
  int rows;
  int page;
  std::vector<int> marked;  // slots holding older saves, marked with their number
  int new_save;             // where the new save lands; 0 none
  std::vector<std::pair<int, std::string>> after;  // slot and the mark it holds then
};

TEST_F(QuickSaveTest, RotatesTenSlotsFromThePagesFirstWithinThePage) {
  const std::vector<RotationCase> cases = {
      {"empty page", 2, 5, 2, {}, 11, {{12, "<none>"}}},
      {"three used", 2, 5, 2, {11, 12, 13}, 11, {{12, "11"}, {13, "12"}, {14, "13"}, {15, "<none>"}}},
      {"ten used", 2, 5, 2, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 11, {{12, "11"}, {20, "19"}, {21, "<none>"}}},
      {"gap at F + 3", 2, 5, 2, {11, 12, 13, 15, 16}, 11, {{12, "11"}, {14, "13"}, {15, "15"}, {16, "16"}}},
      // A page of fewer than ten slots rotates within itself: the next
      // pages' saves, and older quick saves past the page, stay as they are.
      {"page of six", 2, 3, 2, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 7,
       {{8, "7"}, {12, "11"}, {13, "13"}, {16, "16"}, {17, "<none>"}}},
      {"page of four with a manual save after it", 2, 2, 2, {5, 6, 7, 8, 13}, 5,
       {{6, "5"}, {8, "7"}, {9, "<none>"}, {13, "13"}}},
      {"page by slot 100", 2, 5, 10, {91, 92, 93, 94, 95, 96, 97, 98, 99, 100}, 91, {{92, "91"}, {100, "99"}}},
      {"page of six by slot 100", 2, 3, 17, {97, 98, 99, 100}, 97, {{98, "97"}, {100, "99"}}},
      {"page past slot 100", 2, 5, 11, {}, 0, {}},
  };
  for (const RotationCase& c : cases) {
    std::system(("rm -f " + g_strings.SaveFolder + "/save*").c_str());
    g_config.slot_columns = c.columns;
    g_config.slot_rows = c.rows;
    g_config.quick_save_page = c.page;
    for (int slot : c.marked) put_mark(slot, std::to_string(slot));
    EXPECT_EQ(quick_save(), c.new_save != 0) << c.name;
    if (c.new_save != 0) {
      EXPECT_TRUE(holds_a_save(c.new_save)) << c.name;
    }
    for (const auto& [slot, mark] : c.after) EXPECT_EQ(mark_of(slot), mark) << c.name << " slot " << slot;
  }
}

TEST_F(QuickSaveTest, TenQuickAndAutoSavesOnPagesOfFourKeepTheManualSaves) {
  g_config.slot_columns = 2;
  g_config.slot_rows = 2;
  g_config.quick_save_page = 2;  // slots 5 to 8
  g_config.auto_save_page = 3;   // slots 9 to 12
  put_mark(13, "manual");
  put_mark(4, "manual");
  for (int n = 0; n < 10; ++n) {
    ASSERT_TRUE(quick_save());
    ASSERT_TRUE(auto_save());
  }
  EXPECT_EQ(mark_of(13), "manual");
  EXPECT_EQ(mark_of(4), "manual");
  for (int slot = 5; slot <= 12; ++slot) EXPECT_EQ(mark_of(slot), "<save>") << slot;
  EXPECT_EQ(mark_of(14), "<none>");
}

TEST_F(QuickSaveTest, NothingMovesWhenTheSaveCannotBeWritten) {
  g_config.quick_save_page = 1;
  for (int slot = 1; slot <= 3; ++slot) put_mark(slot, std::to_string(slot));
  GameState()[1] = 2;
  EXPECT_FALSE(quick_save());
  GameState()[1] = 1;
  // The new save's own file cannot be made: a folder stands in its way.
  ASSERT_EQ(mkdir((slot_path(1) + ".new").c_str(), 0755), 0);
  ASSERT_EQ(std::ofstream(slot_path(1) + ".new/block").good(), true);
  EXPECT_FALSE(quick_save());
  for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(mark_of(slot), std::to_string(slot));
  EXPECT_EQ(mark_of(4), "<none>");
  EXPECT_EQ(g_save_slots.latest_save, 0);
}

TEST_F(QuickSaveTest, AutoSaveNeedsNoLockAndQuickLoadNeedsAPage) {
  g_config.auto_save_page = 3;
  GameState()[0] = 1;
  EXPECT_FALSE(auto_save());
  GameState()[0] = 0;
  EXPECT_TRUE(auto_save());
  EXPECT_TRUE(holds_a_save(21));
  EXPECT_EQ(g_save_slots.latest_save, 0);  // quick and auto saves leave it
  EXPECT_TRUE(write_save(21));
  EXPECT_EQ(g_save_slots.latest_save, 0);
  g_config.quick_save_page = 0;
  g_script.slots[0].pc = 3;
  quick_load();
  EXPECT_EQ(g_script.slots[0].pc, 3);
  g_config.quick_save_page = 3;
  quick_load();
  EXPECT_EQ(g_script.slots[0].pc, 0);
}

TEST_F(QuickSaveTest, AQuickLoadEndsAutoAndTheAutoButtonShowsIt) {
  std::vector<authoring::PackEntry> pictures;
  for (const char* name : {"SYS_QB04A", "SYS_QB04B", "SYS_QB04C"})
    pictures.push_back(save_test::solid_picture(name, 8, 8, 0, 255, 0));
  test_support::pack_archive(folder_, "kr_gra.kru", authoring::PackKind::Graphic, std::move(pictures));
  ASSERT_TRUE(mount_archives());
  load_quick_buttons();
  g_system.mouse_x = 1000;  // off the button, which would show it hovered
  g_config.quick_save_page = 1;
  ASSERT_TRUE(quick_save());
  set_auto_speed(3);
  QuickButton& auto_button = g_quick_buttons.buttons[3];
  ASSERT_EQ(auto_button.state, QUICK_BUTTON_ACTIVE);
  quick_load();
  EXPECT_EQ(g_words.AutoSpeed, 0);
  EXPECT_EQ(auto_button.state, QUICK_BUTTON_NORMAL);
}

// A child rewrites the file over and over with two contents; killed at a
// random moment, it must leave exactly one of them.
template <typename Write, typename Check>
void kill_while_writing(const std::string& path, Write write, Check check) {
  std::mt19937 random(12345);
  for (int round = 0; round < 100; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = 0;; ++n) write(n % 2);
    }
    usleep(1000 + random() % 20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (access(path.c_str(), F_OK) != 0) continue;  // killed before the first rename
    check(test_support::read_bytes(path), round);
  }
}

TEST_F(QuickSaveTest, AKilledWriterNeverLeavesADamagedSlot) {
  g_system.game_width = g_system.game_height = 400;
  g_config.thumb_width = g_config.thumb_height = 300;
  std::array<Bytes, 2> contents;
  for (int n = 0; n < 2; ++n) {
    g_banks.V[0] = static_cast<int16_t>(n);
    ASSERT_TRUE(write_save(1));
    contents[n] = test_support::read_bytes(slot_path(1));
  }
  constexpr size_t kTitleEnd = 64;  // the title line holds the time of writing
  kill_while_writing(
      slot_path(1),
      [](int n) {
        g_banks.V[0] = static_cast<int16_t>(n);
        (void)write_save(1);  // killed while it writes
      },
      [&](const Bytes& file, int round) {
        ASSERT_EQ(file.size(), contents[0].size()) << round;
        const bool first = std::equal(file.begin() + kTitleEnd, file.end(), contents[0].begin() + kTitleEnd);
        const bool second = std::equal(file.begin() + kTitleEnd, file.end(), contents[1].begin() + kTitleEnd);
        EXPECT_TRUE(first || second) << round;
      });
}

TEST_F(QuickSaveTest, AKilledWriterNeverLeavesADamagedSystemDataFile) {
  kill_while_writing(
      slot_path(0), [](int n) { SettingsBlock()[90] = n; (void)write_save(0); },
      [](const Bytes& file, int round) {
        ASSERT_EQ(file.size(), SYSTEM_DATA_SIZE) << round;
        uint32_t stored = 0;
        std::memcpy(&stored, file.data() + SYSTEM_DATA_CHECKSUM_AT, 4);
        EXPECT_EQ(stored, system_data_checksum(file.data())) << round;
      });
}

}  // namespace
