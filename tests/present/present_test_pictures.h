// Pictures made on demand for the presentation tests: a name registered with
// a size and colour becomes a fresh soft image whenever the picture cache or
// a layer loads it, and every load is counted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/picture.h"
#include "platform/sjis.h"
#include "present/picture_cache.h"
#include "script/banks.h"
#include "script/error_sink.h"
#include "shell/state.h"

namespace test_pictures {

struct Mark {
  int x = 0;
  int y = 0;
  uint32_t argb = 0;
};

struct Picture {
  int width = 0;
  int height = 0;
  uint32_t argb = 0xFF000000u;  // 0xAARRGGBB
  std::vector<Mark> marks;
};

inline std::map<std::string, Picture>& registry() {
  static std::map<std::string, Picture> pictures;
  return pictures;
}

inline std::map<std::string, int>& loads() {
  static std::map<std::string, int> counts;
  return counts;
}

inline void put_pixel(uint8_t* pixels, int width, int x, int y, uint32_t argb) {
  uint8_t* bgra = pixels + (static_cast<size_t>(y) * width + x) * 4;
  bgra[0] = argb & 0xFF;
  bgra[1] = (argb >> 8) & 0xFF;
  bgra[2] = (argb >> 16) & 0xFF;
  bgra[3] = argb >> 24;
}

inline int make(const std::string& name) {
  auto found = registry().find(name);
  if (found == registry().end()) return -1;
  loads()[name] += 1;
  const Picture& picture = found->second;
  const int image = kit::MakeARGB8ColorSoftImage(picture.width, picture.height);
  auto* pixels = static_cast<uint8_t*>(kit::GetImageAddressSoftImage(image));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) put_pixel(pixels, picture.width, x, y, picture.argb);
  }
  for (const Mark& mark : picture.marks) put_pixel(pixels, picture.width, mark.x, mark.y, mark.argb);
  return image;
}

inline void add(const std::string& name, int width, int height, uint32_t argb = 0xFF000000u,
                std::vector<Mark> marks = {}) {
  registry()[name] = Picture{width, height, argb, std::move(marks)};
}

inline int load_count(const std::string& name) { return loads()[name]; }

// Puts the engine back to its start values with the generator as the
// picture source and a back buffer of the game's size.
inline void start(int game_width = 800, int game_height = 600) {
  reset_engine_state();
  registry().clear();
  loads().clear();
  set_picture_source(make);
  g_system.game_width = g_system.screen_width = game_width;
  g_system.game_height = g_system.screen_height = game_height;
  kit::resize_back_buffer(game_width, game_height);
}

inline void finish() {
  reset_engine_state();
  set_picture_source(nullptr);
}

// One pixel of the back buffer as 0xRRGGBB.
inline uint32_t screen_rgb(int x, int y) {
  const kit::BackBuffer buffer = kit::back_buffer();
  return buffer.pixels[static_cast<size_t>(y) * buffer.width + x] & 0xFFFFFFu;
}

// One pixel of a soft image as 0xAARRGGBB.
inline uint32_t image_argb(int image, int x, int y) {
  int width = 0;
  int height = 0;
  kit::GetSoftImageSize(image, &width, &height);
  const auto* bgra = static_cast<const uint8_t*>(kit::GetImageAddressSoftImage(image)) +
                     (static_cast<size_t>(y) * width + x) * 4;
  return uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
}

// Collects what the error sink receives, in UTF-8, for its life.
class ReportLog {
 public:
  ReportLog()
      : previous_(set_error_capture(
            [this](int, const std::string& message) { lines.push_back(platform::cp932_to_utf8(message)); })) {}
  ~ReportLog() { set_error_capture(previous_); }
  ReportLog(const ReportLog&) = delete;
  ReportLog& operator=(const ReportLog&) = delete;

  std::vector<std::string> lines;

 private:
  ErrorCapture previous_;
};

// A scene in play on an 800x600 game with pictures from the generator and
// no overlay picture step, for the layer tests.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start(800, 600);
    g_words.GameMode = GAME_PLAY;
    GameState()[18] = -1;
  }
  void TearDown() override { finish(); }

  ReportLog reports;
};

}  // namespace test_pictures
