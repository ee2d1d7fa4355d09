// "_CONFIG.KRU": read or refused; a file that reads gives a game size the
// engine can draw, a text font of at least 8 pixels, and starts a new game.
#include "fuzz_support.h"
#include "shell/config.h"
#include "shell/new_game.h"
#include "shell/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::InputScope scope;
  fuzz::write_file("_CONFIG.KRU", data, size);
  const int result = load_settings();
  FUZZ_CHECK(result == SETTINGS_LOADED || result == SETTINGS_UNUSABLE);
  if (result != SETTINGS_LOADED) return 0;
  FUZZ_CHECK(g_system.game_width > 0 && g_system.game_width <= 8192);
  FUZZ_CHECK(g_system.game_height > 0 && g_system.game_height <= 8192);
  FUZZ_CHECK(g_config.text_font_size >= 8);
  reset_game_variables();
  FUZZ_CHECK(g_words.ScreenMode >= 0 && g_words.ScreenMode <= 3);
  return 0;
}
