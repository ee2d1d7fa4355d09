// Every line the programs print for the player or the author begins with the
// program's name; the tool's name holds only until the engine's state is reset.
#include "base/report.h"

#include <gtest/gtest.h>

#include "base/state_reset.h"

namespace {

TEST(ReportTest, LinesBeginWithTheProgramsName) {
  testing::internal::CaptureStderr();
  print_report("cannot open %s", "a.kru");
  print_report("%s", "");
  set_report_program("emaki-make");
  print_report_on("pack", "%d of %d packed", 3, 7);
  print_report("unknown command '%s'", "x");
  reset_engine_state();
  print_report("back to the engine");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "emaki: cannot open a.kru\n"
            "emaki: \n"
            "emaki-make pack: 3 of 7 packed\n"
            "emaki-make: unknown command 'x'\n"
            "emaki: back to the engine\n");
}

}  // namespace
