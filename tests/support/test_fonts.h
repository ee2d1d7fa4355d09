// Pins the fonts the tests render with to IPAGothic alone, through a
// fontconfig file of the tests' own (tests/support/test_fonts.conf).
#pragma once

namespace test_support {

// Points fontconfig at the tests' font configuration for the rest of the
// process; true when IPAGothic is then installed (a test without it skips).
bool use_test_fonts();

// Sizes the glyph atlas's cells for a font size, as the start-up does, and
// gives it every cell, empty.
void size_empty_glyph_atlas(int font_size);

}  // namespace test_support
