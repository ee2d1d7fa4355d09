// The screen mode: window, full screen or a borderless window over the
// desktop, and the display's refresh rate that timed effects count frames by.
#pragma once

// Switches to screen mode 0 (a captioned window), 1 (full screen with a
// display-mode change), 2 (a borderless window stretched over the desktop)
// or 3 (full screen at the desktop's own size). True when done or when the
// mode is already set, false when the mode could not be set: other values,
// no display mode to use, or a refused change (then back in a window with
// CFG_SCR 0). Every change keeps the game picture's aspect by widening the
// drawing surface (screen_width x screen_height) and centring the picture at
// the draw offsets, rebuilds every graph and stores CFG_SCR.
[[nodiscard]] bool set_screen_mode(int mode);

int abs_int(int value);

// Stores the display's vertical refresh rate in game-state word S16: what
// the display reports, 60 where it does not say and in headless mode.
void query_refresh_rate();

// The refresh rate in Hz for dividing times into frames: S16, read as 60
// when it holds 0 or less (scripts and saves may write any value there).
int game_refresh_rate();
