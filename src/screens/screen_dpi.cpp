/*
 * Scales lengths by screen DPI, fixed at 96, so each comes back unchanged.
 */
#include "screens/screen_dpi.h"

namespace {
constexpr int REFERENCE_DPI = 96;
constexpr int SCREEN_DPI = 96;
}  // namespace

// Multiplies before dividing, so 10 gives 10 x 96 / 96 = 10.
int scale_by_screen_dpi(int n) { return n * REFERENCE_DPI / SCREEN_DPI; }
