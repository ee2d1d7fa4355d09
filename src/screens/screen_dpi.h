// Lengths scaled by the screen's logical pixels per inch.
#pragma once

// n x 96 / the screen's horizontal logical pixels per inch. The picture is
// scaled as a whole and the system gives no logical density, so the screen
// counts as 96 pixels per inch and n comes back unchanged.
int scale_by_screen_dpi(int n);
