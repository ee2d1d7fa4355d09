// Pins the fonts the tests render with to IPAGothic alone, through a
// fontconfig file of the tests' own (tests/support/test_fonts.conf).
#pragma once

namespace test_support {

// Points fontconfig at the tests' font configuration for the rest of the
// process; true when IPAGothic is then installed (a test without it skips).
bool use_test_fonts();

}  // namespace test_support
