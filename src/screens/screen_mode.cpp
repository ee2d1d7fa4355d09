#include "screens/screen_mode.h"

#include "kit/frame.h"
#include "script/banks.h"

namespace {

constexpr int REFRESH_WORD = 16;  // GameState S16
constexpr int ASSUMED_REFRESH_RATE = 60;

}  // namespace

void query_refresh_rate() { GameState()[REFRESH_WORD] = kit::GetRefreshRate(); }

int game_refresh_rate() {
  const int refresh = GameState()[REFRESH_WORD];
  return refresh > 0 ? refresh : ASSUMED_REFRESH_RATE;
}
