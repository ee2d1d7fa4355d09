// The confirmation texts and their "_sys_mes" overrides, the player's name
// kept in the registry, and the plain start-up notice.
#include <array>

#include "kit/frame.h"
#include "kit/picture.h"
#include "kit/text_input.h"
#include "platform/sjis.h"
#include "platform/text_store.h"
#include "screens/confirm_panel.h"
#include "script/banks.h"
#include "formats/params.h"
#include "script/script_loader.h"
#include "script/slot.h"
#include "script/state_words.h"
#include "shell/config.h"
#include "shell/state.h"

namespace {

// The key is what a "_sys_mes" line names in its first parameter; the text is the UTF-8 default
// used when no line overrides it.
struct MessageDefault {
  const char* key;
  const char* utf8_text;
};

// In the order of ConfirmTextIndex.
constexpr std::array<MessageDefault, 10> kMessageDefaults = {{
    {"CONFIRM_SAVED", "セーブしました"},
    {"CONFIRM_EXIT", "ゲームを終了しますか？"},
    {"CONFIRM_KAISO", "回想を終了しますか？"},
    {"CONFIRM_TITLE", "タイトルへ戻りますか？"},
    {"CONFIRM_LOAD", "ロードしますか？"},
    {"CONFIRM_DELETE", "削除しますか？"},
    {"CONFIRM_OVERCOPY", "上書きコピーしますか？"},
    {"CONFIRM_OVERSAVE", "上書きしますか？"},
    {"CONFIRM_CHANGE_NAME", "名前を変更しますか？"},
    {"CONFIRM_CANTSAVE", "通常セーブ不可ページです"},
}};

constexpr int kNoticeFontSize = 24;

}  // namespace

// Every confirm text is first set from its default, converted to CP932, so each index has a text
// even when "_sys_mes" is absent. If that script loads into slot 1, each non-empty line whose
// first parameter equals a key replaces that entry with its second parameter, taken as stored
// without conversion. A line naming no known key is ignored, and for a repeated key the later line
// wins.
void load_system_messages() {
  for (size_t i = 0; i < kMessageDefaults.size(); ++i)
    g_strings.confirm_texts[i] = platform::utf8_to_cp932(kMessageDefaults[i].utf8_text);
  if (!load_optional_script("_sys_mes", 1)) return;
  for (const std::string& line : g_script.slots[1].strings) {
    if (line.empty()) continue;
    const std::string key = get_param(line, 0);
    for (size_t i = 0; i < kMessageDefaults.size(); ++i)
      if (key == kMessageDefaults[i].key) g_strings.confirm_texts[i] = get_param(line, 1);
  }
}

void store_player_name() {
  // The flag is 1 only while the first name differs from its default. It is written both to the
  // word and to game state NAME_CHANGED, so the two agree, before the name is stored under
  // "NAME1".
  const int changed = g_strings.names[0] != g_strings.default_names[0] ? 1 : 0;
  g_words.NameChangedFlag = changed;
  GameState()[NAME_CHANGED] = changed;
  platform::write_store_string(player_values_key(), g_strings.registry_section, "NAME1", g_strings.names[0]);
}

void show_notice(const std::string& cp932_text) {
  const int width = g_system.game_width;
  const int height = g_system.game_height;
  kit::ClsDrawScreen();
  kit::SetFontSize(kNoticeFontSize);
  // The grey box is 100 pixels wider than the text and 100 tall, centred. For a 640x480 game and
  // text 200 wide, it spans x 170..470 and y 190..290, and the text starts at x 220, y 230.
  const int text_width = kit::GetDrawStringWidth(cp932_text.c_str(), static_cast<int>(cp932_text.size()));
  kit::DrawBox((width - (text_width + 100)) / 2, height / 2 - 50, (width + text_width + 100) / 2, height / 2 + 50,
               kit::GetColor(128, 128, 128), 1);
  kit::DrawString((width - text_width) / 2, height / 2 - 10, cp932_text.c_str(), kit::GetColor(255, 255, 255));
  kit::ScreenFlip();
  // Waits for a key, so the notice stays up until one is pressed.
  kit::WaitKey();
}
