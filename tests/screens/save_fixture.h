// A small game for the save tests: scripts mounted by the script fixture, an
// optional graphic archive, a save folder, a 64 x 48 game with 16 x 12
// thumbnails and pages of ten slots, in ordinary play (S1 = 1).
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "authoring/archive_packer.h"
#include "authoring/picture_encoder.h"
#include "screens/save_layout.h"
#include "screens/saves.h"
#include "script/banks.h"
#include "script/interpreter_fixture.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "support/game_builder_archives.h"

namespace save_test {

// An opaque picture of one colour, packed for the graphic archive.
inline authoring::PackEntry solid_picture(const std::string& name, int width, int height, uint8_t blue,
                                          uint8_t green, uint8_t red) {
  authoring::PixelImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  for (size_t i = 0; i < image.bgra.size(); i += 4) {
    image.bgra[i] = blue;
    image.bgra[i + 1] = green;
    image.bgra[i + 2] = red;
    image.bgra[i + 3] = 255;
  }
  return test_support::pack_entry(name, authoring::encode_picture_smallest(image));
}

class SaveFixture : public script_test::ScriptFixture {
 protected:
  void begin(const script_test::Source& main, std::vector<authoring::PackEntry> pictures = {}) {
    start(main);
    folder_ = current_folder();
    if (!pictures.empty()) {
      test_support::pack_archive(folder_, "kr_gra.kru", authoring::PackKind::Graphic, std::move(pictures));
      ASSERT_TRUE(mount_archives());
    }
    g_strings.SaveFolder = folder_ + "/save";
    mkdir(g_strings.SaveFolder.c_str(), 0755);
    set_save_layout(64, 48, 16, 12);
    GameState()[1] = 1;
    errors.clear();
  }

  std::string slot_path(int slot) const { return slot_file_path(slot); }
  static size_t slot_size() { return SAVE_RECORD_SIZE + thumbnail_bytes() + SAVE_BANKS_SIZE; }

  std::string folder_;
  test_support::PrivateTextStore text_store_;
};

}  // namespace save_test
