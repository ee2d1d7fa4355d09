// Ogg sounds: the input is loaded as a sound file, played looping for a
// second and a half of virtual time, and deleted; its handle stays valid
// all along (a sound that decodes to no samples plays as silence).
#include "fuzz_support.h"
#include "kit/headless.h"
#include "kit/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  fuzz::write_file("sound.ogg", data, size);
  const int sound = kit::LoadSoundMem("sound.ogg");
  if (sound == -1) return 0;
  FUZZ_CHECK(kit::PlaySoundMem(sound, kit::DX_PLAYTYPE_LOOP) == 0);
  for (int step = 0; step < 6; ++step) {
    kit::set_virtual_clock(kit::virtual_clock() + 250);
    kit::service_sounds();
  }
  FUZZ_CHECK(kit::CheckSoundMem(sound) != -1);
  kit::DeleteSoundMem(sound);
  return 0;
}
