// The window menu's items: deleting an item deletes every item under it.
#include <gtest/gtest.h>

#include "base/state_reset.h"
#include "kit/window_menu.h"

namespace {

// Resets engine state around each test so menu items from one test do not reach the next.
class WindowMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_engine_state(); }
  void TearDown() override { reset_engine_state(); }
};

TEST_F(WindowMenuTest, DeletingAnItemDeletesAllItsChildrenAndTheirs) {
  kit::AddMenuItem_Name(nullptr, "top");
  kit::AddMenuItem_Name("top", "first");
  kit::AddMenuItem_Name("top", "second");
  kit::AddMenuItem_Name("second", "inner");
  kit::AddMenuItem_Name("top", "third");
  kit::AddMenuItem_Name(nullptr, "other");
  // 'other' is a second top-level item, there to show that the delete stays inside the named
  // item's subtree, and 'inner' shows it reaches grandchildren. Deleting the same name again finds
  // nothing and gives -1.
  EXPECT_EQ(kit::DeleteMenuItem_Name("top"), 0);
  for (const char* name : {"top", "first", "second", "inner", "third"}) EXPECT_FALSE(kit::has_menu_item(name)) << name;
  EXPECT_TRUE(kit::has_menu_item("other"));
  EXPECT_EQ(kit::DeleteMenuItem_Name("top"), -1);
}

}  // namespace
