// The level 0-255 a sound was last given, read back from the attenuation the
// mixer holds for it.
#pragma once

#include <cmath>

#include "kit/sound.h"

namespace test_support {

// -1 when no level gives the sound's attenuation.
inline int sound_level(int handle) {
  const int hundredths = kit::GetVolumeSoundMem(handle);
  if (hundredths == kit::SOUND_SILENT_HUNDREDTHS) return 0;
  for (int level = 1; level <= 255; ++level)
    if (static_cast<int>(std::trunc(1000.0 * std::log10(level / 255.0))) == hundredths) return level;
  return -1;
}

}  // namespace test_support
