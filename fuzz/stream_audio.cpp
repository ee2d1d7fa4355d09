// Stream music: the input is entry "M01" of the music archive, played as
// BGM 1 for twelve seconds of virtual time with the refills of the frame
// loop. Reading never leaves the entry's data.
#include "fuzz_support.h"
#include "kit/headless.h"
#include "kit/sound.h"
#include "present/sound.h"
#include "present/stream_player.h"
#include "shell/archives.h"
#include "support/game_builder_archives.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  fuzz::pack("kr_scr.kru", authoring::PackKind::Script, {});
  fuzz::pack("kr_gra.kru", authoring::PackKind::Graphic, {});
  fuzz::pack("kr_bgm.kru", authoring::PackKind::Media, {test_support::pack_entry("M01", fuzz::Bytes(data, data + size))});
  FUZZ_CHECK(mount_archives());
  init_sound();
  g_sound.sound_active = 1;
  play_bgm(1);
  if (g_wady.StreamState == 0) return 0;
  const uint64_t entry_start = g_archives.stream_music.offsets[0];
  FUZZ_CHECK(g_wady.data_end <= entry_start + size);
  for (int step = 0; step < 48; ++step) {
    kit::set_virtual_clock(kit::virtual_clock() + 250);
    kit::service_sounds();
    refill_stream_audio();
    FUZZ_CHECK(g_wady.read_position <= g_wady.data_end);
    FUZZ_CHECK(g_wady.loop_position <= g_wady.data_end);
  }
  stop_stream_audio();
  return 0;
}
