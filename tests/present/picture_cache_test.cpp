/*
 * Checks `load_picture_cached`, which keeps loaded images in slots keyed by name and counts their
 * size in `total_kb`. A hit returns the same image and size without a second load, while a miss or
 * an empty name gives -1 and leaves the caller's sizes and the cache as they were. GameState word
 * 15 holds a colour filter: while it is set, pictures are stored under FILTERED_PICTURE_NAME, so
 * they are never found again, and changing the word flushes the cache. Settings word 64 turns on a
 * size bound that evicts the oldest entries first. The last of the 50 slots is written but neither
 * counted nor searched.
 */
#include <gtest/gtest.h>

#include "present/picture_cache.h"
#include "present_test_pictures.h"
#include "script/banks.h"

namespace {

class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { test_pictures::start(); }
  void TearDown() override { test_pictures::finish(); }

  static int load(const std::string& name) { return load_picture_cached(name, nullptr, nullptr); }
  // Packs the mode into the top byte and red, green and blue below it, so (1, 255, 255, 255) gives
  // 0x01FFFFFF.
  static void set_filter(int mode, int red, int green, int blue) {
    GameState()[15] = mode << 24 | red << 16 | green << 8 | blue;
  }
};

TEST_F(PictureCacheTest, HitReturnsTheSameImageWithoutLoadingAgain) {
  test_pictures::add("BG01", 40, 30);
  int width = 0;
  int height = 0;
  const int first = load_picture_cached("BG01", &width, &height);
  ASSERT_NE(first, -1);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
  width = height = 0;
  EXPECT_EQ(load_picture_cached("BG01", &width, &height), first);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(test_pictures::load_count("BG01"), 1);
}

TEST_F(PictureCacheTest, MissingPictureLeavesSizeAndCacheAlone) {
  int width = 7;
  int height = 9;
  EXPECT_EQ(load_picture_cached("NOPE", &width, &height), -1);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 9);
  // A failed load adds no entry.
  EXPECT_EQ(g_picture_cache.count, 0);
}

TEST_F(PictureCacheTest, EmptyNameGivesNoPictureAndNeverFlushes) {
  test_pictures::add("A", 64, 64);
  const int image = load("A");
  EXPECT_EQ(load(""), -1);
  EXPECT_EQ(g_picture_cache.count, 1);
  EXPECT_EQ(load("A"), image);

  // A flush empties both the count and the size total, so the next load of "A" yields a new image.
  load_picture_cached_flush();
  EXPECT_EQ(g_picture_cache.count, 0);
  EXPECT_EQ(g_picture_cache.total_kb, 0);
  EXPECT_NE(load("A"), image);
}

TEST_F(PictureCacheTest, FilteredPicturesAreNeverFound) {
  test_pictures::add("A", 8, 8);
  set_filter(5, 0, 0, 0);  // a mode that leaves the pixels alone
  const int first = load("A");
  const int second = load("A");
  EXPECT_NE(first, second);
  // Both loads went into new slots under the shared filtered name, which is why the second load
  // read the file again.
  EXPECT_EQ(g_picture_cache.name[0], FILTERED_PICTURE_NAME);
  EXPECT_EQ(g_picture_cache.name[1], FILTERED_PICTURE_NAME);
  EXPECT_EQ(test_pictures::load_count("A"), 2);
}

TEST_F(PictureCacheTest, FilterChangesFlushTheCache) {
  test_pictures::add("A", 8, 8);
  load("A");
  set_filter(1, 255, 255, 255);
  load("A");
  EXPECT_EQ(test_pictures::load_count("A"), 2);
  // Clearing the filter is also a change: the third load reads the file, and the fourth hits the
  // single entry left after the flush.
  GameState()[15] = 0;
  load("A");
  load("A");
  EXPECT_EQ(test_pictures::load_count("A"), 3);
  EXPECT_EQ(g_picture_cache.count, 1);
}

TEST_F(PictureCacheTest, FilterArithmetic) {
  struct Case {
    int mode;
    uint32_t expected;  // 0xAARRGGBB of a pixel B 30, G 60, R 90, alpha 0x80
  };
  const Case cases[] = {
      {0, 0x803B1E0Fu},  // grey 60: R 60*255>>8, G 60*128>>8, B 60*64>>8
      {1, 0x80591E07u},  // R 90*255>>8, G 60*128>>8, B 30*64>>8
      {2, 0x805A3C1Eu},  // unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    test_pictures::add("P", 2, 1, 0x805A3C1Eu);
    set_filter(c.mode, 255, 128, 64);
    const int image = load("P");
    EXPECT_EQ(test_pictures::image_argb(image, 1, 0), c.expected);
    // Clearing the filter flushes between cases, so each case's "P" is loaded and filtered afresh
    // rather than found.
    GameState()[15] = 0;
  }
}

// Each 1024 x 1024 ARGB picture is 4 MB, or 4096 KB. After seven loads only BIG2 to BIG6 remain,
// now shifted down to start at slot 0. BIG6 is then a hit, while the evicted BIG0 has to be read
// again.
TEST_F(PictureCacheTest, LowMemoryBoundEvictsTheOldestFirst) {
  SettingsBlock()[64] = 1;
  for (int i = 0; i < 7; ++i) test_pictures::add("BIG" + std::to_string(i), 1024, 1024);  // 4096 KB each
  for (int i = 0; i < 7; ++i) load("BIG" + std::to_string(i));
  // Five fit under 20000 KB only with the new one left out of the test.
  EXPECT_EQ(g_picture_cache.count, 5);
  EXPECT_EQ(g_picture_cache.total_kb, 5 * 4096);
  EXPECT_EQ(g_picture_cache.name[0], "BIG2");
  load("BIG6");
  EXPECT_EQ(test_pictures::load_count("BIG6"), 1);
  load("BIG0");
  EXPECT_EQ(test_pictures::load_count("BIG0"), 2);
}

// Fifty loads wrap `write_index` back to 0. P49 sits in slot 49, but lookups stop before it, so
// P48 is a hit and P49 is loaded twice.
TEST_F(PictureCacheTest, FiftiethSlotIsStoredButNotFound) {
  for (int i = 0; i < 50; ++i) test_pictures::add("P" + std::to_string(i), 4, 4);
  for (int i = 0; i < 50; ++i) load("P" + std::to_string(i));
  EXPECT_EQ(g_picture_cache.count, 49);
  EXPECT_EQ(g_picture_cache.write_index, 0);
  EXPECT_EQ(g_picture_cache.name[49], "P49");
  load("P48");
  EXPECT_EQ(test_pictures::load_count("P48"), 1);
  load("P49");
  EXPECT_EQ(test_pictures::load_count("P49"), 2);
}

// A picture past the bound in the uncounted last slot once sent the eviction
// below slot 0; it now empties the cache and goes on.
TEST_F(PictureCacheTest, EvictionEndsWhateverTheSizes) {
  SettingsBlock()[64] = 1;
  for (int i = 0; i < 49; ++i) test_pictures::add("P" + std::to_string(i), 4, 4);
  // At 3000 x 3000 x 4 bytes, HUGE is 36,000,000 bytes, about 35156 KB, which alone is past the
  // bound.
  test_pictures::add("HUGE", 3000, 3000);  // about 35000 KB
  test_pictures::add("NEXT", 4, 4);
  for (int i = 0; i < 49; ++i) load("P" + std::to_string(i));
  ASSERT_NE(load("HUGE"), -1);
  ASSERT_NE(load("NEXT"), -1);
  EXPECT_EQ(g_picture_cache.count, 1);
  // NEXT's 4 x 4 x 4 = 64 bytes round down to 0 KB, so the cache can hold one entry with a zero
  // total.
  EXPECT_EQ(g_picture_cache.total_kb, 0);
  EXPECT_EQ(g_picture_cache.name[0], "NEXT");
}

}  // namespace
