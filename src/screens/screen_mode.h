// The screen mode: window, full screen or a borderless window over the
// desktop, and the display's refresh rate that timed effects count frames by.
#pragma once

// Stores the display's vertical refresh rate in game-state word S16: what
// the display reports, 60 where it does not say and in headless mode.
void query_refresh_rate();

// The refresh rate in Hz for dividing times into frames: S16, read as 60
// when it holds 0 or less (scripts and saves may write any value there).
int game_refresh_rate();
