/*
 * Supplies the compile helper and the small-game setup shared by several targets. Callers run
 * set_up_small_game after begin_input, which makes the private folder current and resets the words
 * it sets.
 */
#include "game_setup.h"

#include <sys/stat.h>

#include "fuzz_support.h"
#include "script/banks.h"
#include "script/slot.h"
#include "script/state_words.h"
#include "shell/archives.h"
#include "shell/config.h"
#include "shell/state.h"
#include "support/game_builder_archives.h"
#include "support/game_builder_scripts.h"

namespace fuzz {

std::vector<uint8_t> compile_record(const std::string& name, const std::string& source) {
  const test_scripts::CompiledScript compiled = test_scripts::compile_script_text(name, source);
  // A compile error gives an empty record, never a partial one.
  if (!compiled.errors.empty()) return {};
  return compiled.record;
}

void set_up_small_game(std::vector<authoring::PackEntry> extra_scripts) {
  static const std::vector<uint8_t> main_record = compile_record("MAIN", "!V9000=1\nHello.\n!V9001=2\nBye.\n");
  FUZZ_CHECK(!main_record.empty());
  extra_scripts.push_back(test_support::pack_entry("MAIN", main_record));
  pack("kr_scr.kru", authoring::PackKind::Script, std::move(extra_scripts));
  pack("kr_gra.kru", authoring::PackKind::Graphic, {});
  FUZZ_CHECK(mount_archives());
  allocate_script_slots();
  g_strings.SaveFolder = folder() + "/save";
  // The result is ignored because the folder already exists after the first input.
  mkdir(g_strings.SaveFolder.c_str(), 0755);
  g_system.game_width = 64;
  g_system.game_height = 48;
  g_config.thumb_width = 16;
  g_config.thumb_height = 12;
  g_config.slot_columns = 2;
  g_config.slot_rows = 5;
  GameState()[PLAY_STATE] = PLAY_GAME;
}

}  // namespace fuzz
