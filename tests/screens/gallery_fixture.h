// A 1280 x 720 game for the gallery tests: "_view" (and any other script)
// compiled and mounted by the script fixture, pictures from the test
// generator, and the operations the gallery calls logged.
#pragma once

#include <string>
#include <vector>

#include "kit/picture.h"
#include "present/picture_cache.h"
#include "present/present_test_pictures.h"
#include "screens/gallery.h"
#include "screens/gallery_list.h"
#include "script/interpreter_fixture.h"
#include "script/operation_log.h"
#include "script/slot.h"
#include "shell/config.h"
#include "shell/state.h"

namespace gallery_test {

constexpr int W = 1280;
constexpr int H = 720;

class GalleryFixture : public script_test::ScriptFixture {
 protected:
  // Mounts "_view" (plus scripts added before) with slot 0 running "MAIN".
  void begin(const script_test::Source& view, const script_test::Source& main = {"!V1=1"}) {
    add_script("_VIEW", view);
    start(main);
    set_picture_source(test_pictures::make);
    test_pictures::registry().clear();
    g_system.game_width = g_system.screen_width = W;
    g_system.game_height = g_system.screen_height = H;
    kit::resize_back_buffer(W, H);
    g_config.text_pitch_x = 24;
    load_gallery_unlock_list();
    errors.clear();
    set_operation_log(&operations);
  }
  void TearDown() override {
    set_operation_log(nullptr);
    set_picture_source(nullptr);
  }
  // Puts the engine back to its start values for another begin() in the same test.
  void restart() {
    TearDown();
    reset_engine_state();
    allocate_script_slots();
  }
  bool called(const std::string& operation) const {
    for (const std::string& entry : operations)
      if (entry == operation) return true;
    return false;
  }
  // A left click at (x, y) after the pointer moved there.
  static void click(int x, int y, int buttons = 1) {
    g_system.mouse_x = x;
    g_system.mouse_y = y;
    gallery_hit_test();
    gallery_input(buttons);
  }
  static void draw() {
    kit::ClsDrawScreen();
    draw_gallery();
  }
  static GalleryEntry& item(int page, int n) { return g_gallery.entries[page][n - 1]; }

  std::vector<std::string> operations;
};

}  // namespace gallery_test
