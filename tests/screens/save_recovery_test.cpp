// The start-up's tidying of a save folder that a run left in the middle of a
// save: the newest quick save comes back from its ".new" name, temporary
// files go, a parked save gets a slot, and nothing else is touched. Special
// files under the save names are never opened as saves.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <regex>

#include "platform/game_files.h"
#include "screens/save_fixture.h"
#include "screens/save_recovery.h"
#include "screens/save_screen.h"
#include "screens/save_slot_files.h"
#include "screens/system_data.h"
#include "script/slot.h"

namespace {

namespace fs = std::filesystem;
using save_test::SaveFixture;

const script_test::Source kMain = {"Hello.", "Bye."};

class SaveRecoveryTest : public SaveFixture {
 protected:
  void SetUp() override {
    begin(kMain);
    g_config.quick_save_page = 1;  // slots 1 to 10
    g_config.auto_save_page = 2;   // slots 11 to 20
  }

  std::string in_folder(const std::string& name) const { return g_strings.SaveFolder + "/" + name; }
  void put(const std::string& name, size_t size) { std::ofstream(in_folder(name)) << std::string(size, 'x'); }
  bool has(const std::string& name) const { return fs::exists(in_folder(name)); }
  size_t size_of(const std::string& name) const { return fs::file_size(in_folder(name)); }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(g_strings.SaveFolder)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(SaveRecoveryTest, ANewSaveFinishesItsRotationAndTemporaryFilesGo) {
  put("save01.sav.new", slot_size());  // cut off after the older saves moved down
  put("save11.sav", 7);
  put("save11.sav.new", slot_size());  // cut off before anything moved: the rotation runs now
  put("save03.sav.new", slot_size() - 1);
  put("save05.sav", 8);
  put("save05.sav.new", slot_size());  // no rotating slot, and taken: kept
  put("save00.sav.tmpAbC123", 5);
  put("save04.sav.tmpXYZ789", 5);
  put("save04.sav.new.tmpQWE456", 5);
  // Not the engine's temporary names: kept.
  for (const char* name : {"save00.sav.bad", "save04.sav.tmp", "save4.sav.new", "notes.txt", "save04.sav.tmpABCDEFG"})
    put(name, 3);

  testing::internal::CaptureStderr();
  recover_interrupted_saves();
  const std::string told = testing::internal::GetCapturedStderr();

  EXPECT_EQ(names(), (std::vector<std::string>{"notes.txt", "save00.sav.bad", "save01.sav", "save04.sav.tmp",
                                                "save04.sav.tmpABCDEFG", "save05.sav", "save05.sav.new", "save11.sav",
                                                "save12.sav", "save4.sav.new"}));
  EXPECT_EQ(size_of("save01.sav"), slot_size());
  EXPECT_EQ(size_of("save11.sav"), slot_size());
  EXPECT_EQ(size_of("save12.sav"), 7u) << "the older save moved down";
  EXPECT_EQ(size_of("save05.sav"), 8u);
  EXPECT_NE(told.find("save05.sav.new stays"), std::string::npos) << told;
}

// A rename done by link and unlink, cut off between the two, leaves the new
// save under both names: it is in its slot already and nothing rotates.
TEST_F(SaveRecoveryTest, ANewSaveAlreadyInItsSlotRotatesNothing) {
  put("save01.sav", slot_size());
  put("save02.sav", 7);
  ASSERT_EQ(link(in_folder("save01.sav").c_str(), in_folder("save01.sav.new").c_str()), 0);
  recover_interrupted_saves();
  EXPECT_EQ(names(), (std::vector<std::string>{"save01.sav", "save02.sav"}));
  EXPECT_EQ(size_of("save02.sav"), 7u);
}

TEST_F(SaveRecoveryTest, AParkedSaveMovesIntoTheFirstEmptySlotPastTheQuickAndAutoPages) {
  put("save21.sav", slot_size());
  put(SWAP_FILE_NAME, slot_size());
  testing::internal::CaptureStderr();
  recover_interrupted_saves();
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(has(SWAP_FILE_NAME));
  EXPECT_EQ(size_of("save22.sav"), slot_size());
  EXPECT_NE(told.find("slot 22"), std::string::npos) << told;

  // With no empty slot it stays where it is.
  for (int slot = 21; slot <= SAVE_SLOT_COUNT; ++slot) put(fs::path(slot_path(slot)).filename(), 1);
  put(SWAP_FILE_NAME, slot_size());
  recover_interrupted_saves();
  EXPECT_TRUE(has(SWAP_FILE_NAME));
  EXPECT_FALSE(has("save01.sav"));
}

// Runs killed at random moments of repeated quick saves: after the next
// start's tidying every file is a whole slot file under its own name.
TEST_F(SaveRecoveryTest, KilledQuickSavesLeaveOnlyWholeSlotsAfterTheNextStart) {
  std::mt19937 random(4321);
  const std::regex slot_name("save(0[1-9]|10)\\.sav|save00\\.sav");
  for (int round = 0; round < 60; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) (void)quick_save();
    }
    usleep(1000 + random() % 20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    recover_interrupted_saves();
    for (const std::string& name : names()) {
      ASSERT_TRUE(std::regex_match(name, slot_name)) << "round " << round << ": " << name;
      if (name != "save00.sav") {
        EXPECT_EQ(size_of(name), slot_size()) << "round " << round << ": " << name;
      }
    }
  }
}

TEST_F(SaveRecoveryTest, AParkedFileThatIsNoSaveIsSetAside) {
  put("save21.sav", slot_size());
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> makers = {
      {"a short file", [this](const std::string&) { put(SWAP_FILE_NAME, slot_size() - 1); }},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }},
      {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
      {"a link to a save", [this](const std::string& path) { fs::create_symlink(in_folder("save21.sav"), path); }},
  };
  for (const auto& [what, make] : makers) {
    fs::remove_all(in_folder(SWAP_FILE_NAME) + ".bad");
    make(in_folder(SWAP_FILE_NAME));
    testing::internal::CaptureStderr();
    recover_interrupted_saves();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(names(), (std::vector<std::string>{"save21.sav", std::string(SWAP_FILE_NAME) + ".bad"})) << what;
    EXPECT_NE(told.find("set aside"), std::string::npos) << what << ": " << told;
  }
}

// The rename of a quick save at which its run is killed, counted down.
int g_renames_before_kill = 0;
bool rename_unless_killed(const std::string& from, const std::string& to) {
  if (--g_renames_before_kill == 0) raise(SIGKILL);
  return platform::rename_no_replace(from, to);
}

// A quick save killed before each rename of its rotation in turn (the first
// one falls after the oldest save was deleted, or after the new save was
// written when a slot was free): after the next start's tidying the newest
// save is in the first slot and the older ones are moved down in order.
TEST_F(SaveRecoveryTest, AQuickSaveKilledAtAnyStepOfItsRotationIsFinishedAtTheNextStart) {
  struct Case {
    const char* name;
    std::vector<int> used;                            // slots holding older saves, marked with their number
    std::vector<std::pair<int, std::string>> after;  // a slot and its mark after the tidying
  };
  const std::vector<Case> cases = {
      {"ten used", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {{1, "new"}, {2, "1"}, {5, "4"}, {10, "9"}}},
      {"gap at 4", {1, 2, 3, 5, 6}, {{1, "new"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "5"}, {6, "6"}, {7, "none"}}},
  };
  auto mark_of = [this](int slot) -> std::string {
    if (!fs::exists(slot_path(slot))) return "none";
    if (fs::file_size(slot_path(slot)) == slot_size()) return "new";
    std::ifstream in(slot_path(slot));
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const Case& c : cases) {
    bool killed = true;
    for (int kill_at = 1; killed; ++kill_at) {
      std::system(("rm -f " + g_strings.SaveFolder + "/save*").c_str());
      for (int slot : c.used) std::ofstream(slot_path(slot)) << slot;
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        g_slot_file_renames.rename_no_replace = rename_unless_killed;
        g_renames_before_kill = kill_at;
        _exit(quick_save() ? 0 : 1);
      }
      int status = 0;
      waitpid(child, &status, 0);
      killed = WIFSIGNALED(status);
      if (!killed) {
        ASSERT_EQ(WEXITSTATUS(status), 0) << c.name;
      }
      recover_interrupted_saves();
      EXPECT_FALSE(fs::exists(new_save_path(1))) << c.name << ", killed at rename " << kill_at;
      for (const auto& [slot, mark] : c.after)
        EXPECT_EQ(mark_of(slot), mark) << c.name << ", killed at rename " << kill_at << ", slot " << slot;
    }
  }
}

// Runs the check in a child process: false when it fails or has not ended
// within two seconds (a read that waits for a writer that never comes).
bool passes_in_time(const std::function<bool()>& check) {
  const pid_t child = fork();
  if (child == 0) _exit(check() ? 0 : 1);
  for (int wait = 0; wait < 200; ++wait) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return false;
}

TEST_F(SaveRecoveryTest, AFifoUnderASaveNameIsNoSave) {
  ASSERT_TRUE(write_save(2));
  ASSERT_EQ(mkfifo(slot_path(1).c_str(), 0600), 0);
  EXPECT_TRUE(passes_in_time([] {
    g_script.slots[0].pc = 3;
    quick_load();  // slot 1 counts as missing
    return !slot_file_exists(1) && read_slot_title(1).empty() && !load_save(1) && load_slot_thumbnail(1) == 0 &&
           g_script.slots[0].pc == 3 && slot_file_exists(2);
  }));

  ASSERT_EQ(unlink(slot_path(0).c_str()), 0);
  ASSERT_EQ(mkfifo(slot_path(0).c_str(), 0600), 0);
  g_config.default_auto_speed = 77;
  EXPECT_TRUE(passes_in_time([] {
    SettingsBlock()[69] = 5;
    load_system_data();  // read as a missing file: the defaults
    return SettingsBlock()[69] == 77 && write_system_data();
  }));
}

}  // namespace
